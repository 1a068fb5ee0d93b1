#include "app/UndoHistory.h"

#include "data/DataFiles.h"
#include "data/UseFile.h"
#include "store/ErrorCode.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace lumo::app {

void UndoHistory::push(Step step)
{
    m_undo.push_back(std::move(step));
    m_redo.clear();
}

void UndoHistory::recordAdded(std::string nameUtf8, std::vector<std::int32_t> ids,
                              std::vector<std::vector<store::Value>> values)
{
    // Each id goes with the values at its place; a list longer than the other has nothing to pair.
    const std::size_t n = std::min(ids.size(), values.size());
    if (n == 0) return;
    ids.resize(n);
    values.resize(n);
    Step step;
    step.name = std::move(nameUtf8);
    step.addsEntries = true;
    step.ids = std::move(ids);
    step.values = std::move(values);
    push(std::move(step));
}

void UndoHistory::recordModified(std::int32_t id, std::vector<store::Value> before,
                                 std::vector<store::Value> after)
{
    after.resize(std::max(after.size(), before.size()));
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!after[i].isGiven()) after[i] = before[i];
    Step step;
    step.kind = Step::Kind::Modify;
    step.name = "修改 1 条记录";
    step.ids = {id};
    step.before = std::move(before);
    step.after = std::move(after);
    push(std::move(step));
}

void UndoHistory::recordDeleted(std::vector<store::RemovedRecord> removed)
{
    if (removed.empty()) return;
    Step step;
    step.name = "删除 " + std::to_string(removed.size()) + " 条记录";
    step.addsEntries = false;
    for (store::RemovedRecord& r : removed) {
        step.ids.push_back(r.id);
        step.values.push_back(std::move(r.values));
    }
    push(std::move(step));
}

std::optional<std::string> UndoHistory::undoName() const
{
    return m_undo.empty() ? std::nullopt : std::optional(m_undo.back().name);
}

std::optional<std::string> UndoHistory::redoName() const
{
    return m_redo.empty() ? std::nullopt : std::optional(m_redo.back().name);
}

bool UndoHistory::undo()
{
    return move(m_undo, m_redo, true);
}

bool UndoHistory::redo()
{
    return move(m_redo, m_undo, false);
}

void UndoHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

bool UndoHistory::move(std::vector<Step>& from, std::vector<Step>& to, bool undoing)
{
    if (from.empty()) return false;
    Step step = std::move(from.back());
    from.pop_back();
    std::size_t leftAlone = 0;
    bool done = false;
    int failure = 0;
    {
        // The writes go to the entry file, whatever file another window made current.
        const data::UseFile entry(m_store, data::DataFile::Entry);
        done = entry && apply(step, undoing, &leftAlone);
        if (!done) failure = m_store.lastError() != 0 ? m_store.lastError() : store::err::Unknown;
    }
    if (!done) {
        // Nothing was changed: the step stays where it was, to be tried again.
        from.push_back(std::move(step));
        m_prompter.error(std::string(undoing ? "撤销失败: " : "重做失败: ") +
                             std::string(store::errorMessage(failure)),
                         "错误");
        return true;
    }
    // Entries others changed or deleted are no longer the step's: it goes on with the rest.
    if (!step.ids.empty()) to.push_back(std::move(step));
    if (leftAlone > 0)
        m_prompter.error("有 " + std::to_string(leftAlone) + " 条记录已被其他用户修改或删除，" +
                             (undoing ? "未撤销。" : "未重做。"),
                         "错误");
    return true;
}

bool UndoHistory::apply(Step& step, bool undoing, std::size_t* leftAlone)
{
    if (step.kind == Step::Kind::Modify) return rewrite(step, undoing, leftAlone);
    // Undoing an add and redoing a delete take the entries out; the other two put them back.
    return step.addsEntries == undoing ? takeOut(step, leftAlone) : putBack(step);
}

bool UndoHistory::putBack(Step& step)
{
    std::vector<std::int32_t> ids;
    if (!m_patient.addRecords(step.values, &ids)) return false;
    renumber(step.ids, ids);
    step.ids = std::move(ids);
    return true;
}

bool UndoHistory::takeOut(Step& step, std::size_t* leftAlone)
{
    // Only an entry that still holds the step's values goes, checked in the same change.
    std::vector<std::int32_t> gone;
    if (!m_patient.deleteRecordsWithIds(step.ids, &gone, nullptr, &step.values)) return false;
    *leftAlone = gone.size();
    if (gone.empty()) return true;
    const std::unordered_set<std::int32_t> skipped(gone.begin(), gone.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < step.ids.size(); ++i) {
        if (skipped.contains(step.ids[i])) continue;
        if (kept != i) {
            step.ids[kept] = step.ids[i];
            step.values[kept] = std::move(step.values[i]);
        }
        ++kept;
    }
    step.ids.resize(kept);
    step.values.resize(kept);
    return true;
}

bool UndoHistory::rewrite(Step& step, bool undoing, std::size_t* leftAlone)
{
    const std::vector<store::Value>& values = undoing ? step.before : step.after;
    const std::vector<store::Value>& expected = undoing ? step.after : step.before;
    if (m_patient.modifyRecordWithId(step.ids.front(), values, &expected)) return true;
    if (m_store.lastError() != store::err::NoCurrentRecord) return false;
    // The entry is gone or holds other values: the step has nothing left to do.
    *leftAlone = 1;
    step.ids.clear();
    return true;
}

void UndoHistory::renumber(const std::vector<std::int32_t>& from, const std::vector<std::int32_t>& to)
{
    std::unordered_map<std::int32_t, std::int32_t> newId;
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i)
        newId.emplace(from[i], to[i]);
    for (std::vector<Step>* stack : {&m_undo, &m_redo})
        for (Step& step : *stack)
            for (std::int32_t& id : step.ids)
                if (const auto it = newId.find(id); it != newId.end()) id = it->second;
}

} // namespace lumo::app
