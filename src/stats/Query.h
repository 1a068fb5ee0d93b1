#pragma once

#include "stats/PeriodView.h"
#include "store/RecordStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::stats {

// The conditions of the query panel. The dates are day counts as the two date boxes give them,
// time of day included; the query uses only their calendar day. A selector left on "全部" is
// nothing; an active one holds the GBK text an entry's field must equal byte for byte.
struct QueryConditions
{
    double from = 0;
    double to = 0;
    std::optional<std::string> person;
    std::optional<std::string> type;
    std::optional<std::string> category;
    std::optional<std::string> counterparty;
};

// The condition of a drop-down selector whose first item is "全部": index 0 imposes nothing, any
// other index asks for the text of that item, and an index outside the items (−1 when nothing is
// selected) asks for an empty text.
std::optional<std::string> selectorCondition(std::int32_t index, const std::vector<std::string>& items);

// A day count as a number that grows steadily with time, so that date-times compare correctly:
// clamped to 1 January 100 … 31 December 9999; for days before 30 December 1899 the whole part
// (the day) plus the size of the fraction (the time of day).
double dayNumber(double days);

// Why a query is refused, with the message the window shows (UTF-8, information icon).
struct QueryRefusal
{
    std::string text;
    std::string title;
};

// Refuses a start day later than the end day; equal days are accepted.
std::optional<QueryRefusal> checkQueryDates(const QueryConditions& conditions);

// Whether an entry's fields pass the conditions. The entry's date keeps its time of day, so
// the upper bound is midnight at the start of the end day.
bool queryAccepts(const QueryConditions& conditions, double entryDays, const std::string& person,
                  const std::string& type, const std::string& category, const std::string& counterparty);

// The heading of the statistics panel after a query: "查询统计" (UTF-8).
std::string queryCaption();

// One pass over the data file, the entry file: the entries that pass the conditions, as list rows
// in record order. The dates are not checked here; see checkQueryDates.
ViewResult runQuery(store::RecordStore& store, data::DataFile file, const QueryConditions& conditions,
                    std::size_t rowLimit = kNoRowLimit);

} // namespace lumo::stats
