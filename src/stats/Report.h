#pragma once

#include "data/DataFiles.h"
#include "stats/ReportPeriod.h"
#include "store/RecordStore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::stats {

// Income and expense as the whole program counts them: an entry typed exactly "收入" (GBK) is
// income, every other entry, whatever its type, is expense.
enum class Flow
{
    Income = 0,
    Expense = 1,
};
inline constexpr std::array<Flow, 2> kFlows = {Flow::Income, Flow::Expense};
Flow flowOf(std::string_view type);
// "收入" or "支出" (UTF-8).
std::string flowName(Flow flow);

// The entry field a view groups by.
enum class ReportField
{
    Category = 0,
    Counterparty = 1,
    Person = 2,
};
inline constexpr std::array<ReportField, 3> kReportFields = {ReportField::Category, ReportField::Counterparty,
                                                             ReportField::Person};
// "事项分类", "收支对象", "姓名" (UTF-8), as the list's columns name them.
std::string fieldName(ReportField field);

// The counterparty view keeps this many groups of each flow; the others go together into one row.
inline constexpr std::size_t kTopCounterparties = 10;
// The name of that row: "其他" (GBK, as the field texts are).
const std::string& restName();

// The figures of some entries of one flow in the period, next to those of the previous period.
struct Figures
{
    double amount = 0;
    std::int64_t count = 0;
    double previousAmount = 0;
    std::int64_t previousCount = 0;
    // The change against the previous period in %: (amount − previous) / |previous| × 100. None
    // when the previous period has no entries here or they add up to 0.
    std::optional<double> change;
};

// One group of a view: the entries of one flow whose field holds `name`.
struct GroupRow
{
    std::string name; // GBK, the field's text as stored (may be empty)
    // The row of the counterparties outside the top ten of its flow, named restName().
    bool rest = false;
    Figures figures;
    // The group's share of its flow's total in the period in %; none when that total is 0.
    std::optional<double> share;
};

// One view: the groups of each flow, ranked by amount, largest first; equal amounts in the byte
// order of their names, and an amount that is no number (a damaged file) after all others. Only
// groups with entries in the period are listed. The rest row, if any, comes last.
struct ReportView
{
    ReportField field = ReportField::Category;
    std::array<std::vector<GroupRow>, 2> groups;

    const std::vector<GroupRow>& rows(Flow flow) const { return groups[static_cast<std::size_t>(flow)]; }
};

// The monthly income and expense of the twelve months ending with the period's last month.
struct Trend
{
    std::optional<std::string> category; // GBK; none for all categories
    std::array<YearMonth, kTrendMonths> months{};
    std::array<double, kTrendMonths> income{};
    std::array<double, kTrendMonths> expense{};
    double averageIncome = 0; // the twelve months' total divided by 12
    double averageExpense = 0;
};

// What a report is asked for.
struct ReportRequest
{
    ReportPeriod period;
    double today = 0; // a day count, for the periods seen from today
    // One person's entries (GBK, compared byte for byte with the entry's person), or all.
    std::optional<std::string> person;
    // The trend of one category (GBK), or of all.
    std::optional<std::string> trendCategory;
};

struct Report
{
    ReportRequest request;
    ReportSpan span;
    std::array<Figures, 2> totals;   // by Flow
    std::array<ReportView, 3> views; // by ReportField
    Trend trend;
    // The entry file could be read to its end; otherwise the figures are those read until then
    // and the store's last error says why.
    bool complete = false;

    const Figures& total(Flow flow) const { return totals[static_cast<std::size_t>(flow)]; }
    const ReportView& view(ReportField field) const { return views[static_cast<std::size_t>(field)]; }
};

// The report, computed in one scan of the data file, the entry file: every view, the previous
// period and the trend at once. Amounts are summed exactly (ledger::ExactSum), so the totals of
// a period equal, bit for bit, those of the query for the same days and person. An empty report
// when the file is not open or not an entry file. The current file is left as it was.
Report runReport(store::RecordStore& store, data::DataFile file, const ReportRequest& request);

// The change against the previous period as a report shows it: "+12.5%", "-3.0%", "0.0%"; "—"
// when there is none (UTF-8).
std::string changeText(const std::optional<double>& change);
// The change as the analysis window's tables show it: "↑+12.5%" for a rise, "↓-3.0%" for a fall,
// no arrow when it rounds to nothing ("0.0%", "+0.0%"); "—" when there is none (UTF-8).
std::string changeArrowText(const std::optional<double>& change);
// A share as "12.5%"; "—" when there is none.
std::string shareText(const std::optional<double>& share);

} // namespace lumo::stats
