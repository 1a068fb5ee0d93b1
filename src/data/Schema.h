#pragma once

#include "store/FieldDef.h"

#include <string>
#include <vector>

// The fields of the five data files. Names are GBK, as the files hold them.
namespace lumo::data::field {

const std::string& account();      // 账号 (user file)
const std::string& password();     // 密码 (user file)
const std::string& date();         // 发生时间 (entry file)
const std::string& person();       // 姓名 (entry file)
const std::string& type();         // 类别 (entry file)
const std::string& amount();       // 金额 (entry file)
const std::string& category();     // 事项分类 (entry file, category file)
const std::string& counterparty(); // 收支对象 (entry file, counterparty file)
const std::string& note();         // 备注 (entry file)
const std::string& partyName();    // 当事人 (party file)
const std::string& gender();       // 性别 (party file)

} // namespace lumo::data::field
