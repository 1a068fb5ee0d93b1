#pragma once

#include "data/Patience.h"
#include "data/Prompter.h"
#include "store/RecordStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::app {

// The changes this run made to the entry file, to be undone and done again one step at a time,
// newest first. It lives in memory for the run only. Each undo or redo is one change of the entry
// file. An entry that another process (or another path) changed or deleted since the step was
// taken is left alone, checked inside that same change, and the user is told how many were.
// Names are UTF-8.
class UndoHistory
{
public:
    UndoHistory(store::RecordStore& store, data::Prompter& prompter) : m_store(store), m_prompter(prompter) {}

    // New changes of the entry file. Each becomes the step to undo next, and nothing is left to
    // redo. Entries come with all seven values, as they were written.
    //
    // Entries that were added, with the ids they got: "添加 1 条记录" for one added in the window,
    // "导入 N 条记录" for an import.
    void recordAdded(std::string nameUtf8, std::vector<std::int32_t> ids,
                     std::vector<std::vector<store::Value>> values);
    // An entry that was modified. A value not given in after (a field the write left alone) is the
    // one before.
    void recordModified(std::int32_t id, std::vector<store::Value> before, std::vector<store::Value> after);
    // Entries that were deleted.
    void recordDeleted(std::vector<store::RemovedRecord> removed);

    // The name of the step undo or redo would take; nothing when there is none.
    std::optional<std::string> undoName() const;
    std::optional<std::string> redoName() const;

    // Takes back the newest step, or does the step last taken back again. False when there was
    // none to take; otherwise the entry file may have changed, and what was not done has been
    // said through the prompter.
    bool undo();
    bool redo();

    // Forgets every step: the entry file was put back from a backup, and its entries are others.
    void clear();

private:
    struct Step
    {
        enum class Kind
        {
            Entries, // entries added, or deleted
            Modify,  // one entry modified
        };
        Kind kind = Kind::Entries;
        std::string name;
        // Entries: whether doing the step puts the entries into the file (an add) or takes them
        // out (a delete).
        bool addsEntries = true;
        // The ids the entries have while in the file, or had when they last left it; for Modify,
        // the one entry's id.
        std::vector<std::int32_t> ids;
        // Entries: the values of each entry.
        std::vector<std::vector<store::Value>> values;
        // Modify: the entry's values before and after the step.
        std::vector<store::Value> before, after;
    };

    void push(Step step);
    // Takes the step from one stack and, when any of it was done, puts it on the other one.
    bool move(std::vector<Step>& from, std::vector<Step>& to, bool undoing);
    // Does the step in the given direction: false when the file could not be changed at all.
    // *leftAlone counts the entries others changed or deleted since; what was done stays in the step.
    bool apply(Step& step, bool undoing, std::size_t* leftAlone);
    bool putBack(Step& step);
    bool takeOut(Step& step, std::size_t* leftAlone);
    bool rewrite(Step& step, bool undoing, std::size_t* leftAlone);
    // Entries put back get new ids: every step that names them follows.
    void renumber(const std::vector<std::int32_t>& from, const std::vector<std::int32_t>& to);

    store::RecordStore& m_store;
    data::PatientStore m_patient{m_store}; // a busy entry file is waited for, as by the other writes
    data::Prompter& m_prompter;
    std::vector<Step> m_undo; // newest last
    std::vector<Step> m_redo; // the step taken back last is last
};

} // namespace lumo::app
