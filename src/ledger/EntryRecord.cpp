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

const std::string& incomeType()
{
    static const std::string income = text::gbk("收入");
    return income;
}

EntryRow entryRow(const store::RecordView& record, const EntryFields& f, std::int32_t recordNumber)
{
    EntryRow row;
    row.cells[0] = entryDateText(record.field(f.date).toDouble());
    row.cells[1] = record.field(f.person).text();
    row.cells[2] = record.field(f.type).text();
    row.cells[3] = entryAmountText(record.field(f.amount).toDouble());
    row.cells[4] = record.field(f.category).text();
    row.cells[5] = record.field(f.counterparty).text();
    row.cells[6] = record.field(f.note).text();
    row.rowData = recordNumber;
    row.recordId = record.id();
    return row;
}

} // namespace lumo::ledger
