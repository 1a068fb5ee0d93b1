#pragma once

#include "app/BillImport.h"
#include "bills/BillEntries.h"
#include "bills/ImportPlan.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::app {

// What the import window shows and the person changes before importing: the bill's table, the
// column of each field (a known app's preset, the columns found by name, or the person's choice),
// the category rules, and the plan of every row with whether it is taken. Texts are UTF-8.
class ImportPreview
{
public:
    // The table and the entries already in the entry file, read before; the rules kept.
    ImportPreview(BillImport& import, bills::BillTable table, bills::KnownEntries known,
                  std::vector<bills::CategoryRule> rules);

    const bills::BillTable& table() const { return m_table; }
    // "微信支付账单" or "支付宝账单" when the layout is an app's; empty otherwise.
    std::string_view presetName() const { return m_preset; }
    const bills::BillLayout& layout() const { return m_layout; }
    // The cells of the header row, to choose columns by.
    const std::vector<std::string>& headerCells() const;
    // Whether the time and amount columns are known, without which nothing can be imported.
    bool mapped() const;

    // The person's choice of a field's column (nothing: the bill has none); plans again.
    void setColumn(bills::BillField field, std::optional<std::size_t> column);
    // Makes another row the header row (when the bill's own was not found); plans again.
    void setHeaderRow(std::size_t row);

    const std::vector<bills::CategoryRule>& rules() const { return m_rules; }
    // Adds or removes a rule and plans again; the rows' ticks stay as the person left them.
    void addRule(bills::CategoryRule rule);
    void removeRule(std::size_t index);

    const std::vector<bills::PlannedRow>& plan() const { return m_plan; }
    const std::vector<bool>& taken() const { return m_taken; }
    // Ticks or unticks a row; a skipped row is never taken.
    void setTaken(std::size_t row, bool taken);

    // The counts the import would report now.
    BillImport::Outcome counts() const;

private:
    void replan(bool keepTicks);

    BillImport& m_import;
    bills::BillTable m_table;
    bills::KnownEntries m_known;
    std::vector<bills::CategoryRule> m_rules;
    std::string_view m_preset;
    bills::BillLayout m_layout;
    std::vector<bills::PlannedRow> m_plan;
    std::vector<bool> m_taken;
};

} // namespace lumo::app
