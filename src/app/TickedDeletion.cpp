#include "app/TickedDeletion.h"

#include "data/DataFiles.h"
#include "data/UseFile.h"
#include "store/ErrorCode.h"

namespace lumo::app {

TickedDeletion::Result TickedDeletion::run(ledger::ListState& state)
{
    ledger::EntryList& list = state.list();
    Result result;
    if (!list.anyChecked()) {
        m_prompter.inform("请钩选要删除的项目! ", "提示");
        return result;
    }
    if (m_prompter.show("删除后不可恢复，是否真的要删除被钩选项？", "警告", data::MessageIcon::Exclamation,
                        data::MessageButtons::YesNo) != data::Answer::Yes)
        return result;

    // The ticked entries go by their ids, marked and purged as one change, so an entry another
    // process moved meanwhile is still the one deleted, and no other.
    std::vector<std::int32_t> ids;
    for (const ledger::EntryRow& row : list.rows())
        if (row.checked) ids.push_back(row.recordId);
    std::vector<std::int32_t> gone, removed;
    std::vector<store::RemovedRecord> records;
    int failure = 0;
    const data::UseFile entry(m_store, data::DataFile::Entry);
    const bool done = entry && m_patient.deleteRecordsWithIds(ids, &gone, &removed, nullptr, &records);
    if (!done) failure = m_store.lastError() != 0 ? m_store.lastError() : store::err::Unknown;
    if (done && m_history) m_history->recordDeleted(std::move(records));
    // Without ids gone the ticked rows' entries are exactly the records removed.
    state.removeTicked(done && gone.empty());
    if (done) list.renumberAfterPurge(removed);
    result.deleted = done && !removed.empty();

    if (done && !gone.empty()) {
        m_prompter.error("该记录已被修改或删除，请刷新后重试", "错误");
        result.refillNeeded = true;
        return result;
    }
    if (failure != 0) {
        m_prompter.error("删除记录失败: " + std::string(store::errorMessage(failure)) +
                             "\n列表将按数据库中的记录重新显示。",
                         "错误");
        result.refillNeeded = true;
    }
    return result;
}

} // namespace lumo::app
