#pragma once

#include "data/DataFiles.h"
#include "data/Patience.h"
#include "data/UseFile.h"
#include "ledger/EntryRecord.h"
#include "ledger/EntryRow.h"
#include "ledger/StatusTotals.h"
#include "store/RecordStore.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo::stats {

// The periods of the main window's selector, by their index there.
enum class Period
{
    ThisMonth = 0,       // "仅当月记录": the calendar month of today
    LastThreeMonths = 1, // "最近三个月": from the first day of the month two months back, no upper bound
    All = 2,             // "全部记录"
};

// The heading of the statistics panel for a period (UTF-8).
std::string periodCaption(Period period);

// Whether an entry's date lies in a period, seen from today.
class PeriodFilter
{
public:
    PeriodFilter(Period period, double today);
    bool accepts(double entryDays) const;

private:
    Period m_period;
    int m_year;  // this month's year, or the first year shown
    int m_month; // this month, or the first month shown
};

// What a view puts on screen: its entries as list rows in record order (the list orders them),
// and the status totals of every entry of the file, listed or not, counted in the same pass.
struct ViewResult
{
    std::vector<ledger::EntryRow> rows;
    ledger::StatusTotals status;
    // The scan stopped as soon as more rows than the caller's limit were found: the rows and the
    // status totals are those of the records read until then.
    bool overLimit = false;
};

inline constexpr std::size_t kNoRowLimit = static_cast<std::size_t>(-1);

// The entries of the data file that `accepts(record, fields)` takes, as list rows in record order,
// and the status totals of all its entries, in one scan; room for `expected` rows is made first. A
// scan that finds more rows than `rowLimit` stops there (see ViewResult::overLimit). Nothing when
// the file is not open or not an entry file. The current file is left as it was.
template <typename Accepts>
ViewResult collectEntries(store::RecordStore& store, data::DataFile file, Accepts&& accepts,
                          std::size_t expected = 0, std::size_t rowLimit = kNoRowLimit)
{
    ViewResult result;
    const data::UseFile use(store, file);
    const auto fields = use ? ledger::EntryFields::of(*store.current()) : std::nullopt;
    if (!fields) return result;
    result.rows.reserve(rowLimit == kNoRowLimit ? expected : std::min(expected, rowLimit + 1));
    data::PatientStore(store).scan([&](const store::RecordView& r) {
        ++result.status.count;
        result.status.totals.count(r.field(fields->type).text(), r.field(fields->amount).toDouble());
        if (!accepts(r, *fields)) return true;
        const auto number = static_cast<std::int32_t>(r.index() + 1);
        result.rows.push_back(ledger::entryRow(r, *fields, number));
        result.overLimit = result.rows.size() > rowLimit;
        return !result.overLimit;
    });
    return result;
}

// One pass over the data file, the entry file: its entries in the period, seen from today.
ViewResult runView(store::RecordStore& store, data::DataFile file, Period period, double today,
                   std::size_t rowLimit = kNoRowLimit);

} // namespace lumo::stats
