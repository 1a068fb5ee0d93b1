/*
 * Filters entries for the query panel. The two date boxes become calendar days, each active
 * selector becomes a byte-exact text match, and runQuery passes the combined test to
 * collectEntries. Dates are compared only through dayNumber, so negative day counts, whose
 * fraction runs backwards, still order correctly.
 */
#include "stats/Query.h"

#include "store/OleDate.h"

#include <cmath>

namespace lumo::stats {
namespace {

// The calendar day of a date box value, at midnight.
double dayOfBox(double days)
{
    // The clamp comes before the truncation, which drops the time of day. For a negative count,
    // truncating toward zero still lands on that day's midnight.
    return std::trunc(store::ole::clampDays(days));
}

bool matches(const std::optional<std::string>& condition, const std::string& field)
{
    return !condition || *condition == field;
}

} // namespace

std::optional<std::string> selectorCondition(std::int32_t index, const std::vector<std::string>& items)
{
    if (index == 0) return std::nullopt;
    // An index outside the items asks for the empty text, which matches only entries whose field
    // is empty.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return std::string();
    return items[static_cast<std::size_t>(index)];
}

double dayNumber(double days)
{
    days = store::ole::clampDays(days);
    if (days >= 0) return days;
    const double whole = std::trunc(days);
    // Example: -1.25 becomes -0.75 and -1.5 becomes -0.5, so a later time on the same day gives a
    // larger number. Non-negative values are already in order.
    return whole + std::fabs(days - whole);
}

std::optional<QueryRefusal> checkQueryDates(const QueryConditions& conditions)
{
    if (dayNumber(dayOfBox(conditions.from)) > dayNumber(dayOfBox(conditions.to)))
        return QueryRefusal{"起始日期不得大于终止日期! ", "提示"};
    return std::nullopt;
}

bool queryAccepts(const QueryConditions& conditions, double entryDays, const std::string& person,
                  const std::string& type, const std::string& category, const std::string& counterparty)
{
    const double day = dayNumber(entryDays);
    // Both bounds are inclusive, and the lower bound is midnight at the start of the first day.
    if (day < dayNumber(dayOfBox(conditions.from)) || day > dayNumber(dayOfBox(conditions.to))) return false;
    return matches(conditions.person, person) && matches(conditions.type, type) &&
           matches(conditions.category, category) && matches(conditions.counterparty, counterparty);
}

std::string queryCaption()
{
    return "查询统计";
}

ViewResult runQuery(store::RecordStore& store, data::DataFile file, const QueryConditions& conditions,
                    std::size_t rowLimit)
{
    return collectEntries(
        store, file,
        [&](const store::RecordView& r, const ledger::EntryFields& fields) {
            return queryAccepts(conditions, r.field(fields.date).toDouble(), r.field(fields.person).text(),
                                r.field(fields.type).text(), r.field(fields.category).text(),
                                r.field(fields.counterparty).text());
        },
        0, rowLimit);
}

} // namespace lumo::stats
