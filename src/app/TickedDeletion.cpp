#include "app/TickedDeletion.h"

#include "data/DataFiles.h"
#include "store/ErrorCode.h"

namespace lumo::app {

TickedDeletion::Result TickedDeletion::run(ledger::EntryList& list)
{
    Result result;
    if (!list.anyChecked()) {
        m_prompter.inform("请钩选要删除的项目! ", "提示");
        return result;
    }
    if (m_prompter.show("删除后不可恢复，是否真的要删除被钩选项？", "警告", MessageIcon::Exclamation,
                        MessageButtons::YesNo) != Answer::Yes)
        return result;

    int failure = 0;
    const auto failed = [&] {
        if (failure == 0) failure = m_store.lastError() != 0 ? m_store.lastError() : store::err::Unknown;
    };
    std::vector<std::int32_t> marked;
    if (!m_store.select(data::selectName(data::DataFile::Entry))) {
        failed();
    } else {
        const std::int32_t count = m_patient.recordCount();
        for (const ledger::EntryRow& row : list.rows()) {
            if (!row.checked) continue;
            // goTo moves to the nearest record when the number lies outside the file: such a row
            // must not take another entry with it.
            if (row.rowData < 1 || row.rowData > count) {
                if (failure == 0) failure = store::err::NoCurrentRecord;
                continue;
            }
            if (m_patient.goTo(row.rowData) && m_patient.deleteRecord())
                marked.push_back(row.rowData);
            else
                failed();
        }
    }
    list.removeCheckedRows();

    bool purged = true;
    if (!marked.empty()) {
        purged = m_patient.purgeDeleted();
        if (!purged) failed();
    }
    if (purged) list.renumberAfterPurge(marked);
    result.deleted = purged && !marked.empty();

    if (failure != 0) {
        m_prompter.error("删除记录失败: " + std::string(store::errorMessage(failure)) +
                             "\n列表将按数据库中的记录重新显示。",
                         "错误");
        result.refillNeeded = true;
    }
    return result;
}

} // namespace lumo::app
