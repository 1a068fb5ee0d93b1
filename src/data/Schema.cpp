#include "data/Schema.h"

#include "text/GbkCodec.h"

namespace lumo::data::field {

#define LUMO_FIELD(function, utf8)                                                                           \
    const std::string& function()                                                                            \
    {                                                                                                        \
        static const std::string name = text::gbk(utf8);                                                     \
        return name;                                                                                         \
    }

LUMO_FIELD(account, "账号")
LUMO_FIELD(password, "密码")
LUMO_FIELD(date, "发生时间")
LUMO_FIELD(person, "姓名")
LUMO_FIELD(type, "类别")
LUMO_FIELD(amount, "金额")
LUMO_FIELD(category, "事项分类")
LUMO_FIELD(counterparty, "收支对象")
LUMO_FIELD(note, "备注")
LUMO_FIELD(partyName, "当事人")
LUMO_FIELD(gender, "性别")

#undef LUMO_FIELD

} // namespace lumo::data::field
