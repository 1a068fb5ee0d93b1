#pragma once

#include "ledger/EntryList.h"
#include "ledger/StatusTotals.h"
#include "ledger/Totals.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumo::ledger {

// The totals of the entries of these rows, from their stored amounts.
Totals totalsOf(std::span<const EntryRow> rows);

// What the main window shows of the entries, as numbers and rows, without any widget: the entry
// list, the statistics panel (its heading and the totals it shows) and the status bar's count and
// totals. The main window draws it, the export and the print layout read it, lumo-cli prints it.
//
// A view or a query fills it from a scan. After that every entry this program adds, modifies or
// deletes changes it by that entry's own old and new values: no file is read again, and the figures
// are those a new scan would give (the sums are exact, see Totals).
class ListState
{
public:
    // The statistics panel: the heading (UTF-8) and the totals it shows.
    struct Panel
    {
        std::string caption;
        Totals totals;
    };

    EntryList& list() { return m_list; }
    const EntryList& list() const { return m_list; }
    const Panel& panel() const { return m_panel; }
    const StatusTotals& status() const { return m_status; }
    // The panel's income, expense and balance as it writes them (UTF-8).
    std::array<std::string, 3> panelTexts() const;

    // A new view or query result: the list holds exactly these rows (given in record order), and
    // the panel shows the caption and their totals.
    void showView(std::vector<EntryRow> rows, std::string caption);
    // The status totals of a scan of the whole entry file.
    void setStatus(StatusTotals status) { m_status = std::move(status); }

    // The entry of `row` was added to the entry file: its row joins the list, the panel shows the
    // totals of the rows listed (its heading stays), and the status totals count it.
    void entryAdded(EntryRow row);
    // The entry of list row `index` was rewritten with the values of `row`, which takes its place.
    void entryModified(std::size_t index, EntryRow row);
    // The ticked rows leave the list. When `deleted`, their entries left the entry file and the
    // status totals no longer count them. The panel keeps what it shows. Returns the row data of
    // the rows removed, from the top down.
    std::vector<std::int32_t> removeTicked(bool deleted);
    // Empties the list; no entry is touched and the panel keeps what it shows.
    void clear();

private:
    EntryList m_list;
    Totals m_listed; // the totals of the rows in the list
    Panel m_panel;
    StatusTotals m_status;
};

} // namespace lumo::ledger
