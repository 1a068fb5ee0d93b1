#include "ledger/ListState.h"

#include "ledger/AmountText.h"

namespace lumo::ledger {

std::array<std::string, 3> ListState::panelTexts() const
{
    const Totals& t = m_panel.totals;
    return {totalText(t.income()), totalText(t.expense()), totalText(t.balance())};
}

Totals totalsOf(std::span<const EntryRow> rows)
{
    Totals totals;
    for (const EntryRow& row : rows)
        totals.count(row.cell(Column::Type), row.amount);
    return totals;
}

void ListState::showView(std::vector<EntryRow> rows, std::string caption)
{
    m_list.clear();
    m_listed = totalsOf(rows);
    m_list.fill(std::move(rows));
    m_panel = {std::move(caption), m_listed};
}

void ListState::entryAdded(EntryRow row)
{
    m_listed.count(row.cell(Column::Type), row.amount);
    m_status.count += 1;
    m_status.totals.count(row.cell(Column::Type), row.amount);
    m_list.addRow(std::move(row));
    m_panel.totals = m_listed;
}

void ListState::entryModified(std::size_t index, EntryRow row)
{
    if (index >= m_list.size()) return;
    const EntryRow& old = m_list.row(index);
    m_listed.uncount(old.cell(Column::Type), old.amount);
    m_status.totals.uncount(old.cell(Column::Type), old.amount);
    m_listed.count(row.cell(Column::Type), row.amount);
    m_status.totals.count(row.cell(Column::Type), row.amount);
    m_list.replaceRow(index, std::move(row));
    m_panel.totals = m_listed;
}

std::vector<std::int32_t> ListState::removeTicked(bool deleted)
{
    for (const EntryRow& row : m_list.rows()) {
        if (!row.checked) continue;
        m_listed.uncount(row.cell(Column::Type), row.amount);
        if (!deleted) continue;
        m_status.count -= 1;
        m_status.totals.uncount(row.cell(Column::Type), row.amount);
    }
    return m_list.removeCheckedRows();
}

void ListState::clear()
{
    m_list.clear();
    m_listed = Totals();
}

} // namespace lumo::ledger
