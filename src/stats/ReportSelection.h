#pragma once

#include "stats/PeriodView.h"
#include "stats/Report.h"

#include <optional>
#include <string>
#include <vector>

namespace lumo::stats {

// The entries behind one row or slice of a report, for the main window's list: a condition on
// the calendar day, the person, the flow and one field, as the report counted them.
struct ReportSelection
{
    struct FieldCondition
    {
        ReportField field = ReportField::Category;
        // The field holds this text (GBK) …
        std::optional<std::string> equals;
        // … or, for the rest row, none of these.
        std::vector<std::string> notAmong;
    };

    DayRange days;
    std::optional<std::string> person;
    std::optional<Flow> flow;
    std::optional<FieldCondition> condition;

    bool accepts(double entryDays, const std::string& person, const std::string& type,
                 const std::string& category, const std::string& counterparty) const;
};

// The entries of a view's row (by its index in rows(flow)) in the report's period; nothing for
// an index outside the rows.
std::optional<ReportSelection> groupSelection(const Report& report, ReportField field, Flow flow,
                                              std::size_t row);
// The entries of one flow in a trend month (index 0 … 11), of the trend's category if it has one;
// nothing for an index outside the months.
std::optional<ReportSelection> trendSelection(const Report& report, int monthIndex, Flow flow);
// The entries of the whole period of one flow.
ReportSelection flowSelection(const Report& report, Flow flow);

// The heading of the statistics panel when the list shows a report's entries: "分析结果" (UTF-8).
std::string reportCaption();

// One pass over the data file, the entry file: the entries the selection takes, as list rows in
// record order, with the status totals of the whole file (see collectEntries).
ViewResult runReportSelection(store::RecordStore& store, data::DataFile file,
                              const ReportSelection& selection, std::size_t rowLimit = kNoRowLimit);

} // namespace lumo::stats
