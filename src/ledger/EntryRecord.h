#pragma once

#include "ledger/EntryRow.h"
#include "ledger/Totals.h"
#include "store/RecordStore.h"

#include <optional>
#include <string>

namespace lumo::ledger {

// The positions of the entry fields in an open entry file, found once by name, so that a scan
// reads each record's fields without looking names up again.
struct EntryFields
{
    int date = 0;
    int person = 0;
    int type = 0;
    int amount = 0;
    int category = 0;
    int counterparty = 0;
    int note = 0;

    // The 1-based field numbers of the file, or nothing when a field is missing.
    static std::optional<EntryFields> of(const store::RecordFile& file);
};

// The list row of an entry: its date and amount as texts, the other fields as stored, the record
// number as row data and the record's id.
EntryRow entryRow(const store::RecordView& record, const EntryFields& fields, std::int32_t recordNumber);

} // namespace lumo::ledger
