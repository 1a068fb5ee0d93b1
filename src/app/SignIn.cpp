#include "app/SignIn.h"

#include "data/DataFiles.h"
#include "data/Schema.h"

namespace lumo::app {

using data::DataFile;

bool SignIn::prepare(std::optional<std::string>* firstAccount)
{
    firstAccount->reset();
    data::makeDataFolder(m_runDir);
    if (!data::createIfMissing(m_store, m_runDir, DataFile::User)) {
        m_prompter.error("数据库创建失败!", "错误");
        return false;
    }
    if (!data::openDataFile(m_store, m_runDir, DataFile::User)) {
        m_prompter.error("连接数据库失败! ", "错误");
        return false;
    }
    if (m_patient.recordCount() >= 1) {
        m_patient.goTo(1);
        *firstAccount = m_patient.readField(data::field::account()).text();
    }
    return true;
}

bool SignIn::check(const Session& typed)
{
    const std::int32_t count = m_patient.recordCount();
    for (std::int32_t i = 1; i <= count; ++i) {
        m_patient.goTo(i);
        if (m_patient.readField(data::field::account()).text() != typed.account) continue;
        if (m_patient.readField(data::field::password()).text() == typed.password) {
            m_store.close();
            return true;
        }
    }
    m_prompter.error("帐号或密码错误! ", "错误:");
    return false;
}

} // namespace lumo::app
