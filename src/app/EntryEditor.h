#pragma once

#include "app/EntryForm.h"
#include "app/MainFiles.h"
#include "app/UndoHistory.h"
#include "data/DataFiles.h"
#include "data/Patience.h"
#include "data/Prompter.h"
#include "ledger/EntryRow.h"
#include "store/RecordStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::app {

// The work of one add or modify window: while the window lives it keeps the category and
// counterparty files open, so that a category or counterparty used for the first time is stored
// and offered from then on. The checks, lookups and writes are here; the window only reads its
// controls, calls these and writes the results back. Texts are GBK. An entry added or modified
// goes to the history, when there is one, to be undone.
class EntryEditor
{
public:
    EntryEditor(store::RecordStore& store, std::string runDir, data::Prompter& prompter,
                UndoHistory* history = nullptr)
        : m_store(store), m_runDir(std::move(runDir)), m_prompter(prompter), m_history(history)
    {
    }
    ~EntryEditor() { closeLookups(); }
    EntryEditor(const EntryEditor&) = delete;
    EntryEditor& operator=(const EntryEditor&) = delete;

    // Reads the people (the party file is opened and closed again), opens the category and
    // counterparty files and reads them; they stay open until closeLookups. The file current
    // before, the entry file, is current afterwards. False when either lookup file could not be
    // opened (their lists are then empty and nothing new is stored in them).
    bool openLookups(Lookups* out);
    // Closes the lookup files this editor opened.
    void closeLookups();

    // The category and counterparty texts that were new to their files: the windows append them
    // to their own lists and to the main window's query lists.
    struct NewLookups
    {
        std::optional<std::string> category;
        std::optional<std::string> counterparty;
        // Names that could not be kept in their lookup file, each with the reason (UTF-8). The
        // entry itself was written; the message has been shown.
        std::vector<std::string> notKept;
    };

    struct AddResult
    {
        std::int32_t recordNumber = 0; // the new record's position, the row data of its row
        ledger::EntryRow row;          // the new entry's list row, read back from the record
        NewLookups added;
    };

    // Checks the form, stores a new category or counterparty, and adds the entry to the entry
    // file. Nothing when a check failed or the write failed (the message has been shown).
    std::optional<AddResult> add(const EntryForm& form);

    enum class Focus
    {
        None,   // leave the focus where it is
        Amount, // the amount box
        Note,   // the note box
    };

    struct ModifyResult
    {
        bool written = false; // true: the window closes
        bool gone = false;    // another process deleted the entry: the list must be filled again
        Focus focus = Focus::None;
        ledger::EntryRow row; // when written: the entry's new list row, with the same row data
        NewLookups added;
    };

    // Checks the form, stores a new category or counterparty, and rewrites all seven values of the
    // entry of the selected row: the record with the row's id, looked for at the row's record
    // number first. Another entry is never written; when the entry is gone, that is said.
    ModifyResult modify(const EntryForm& form, const ledger::EntryRow& row);

    // The item the modify window's person list selects for the person shown in the row: the item
    // equal to the row's text; when none is equal, the text is appended and the new last item is
    // selected. A near match (a longer name that starts with the text, or one differing in letter
    // case) is never taken: writing the entry back would change its person unasked.
    static int personIndex(std::vector<std::string>& people, const std::string& rowPerson);

private:
    // Why a form cannot be written: the message, and whether it is an error or a notice.
    struct Refusal
    {
        std::string text; // UTF-8
        bool error = false;
        Focus focus = Focus::None;
    };
    // The amount check of both windows. `stored` is the entry's amount when the form's amount text
    // is the one the row shows: that number is what would stay, so it is the one checked.
    static std::optional<Refusal> checkAmount(const std::string& amountText, std::optional<double> stored,
                                              const char* emptyText);
    // The lengths of the category, counterparty and note. The row, for modify: a category or
    // counterparty left as the entry holds it is only checked against the entry file, which holds it.
    std::optional<Refusal> checkLengths(const EntryForm& form, const ledger::EntryRow* row);
    // The most bytes a text field of the current file keeps; no limit for a field that is not text.
    std::size_t widthOf(const std::string& field) const;

    // The text new to the lookup file, stored there; nothing when it was known or empty, or too
    // long for the file (only an entry's old name can be). A text that cannot be stored (the file
    // could not be opened, the write failed) goes to *notKept.
    std::optional<std::string> keepLookupValue(data::DataFile file, bool open, int openError,
                                               std::size_t width, const std::string& field,
                                               const std::string& value, std::vector<std::string>* notKept);
    // Shows the names that could not be kept, after the entry was written.
    void reportNotKept(const NewLookups& added);
    NewLookups storeLookups(const std::string& category, const std::string& counterparty);
    std::vector<store::Value> entryValues(const EntryForm& form) const;
    // The list row of the entry with this record id, with its record number; the entry file is
    // current.
    ledger::EntryRow rowOf(std::int32_t id);
    // Makes the lookup file when it is missing and opens it, leaving the current file as it was.
    bool openLookupFile(data::DataFile file);

    store::RecordStore& m_store;

    data::PatientStore m_patient{m_store}; // what the windows and lumo-cli ask of it, tried patiently
    std::string m_runDir;
    data::Prompter& m_prompter;
    UndoHistory* m_history;
    bool m_categoryOpen = false;
    bool m_counterpartyOpen = false;
    int m_categoryError = 0; // why the file could not be opened
    int m_counterpartyError = 0;
    // The widths of the open lookup files' fields: a name is kept there whole or not at all.
    std::size_t m_categoryWidth = 0;
    std::size_t m_counterpartyWidth = 0;
};

} // namespace lumo::app
