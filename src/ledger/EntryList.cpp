#include "ledger/EntryList.h"

#include "ledger/EntryOrder.h"

#include <algorithm>

namespace lumo::ledger {

void EntryList::addRow(EntryRow row)
{
    if (!m_newestFirst) {
        std::vector<EntryRow> one;
        one.push_back(std::move(row));
        fill(std::move(one));
        return;
    }
    const std::optional<std::int32_t> selectedData = selectedRowData();
    const AddedPlace place = addedPlace(m_rows, row.cells[Column::Date]);
    const auto begin = m_rows.begin();
    std::reverse(begin, begin + static_cast<std::ptrdiff_t>(place.flipped));
    report(Change::Kind::RowsInserted, true, place.position, 1);
    m_rows.insert(begin + static_cast<std::ptrdiff_t>(place.position), std::move(row));
    selectRowData(selectedData);
    report(Change::Kind::RowsInserted, false, place.position, 1);
    // The newest date's rows, now in reverse order, lie above the new row or just below it.
    if (place.flipped > 1) report(Change::Kind::RowsChanged, false, 0, place.flipped + 1);
    report(Change::Kind::Selection, false);
}

void EntryList::fill(std::vector<EntryRow> rowsInRecordOrder)
{
    if (rowsInRecordOrder.empty()) return;
    resetting([&] { addQuietly(std::move(rowsInRecordOrder)); });
}

void EntryList::sort(int column, bool ascending)
{
    if (column < 0 || column >= kColumnCount || m_rows.size() < 2) return;
    resetting([&] { rearrange(sortedOrder(m_rows, column, ascending), selectedRowData()); });
    m_newestFirst = column == static_cast<int>(Column::Date) && !ascending;
}

bool EntryList::headerClicked(int column)
{
    m_headerAscending = !m_headerAscending;
    // The note column only flips the direction.
    if (column < 0 || column > 5) return false;
    sort(column, m_headerAscending);
    return true;
}

void EntryList::setChecked(std::size_t index, bool checked)
{
    if (index >= m_rows.size() || m_rows[index].checked == checked) return;
    m_rows[index].checked = checked;
    report(Change::Kind::Checks, false, index, 1);
}

bool EntryList::anyChecked() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const EntryRow& row) { return row.checked; });
}

void EntryList::toggleAll()
{
    if (m_rows.empty()) return;
    const bool checked = !m_rows.front().checked;
    for (EntryRow& row : m_rows)
        row.checked = checked;
    report(Change::Kind::Checks, false, 0, m_rows.size());
}

void EntryList::select(std::optional<std::size_t> index)
{
    if (index && *index >= m_rows.size()) index.reset();
    if (index == m_selected) return;
    m_selected = index;
    report(Change::Kind::Selection, false);
}

void EntryList::clear()
{
    if (m_rows.empty() && !m_selected) return;
    resetting([&] {
        m_rows.clear();
        m_selected.reset();
    });
    m_newestFirst = true;
}

std::vector<std::int32_t> EntryList::removeCheckedRows()
{
    std::vector<std::int32_t> removed;
    std::size_t first = m_rows.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].checked) {
            removed.push_back(m_rows[i].rowData);
            first = std::min(first, i);
            last = i;
        }
    }
    if (removed.empty()) return removed;

    const bool wasSelected = m_selected.has_value();
    if (m_selected) {
        if (m_rows[*m_selected].checked) {
            m_selected.reset();
        } else {
            const auto above =
                std::count_if(m_rows.begin(), m_rows.begin() + static_cast<std::ptrdiff_t>(*m_selected),
                              [](const EntryRow& row) { return row.checked; });
            *m_selected -= static_cast<std::size_t>(above);
        }
    }

    auto compact = [&] { std::erase_if(m_rows, [](const EntryRow& row) { return row.checked; }); };
    if (last - first + 1 == removed.size()) {
        // One block: a view can drop just those rows.
        report(Change::Kind::RowsRemoved, true, first, removed.size());
        compact();
        report(Change::Kind::RowsRemoved, false, first, removed.size());
        if (wasSelected) report(Change::Kind::Selection, false);
    } else {
        resetting(compact);
    }
    return removed;
}

void EntryList::replaceRow(std::size_t index, EntryRow row)
{
    if (index >= m_rows.size()) return;
    resetting([&] {
        // The selection stays with its entry, the replaced one too, wherever the entry's row goes.
        const std::optional<std::int32_t> selectedData = selectedRowData();
        row.rowData = m_rows[index].rowData;
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
        m_selected.reset();
        std::vector<EntryRow> one;
        one.push_back(std::move(row));
        addQuietly(std::move(one));
        selectRowData(selectedData);
    });
}

void EntryList::renumberAfterPurge(std::vector<std::int32_t> purgedRecords)
{
    std::sort(purgedRecords.begin(), purgedRecords.end());
    purgedRecords.erase(std::unique(purgedRecords.begin(), purgedRecords.end()), purgedRecords.end());
    for (EntryRow& row : m_rows) {
        const auto before = std::lower_bound(purgedRecords.begin(), purgedRecords.end(), row.rowData);
        row.rowData -= static_cast<std::int32_t>(before - purgedRecords.begin());
    }
}

void EntryList::addQuietly(std::vector<EntryRow> rows)
{
    const std::optional<std::int32_t> selectedData = selectedRowData();
    const std::size_t firstAdded = m_rows.size();
    if (m_rows.empty()) {
        m_rows = std::move(rows);
    } else {
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        std::vector<EntryRow>().swap(rows); // the moved-from rows go before the list is rearranged
    }
    rearrange(addedOrder(m_rows, firstAdded), selectedData);
    m_newestFirst = true;
}

void EntryList::rearrange(const std::vector<std::size_t>& order, std::optional<std::int32_t> selectedData)
{
    // Row t takes the row at order[t]: follow each cycle of the permutation, so that the rows move
    // in place and no second copy of a large list is made.
    std::vector<bool> placed(m_rows.size(), false);
    for (std::size_t start = 0; start < m_rows.size(); ++start) {
        if (placed[start] || order[start] == start) continue;
        EntryRow held = std::move(m_rows[start]);
        std::size_t at = start;
        for (;;) {
            placed[at] = true;
            const std::size_t from = order[at];
            if (from == start) {
                m_rows[at] = std::move(held);
                break;
            }
            m_rows[at] = std::move(m_rows[from]);
            at = from;
        }
    }

    selectRowData(selectedData);
}

void EntryList::selectRowData(std::optional<std::int32_t> rowData)
{
    m_selected.reset();
    if (!rowData) return;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&](const EntryRow& row) { return row.rowData == *rowData; });
    if (found != m_rows.end()) m_selected = static_cast<std::size_t>(found - m_rows.begin());
}

std::optional<std::int32_t> EntryList::selectedRowData() const
{
    if (!m_selected) return std::nullopt;
    return m_rows[*m_selected].rowData;
}

void EntryList::report(Change::Kind kind, bool before, std::size_t first, std::size_t count)
{
    if (m_listener) m_listener(Change{kind, before, first, count});
}

void EntryList::resetting(const std::function<void()>& change)
{
    report(Change::Kind::Reset, true);
    change();
    report(Change::Kind::Reset, false, 0, m_rows.size());
    report(Change::Kind::Selection, false);
}

} // namespace lumo::ledger
