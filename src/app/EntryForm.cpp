#include "app/EntryForm.h"

#include "ledger/AmountText.h"

namespace lumo::app {

EntryForm formOf(const ledger::EntryRow& row)
{
    using ledger::Column;
    return {row.date,
            row.cell(Column::Person),
            row.cell(Column::Type),
            ledger::entryAmountText(row.amount),
            row.cell(Column::Category),
            row.cell(Column::Counterparty),
            row.cell(Column::Note)};
}

} // namespace lumo::app
