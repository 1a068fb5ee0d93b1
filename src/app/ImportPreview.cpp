/*
 * Holds a bill import's editable state and plans again after every change. The constructor takes a
 * preset's layout when one is detected, otherwise only guesses the header row, then plans.
 * Choosing a column or header row drops the preset name and resets the ticks; adding or removing a
 * rule keeps them when the row count is unchanged. The plan stays empty until the time and amount
 * columns are both mapped.
 */
#include "app/ImportPreview.h"

#include "bills/BillPreset.h"

namespace lumo::app {

namespace {

// The first row with two cells or more: the header of a bill whose names are not known.
std::size_t firstTableRow(const bills::BillTable& table)
{
    // Only the first kMostPreambleRows rows are looked at, and row 0 is taken when none has two
    // non-empty cells; a row holding a title and three blank cells counts 1 and is passed over.
    for (std::size_t r = 0; r < table.size() && r < bills::kMostPreambleRows; ++r) {
        std::size_t filled = 0;
        for (const std::string& cell : table[r])
            filled += cell.empty() ? 0 : 1;
        if (filled >= 2) return r;
    }
    return 0;
}

} // namespace

ImportPreview::ImportPreview(BillImport& import, bills::BillTable table, bills::KnownEntries known,
                             std::vector<bills::CategoryRule> rules)
    : m_import(import), m_table(std::move(table)), m_known(std::move(known)), m_rules(std::move(rules))
{
    if (const std::optional<bills::BillLayout> layout = bills::detectLayout(m_table, &m_preset))
        m_layout = *layout;
    else
        m_layout.headerRow = firstTableRow(m_table);
    replan(false);
}

const std::vector<std::string>& ImportPreview::headerCells() const
{
    static const std::vector<std::string> none;
    // A header row past the table's end, such as 0 for an empty table, gives an empty list rather
    // than an out-of-range read.
    return m_layout.headerRow < m_table.size() ? m_table[m_layout.headerRow] : none;
}

bool ImportPreview::mapped() const
{
    return m_layout.column(bills::BillField::Time) && m_layout.column(bills::BillField::Amount);
}

void ImportPreview::setColumn(bills::BillField field, std::optional<std::size_t> column)
{
    m_layout.columns[static_cast<std::size_t>(field)] = column;
    m_preset = {};
    replan(false);
}

void ImportPreview::setHeaderRow(std::size_t row)
{
    m_layout = {};
    m_layout.headerRow = row;
    m_preset = {};
    replan(false);
}

void ImportPreview::addRule(bills::CategoryRule rule)
{
    m_rules.push_back(std::move(rule));
    replan(true);
}

void ImportPreview::removeRule(std::size_t index)
{
    if (index >= m_rules.size()) return;
    m_rules.erase(m_rules.begin() + static_cast<std::ptrdiff_t>(index));
    replan(true);
}

void ImportPreview::setTaken(std::size_t row, bool taken)
{
    if (row < m_plan.size()) m_taken[row] = taken && m_plan[row].verdict != bills::Verdict::Skipped;
}

void ImportPreview::replan(bool keepTicks)
{
    const std::vector<bool> ticks = m_taken;
    m_plan = mapped()
                 ? bills::planImport(m_import.fitted(bills::billEntries(m_table, m_layout)), m_known, m_rules)
                 : std::vector<bills::PlannedRow>();
    m_taken = BillImport::newRows(m_plan);
    // Rules change categories only, so the rows are the same rows as before.
    if (keepTicks && ticks.size() == m_taken.size()) m_taken = ticks;
}

BillImport::Outcome ImportPreview::counts() const
{
    return BillImport::tally(m_plan, m_taken);
}

} // namespace lumo::app
