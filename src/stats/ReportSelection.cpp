/*
 * Builds and applies the filters that pick out the entries behind a report's group rows, trend
 * months or whole flows. Every builder starts from flowSelection, which takes the current period's
 * days, the request's person and the flow, and then narrows the days or adds one field condition.
 * accepts tests an entry's day, person, flow and field in that order, and runReportSelection hands
 * each record's fields to it in one collectEntries pass.
 */
#include "stats/ReportSelection.h"

#include <algorithm>

namespace lumo::stats {

bool ReportSelection::accepts(double entryDays, const std::string& entryPerson, const std::string& type,
                              const std::string& category, const std::string& counterparty) const
{
    // The stored date is reduced to its calendar day, so an entry late on the last day still
    // counts.
    if (!days.contains(calendarDay(entryDays))) return false;
    // An unset person or flow matches every entry.
    if (person && entryPerson != *person) return false;
    if (flow && flowOf(type) != *flow) return false;
    if (!condition) return true;
    // A field other than Category or Counterparty compares the entry's person.
    const std::string& text = condition->field == ReportField::Category       ? category
                              : condition->field == ReportField::Counterparty ? counterparty
                                                                              : entryPerson;
    // When equals is set, notAmong is not read. An empty notAmong accepts every text.
    if (condition->equals) return text == *condition->equals;
    return std::find(condition->notAmong.begin(), condition->notAmong.end(), text) ==
           condition->notAmong.end();
}

ReportSelection flowSelection(const Report& report, Flow flow)
{
    ReportSelection selection;
    selection.days = report.span.current;
    selection.person = report.request.person;
    selection.flow = flow;
    return selection;
}

std::optional<ReportSelection> groupSelection(const Report& report, ReportField field, Flow flow,
                                              std::size_t row)
{
    const std::vector<GroupRow>& rows = report.view(field).rows(flow);
    if (row >= rows.size()) return std::nullopt;
    ReportSelection selection = flowSelection(report, flow);
    ReportSelection::FieldCondition condition;
    condition.field = field;
    // The rest row stands for the entries no other row names, so its condition excludes the other
    // rows' names instead of matching its own.
    if (rows[row].rest) {
        for (const GroupRow& other : rows)
            if (!other.rest) condition.notAmong.push_back(other.name);
    } else {
        condition.equals = rows[row].name;
    }
    selection.condition = std::move(condition);
    return selection;
}

std::optional<ReportSelection> trendSelection(const Report& report, int monthIndex, Flow flow)
{
    // This bound also keeps i + 1 within the 13 entries of trendStarts.
    if (monthIndex < 0 || monthIndex >= kTrendMonths) return std::nullopt;
    ReportSelection selection = flowSelection(report, flow);
    const auto i = static_cast<std::size_t>(monthIndex);
    // The month runs from its first day to the day before the next month's first day. Index 11
    // uses trendStarts[11] and trendStarts[12].
    selection.days = {report.span.trendStarts[i], report.span.trendStarts[i + 1] - 1};
    // A trend limited to one category narrows the entries to exactly that category.
    if (report.trend.category)
        selection.condition =
            ReportSelection::FieldCondition{ReportField::Category, report.trend.category, {}};
    return selection;
}

std::string reportCaption()
{
    return "分析结果";
}

ViewResult runReportSelection(store::RecordStore& store, data::DataFile file,
                              const ReportSelection& selection, std::size_t rowLimit)
{
    return collectEntries(
        store, file,
        [&](const store::RecordView& r, const ledger::EntryFields& fields) {
            return selection.accepts(r.field(fields.date).toDouble(), r.field(fields.person).text(),
                                     r.field(fields.type).text(), r.field(fields.category).text(),
                                     r.field(fields.counterparty).text());
        },
        0, rowLimit);
}

} // namespace lumo::stats
