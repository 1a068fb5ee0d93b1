/*
 * Rebuilds a form from a list row: the row's date, its amount turned back into amount-box text,
 * and its person, type, category, counterparty and note cells copied as text.
 */
#include "app/EntryForm.h"

#include "ledger/AmountText.h"

namespace lumo::app {

EntryForm formOf(const ledger::EntryRow& row)
{
    using ledger::Column;
    return {row.date,
            std::string(row.cell(Column::Person)),
            std::string(row.cell(Column::Type)),
            ledger::entryAmountText(row.amount),
            std::string(row.cell(Column::Category)),
            std::string(row.cell(Column::Counterparty)),
            std::string(row.cell(Column::Note))};
}

} // namespace lumo::app
