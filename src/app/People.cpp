#include "app/People.h"

#include "data/DataFiles.h"
#include "data/Schema.h"
#include "text/GbkText.h"

namespace lumo::app {

using data::DataFile;

bool People::open()
{
    if (!data::createIfMissing(m_store, m_runDir, DataFile::Party)) {
        m_prompter.error("创建数据库失败, 未知错误!", "错误:");
        return false;
    }
    m_party.emplace(m_store, m_runDir, DataFile::Party);
    if (!*m_party) {
        m_party.reset();
        m_prompter.error("打开数据库失败, 未知错误!", "错误:");
        return false;
    }
    return true;
}

void People::close()
{
    // Only the one that opened the file closes it: a second settings window opened over the first
    // must not take the file away from under the first.
    if (m_party) m_store.close(data::selectName(DataFile::Party));
    m_party.reset();
}

std::vector<std::string> People::namesOnce()
{
    if (!open()) return {};
    std::vector<std::string> all = names();
    close();
    return all;
}

std::vector<std::string> People::names()
{
    std::vector<std::string> all;
    const data::UseFile party(m_store, DataFile::Party);
    if (!m_party || !party) return all;
    const std::int32_t count = m_patient.recordCount();
    for (std::int32_t i = 1; i <= count; ++i) {
        m_patient.goTo(i);
        all.push_back(m_patient.readField(data::field::partyName()).text());
    }
    return all;
}

std::optional<std::string> People::show(const std::string& name)
{
    m_shown = false;
    const data::UseFile party(m_store, DataFile::Party);
    if (!m_party || !party) return std::nullopt;
    m_store.goFirst();
    if (!m_patient.find([&] { return m_store.readField(data::field::partyName()).text() == name; }))
        return std::nullopt;
    m_shown = true;
    return m_patient.readField(data::field::gender()).text();
}

std::optional<std::string> People::add(const std::string& typedName, const std::string& gender)
{
    const data::UseFile party(m_store, DataFile::Party);
    if (!m_party || !party) return std::nullopt;
    // A name of blanks only is no name: it would be stored empty.
    const std::string name = text::removeBlanks(typedName);
    if (name.empty()) {
        m_prompter.error("姓名不能为空", "错误:");
        return std::nullopt;
    }
    m_store.goFirst();
    if (m_patient.find([&] { return m_store.readField(data::field::partyName()).text() == name; })) {
        m_prompter.inform("姓名有重复! ", "提示:");
        return std::nullopt;
    }
    m_shown = false;
    if (!m_patient.addRecord({name, gender})) {
        m_prompter.error("添加失败!", "错误:");
        return std::nullopt;
    }
    return m_patient.readField(data::field::partyName()).text();
}

bool People::removeShown()
{
    const data::UseFile party(m_store, DataFile::Party);
    if (!m_party || !party) return false;
    if (m_prompter.show("确定要删除吗? ", "询问", data::MessageIcon::Question,
                        data::MessageButtons::OkCancel) != data::Answer::Ok)
        return false;
    if (m_patient.recordCount() == 0 || !m_shown) return false;
    m_shown = false;
    return m_patient.deleteRecord() && m_patient.purgeDeleted();
}

} // namespace lumo::app
