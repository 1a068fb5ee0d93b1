#include "ledger/EntryRecord.h"

#include "data/Schema.h"
#include "ledger/AmountText.h"
#include "text/GbkCodec.h"

namespace lumo::ledger {

std::optional<EntryFields> EntryFields::of(const store::RecordFile& file)
{
    EntryFields f;
    const std::pair<int*, const std::string*> wanted[] = {
        {&f.date, &data::field::date()},         {&f.person, &data::field::person()},
        {&f.type, &data::field::type()},         {&f.amount, &data::field::amount()},
        {&f.category, &data::field::category()}, {&f.counterparty, &data::field::counterparty()},
        {&f.note, &data::field::note()}};
    for (const auto& [slot, name] : wanted) {
        const int index = file.fieldIndex(*name);
        if (index < 0) return std::nullopt;
        *slot = index + 1;
    }
    return f;
}

EntryRow entryRow(const store::RecordView& record, const EntryFields& f, std::int32_t recordNumber)
{
    EntryRow row;
    row.date = record.field(f.date).toDouble();
    row.amount = record.field(f.amount).toDouble();
    row.cells = {entryDateText(row.date),         record.field(f.person).text(),
                 record.field(f.type).text(),     entryAmountText(row.amount),
                 record.field(f.category).text(), record.field(f.counterparty).text(),
                 record.field(f.note).text()};
    row.rowData = recordNumber;
    row.recordId = record.id();
    return row;
}

} // namespace lumo::ledger
