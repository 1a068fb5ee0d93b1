#pragma once

#include "ledger/EntryRow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lumo::ledger {

// The main window's entry list: its rows in the order shown, their check boxes, the selected row
// and the direction of the last header sort. Every row that comes in is placed as if it had been
// appended and the whole list sorted by date, newest first (see EntryOrder.h for how equal dates
// are placed). Plain data: a view mirrors it through the change listener.
class EntryList
{
public:
    // A change for a view to follow. Reset, RowsRemoved and RowsInserted are reported twice, once
    // before the rows change (`before` set) and once after; RowsChanged, Checks and Selection only
    // after.
    struct Change
    {
        enum class Kind
        {
            Reset,        // any row may have moved, come or gone: read everything again
            RowsRemoved,  // rows [first, first + count) went; the rows below moved up
            RowsInserted, // rows [first, first + count) came; the rows from first on moved down
            RowsChanged,  // the rows [first, first + count) are other rows now
            Checks,       // the check boxes of rows [first, first + count) changed
            Selection,    // selected() changed; also reported after every Reset
        };

        Kind kind = Kind::Reset;
        bool before = false;
        std::size_t first = 0;
        std::size_t count = 0;
    };
    using Listener = std::function<void(const Change&)>;

    void setListener(Listener listener) { m_listener = std::move(listener); }

    const std::vector<EntryRow>& rows() const { return m_rows; }
    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const EntryRow& row(std::size_t index) const { return m_rows.at(index); }

    // Appends the row and sorts the list by date, newest first; the selection stays on the row
    // with the row data of the selected one. On a list that is newest first already (it was last
    // filled, added to or sorted by date, newest first) only the new row and the rows of the newest
    // date move: O(log N) comparisons and a shift of the rows.
    void addRow(EntryRow row);
    // Adds the rows one after another exactly as addRow would, in O(N log N) for all of them. The
    // rows already listed stay; a caller that wants only these rows clears the list first.
    void fill(std::vector<EntryRow> rowsInRecordOrder);

    // Orders all rows by the trimmed text of `column` (0 to 6): dates by date, amounts by value,
    // other columns byte-wise. Equal keys are placed as the list's sort places them. With fewer than
    // two rows nothing changes. The selection follows the first row with the selected row's data.
    void sort(int column, bool ascending);
    // Flips the header sort direction, then sorts by `column` in that direction when it is 0 to 5.
    // Returns whether it sorted.
    bool headerClicked(int column);
    // The direction the last header click chose; false (descending) before the first click. It is
    // kept when the list is cleared or refilled.
    bool headerAscending() const { return m_headerAscending; }

    void setChecked(std::size_t index, bool checked);
    bool anyChecked() const;
    // Ticks every row, or unticks every row when the first row is ticked. Nothing on an empty list.
    void toggleAll();

    void select(std::optional<std::size_t> index);
    std::optional<std::size_t> selected() const { return m_selected; }

    // Removes every row; the header direction stays.
    void clear();
    // Removes every ticked row, the others keeping their order, and returns the row data of the
    // removed rows from the top down. A removed selected row leaves nothing selected.
    std::vector<std::int32_t> removeCheckedRows();
    // Takes out row `index` and adds `row` in its place as addRow does, with the row data of the
    // row it replaces (the tick and cells come from `row`). The selection stays on its entry: a
    // replaced selected row (a modified entry) is still selected wherever its new date puts it.
    void replaceRow(std::size_t index, EntryRow row);
    // After the records `purgedRecords` (record numbers) left the entry file and the ones behind
    // them moved up, lowers every row's data by the number of purged records before it, so that the
    // row data still names the row's record.
    void renumberAfterPurge(std::vector<std::int32_t> purgedRecords);

private:
    // Adds rows as addRow would, without reporting.
    void addQuietly(std::vector<EntryRow> rows);
    // Puts the rows in `order` (source indices), keeping the selection by row data.
    void rearrange(const std::vector<std::size_t>& order, std::optional<std::int32_t> selectedData);
    std::optional<std::int32_t> selectedRowData() const;
    // Selects the first row from the top that carries the row data; nothing when there is none.
    void selectRowData(std::optional<std::int32_t> rowData);
    void report(Change::Kind kind, bool before, std::size_t first = 0, std::size_t count = 0);
    void resetting(const std::function<void()>& change);

    std::vector<EntryRow> m_rows;
    std::optional<std::size_t> m_selected;
    bool m_headerAscending = false;
    bool m_newestFirst = true; // the rows are in order of date, newest first
    Listener m_listener;
};

} // namespace lumo::ledger
