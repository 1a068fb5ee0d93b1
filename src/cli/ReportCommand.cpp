/*
 * Checks the options first: --by picks a ViewChoice, and the period comes either from --period
 * through readPeriod or from --from/--to through the query panel's conditions, into one
 * ReportRequest. runReport then builds the whole report from the entry file, and --xlsx can also
 * write it to a workbook. The output shows only the chosen view, as tab-separated text from
 * printText or as one JSON object from printJson. Both forms end with the income and expense
 * totals.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "cli/JsonWriter.h"
#include "ledger/AmountText.h"
#include "output/ReportWorkbook.h"
#include "stats/Query.h"
#include "stats/Report.h"
#include "store/ErrorCode.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumo::cli {
namespace {

using stats::Flow;
using stats::ReportField;

// Pairs a --by value with the report field whose groups it shows.
struct ViewChoice
{
    std::string_view name;
    std::optional<ReportField> field; // none: the monthly trend
};

// The --by names runReportCommand looks up; "month" has no field and shows the trend.
constexpr ViewChoice kViews[] = {{"category", ReportField::Category},
                                 {"counterparty", ReportField::Counterparty},
                                 {"person", ReportField::Person},
                                 {"month", std::nullopt}};

// An amount as the list writes it, in UTF-8 with line escapes.
std::string amountCell(double amount)
{
    return lineCell(ledger::entryAmountText(amount));
}

// An average to the cent, as a user reads it; the JSON keeps the exact figure.
std::string averageCell(double average)
{
    // Rounded to cents before the text is made: e.g. 12.346 times 100 is 1234.6, rounded to 1235,
    // giving 12.35. NaN and the infinities pass through unchanged.
    return amountCell(std::isfinite(average) ? std::round(average * 100) / 100 : average);
}

std::string personText(const stats::Report& report)
{
    // Without a person in the request the report covers everyone, shown with the label used for no
    // person.
    return report.request.person ? lineCell(*report.request.person) : "全部";
}

// name, flow, amount, share, count and change, tab-separated.
void printRow(std::string_view nameCell, Flow flow, const stats::Figures& f,
              const std::optional<double>& share)
{
    // shareText and changeText decide how an absent share or change is written.
    std::cout << nameCell << '\t' << stats::flowName(flow) << '\t' << amountCell(f.amount) << '\t'
              << stats::shareText(share) << '\t' << f.count << '\t' << stats::changeText(f.change) << '\n';
}

void printTotals(const stats::Report& report)
{
    for (const Flow flow : stats::kFlows) {
        const stats::Figures& total = report.total(flow);
        // A total is its flow's whole share, 100, unless the flow's amount is zero, when no share
        // is given.
        printRow("合计", flow, total, total.amount != 0 ? std::optional<double>(100) : std::nullopt);
    }
}

void printText(const stats::Report& report, const ViewChoice& view)
{
    // The header line holds the title, the current period's days and the person; the view's field
    // name or the trend header follows.
    std::cout << "收支分析\t" << stats::dayRangeText(report.span.current) << '\t' << personText(report)
              << '\t';
    if (view.field) {
        std::cout << stats::fieldName(*view.field) << '\n';
        for (const Flow flow : stats::kFlows)
            for (const stats::GroupRow& row : report.view(*view.field).rows(flow))
                printRow(lineCell(row.name), flow, row.figures, row.share);
    } else {
        const stats::Trend& trend = report.trend;
        // The trend header names its category, or uses the all label when the request named none.
        std::cout << "月度趋势\t" << (trend.category ? lineCell(*trend.category) : "全部") << '\n';
        // One line per trend month: the month, its income and its expense.
        for (int m = 0; m < stats::kTrendMonths; ++m) {
            const auto i = static_cast<std::size_t>(m);
            std::cout << stats::yearMonthText(trend.months[i]) << '\t' << amountCell(trend.income[i]) << '\t'
                      << amountCell(trend.expense[i]) << '\n';
        }
        // The averages line, rounded to the cent unlike the JSON.
        std::cout << "平均\t" << averageCell(trend.averageIncome) << '\t' << averageCell(trend.averageExpense)
                  << '\n';
    }
    // A blank line parts the view from the totals.
    std::cout << '\n';
    printTotals(report);
}

// A member whose value may be absent, written as null instead of a number.
void optionalReal(JsonWriter& json, std::string_view name, const std::optional<double>& value)
{
    json.key(name);
    if (value)
        json.real(*value);
    else
        json.null();
}

// The figures shared by a total and a group: this period's amount and count, the previous
// period's, and the change, which is null when there is none.
void figureMembers(JsonWriter& json, const stats::Figures& f)
{
    json.realMember("amount", f.amount);
    json.integerMember("count", f.count);
    json.realMember("previousAmount", f.previousAmount);
    json.integerMember("previousCount", f.previousCount);
    optionalReal(json, "change", f.change);
}

void rangeMember(JsonWriter& json, std::string_view name, const stats::DayRange& days)
{
    json.key(name);
    json.beginObject();
    // The day numbers are widened to double for the date text the entry list uses.
    json.textMember("from", ledger::entryDateText(static_cast<double>(days.first)));
    json.textMember("to", ledger::entryDateText(static_cast<double>(days.last)));
    json.endObject();
}

// Builds one JSON object: both periods, the person (null for everyone), the --by name, totals per
// flow, then either the groups array or the trend object. Names are converted from GBK to UTF-8.
void printJson(const stats::Report& report, const ViewChoice& view)
{
    JsonWriter json(std::cout);
    json.beginObject();
    rangeMember(json, "period", report.span.current);
    rangeMember(json, "previousPeriod", report.span.previous);
    json.key("person");
    if (report.request.person)
        json.text(text::gbkToUtf8(*report.request.person));
    else
        json.null();
    json.textMember("by", view.name);
    json.key("totals");
    json.beginObject();
    for (const Flow flow : stats::kFlows) {
        // Flow::Income is keyed income; every other flow is keyed expense.
        json.key(flow == Flow::Income ? "income" : "expense");
        json.beginObject();
        figureMembers(json, report.total(flow));
        json.endObject();
    }
    json.endObject();
    if (view.field) {
        json.key("groups");
        json.beginArray();
        // One flat array for all flows, each group tagged with its flow's name in type and with
        // its rest flag.
        for (const Flow flow : stats::kFlows)
            for (const stats::GroupRow& row : report.view(*view.field).rows(flow)) {
                json.beginObject();
                json.textMember("name", text::gbkToUtf8(row.name));
                json.textMember("type", stats::flowName(flow));
                json.booleanMember("rest", row.rest);
                figureMembers(json, row.figures);
                optionalReal(json, "share", row.share);
                json.endObject();
            }
        json.endArray();
    } else {
        const stats::Trend& trend = report.trend;
        json.key("trend");
        json.beginObject();
        json.key("category");
        if (trend.category)
            json.text(text::gbkToUtf8(*trend.category));
        else
            json.null();
        json.key("months");
        json.beginArray();
        for (int m = 0; m < stats::kTrendMonths; ++m) {
            const auto i = static_cast<std::size_t>(m);
            json.beginObject();
            json.textMember("month", stats::yearMonthText(trend.months[i]));
            json.realMember("income", trend.income[i]);
            json.realMember("expense", trend.expense[i]);
            json.endObject();
        }
        json.endArray();
        // The averages are unrounded here, unlike the text output.
        json.realMember("averageIncome", trend.averageIncome);
        json.realMember("averageExpense", trend.averageExpense);
        json.endObject();
    }
    json.endObject();
    std::cout << '\n';
}

// The --period names and the kinds of period they select.
constexpr std::pair<std::string_view, stats::ReportPeriodKind> kPeriods[] = {
    {"this-month", stats::ReportPeriodKind::ThisMonth},
    {"last-month", stats::ReportPeriodKind::LastMonth},
    {"this-year", stats::ReportPeriodKind::ThisYear},
    {"last-year", stats::ReportPeriodKind::LastYear},
    {"last-12-months", stats::ReportPeriodKind::Last12Months}};

// "--period" (with "--today", default the system clock, and "--person") into the request; nothing
// to do without it. On a bad value gives the usage problem instead.
std::optional<std::string> readPeriod(const Arguments& a, stats::ReportRequest& request)
{
    const std::optional<std::string> name = a.value("--period");
    if (!name) {
        // --today only anchors a named period, so without --period it is a usage error.
        if (a.value("--today")) return "--today needs --period";
        return std::nullopt;
    }
    // A named period and an explicit range cannot both be given.
    if (a.value("--from") || a.value("--to"))
        return "--period and --from/--to choose different periods: give one of them";
    const auto* found = std::find_if(std::begin(kPeriods), std::end(kPeriods),
                                     [&](const auto& p) { return p.first == *name; });
    if (found == std::end(kPeriods))
        return "--period needs this-month, last-month, this-year, last-year or last-12-months, not \"" +
               *name + "\"";
    request.period.kind = found->second;
    // Today defaults to the system clock; a valid --today replaces it.
    request.today = store::ole::now();
    if (const auto today = a.value("--today")) {
        const std::optional<double> day = parseDay(*today);
        if (!day) return "--today needs a real date as YYYY-MM-DD, not \"" + *today + "\"";
        request.today = *day;
    }
    if (const auto person = a.value("--person")) {
        // --person is read here only with --period; otherwise the query conditions read it.
        request.person = text::utf8ToGbk(*person);
        if (!request.person) return "--person is not valid UTF-8";
    }
    return std::nullopt;
}

// The analysis report of a period: the groups of one view, or the monthly trend.
int runReportCommand(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(
            args,
            {"--data", "--from", "--to", "--period", "--today", "--person", "--by", "--category", "--xlsx"},
            {"--json"}))
        return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;
    const std::optional<std::string> by = a.value("--by");
    if (!by) return usageError(self, "--by category|counterparty|person|month is missing");
    const ViewChoice* view = nullptr;
    // The names in kViews differ, so at most one matches.
    for (const ViewChoice& v : kViews)
        if (v.name == *by) view = &v;
    if (!view)
        return usageError(self, "--by needs category, counterparty, person or month, not \"" + *by + "\"");
    // --category applies only to the month trend.
    if (a.value("--category") && view->field)
        return usageError(self, "--category chooses the trend's category: give it with --by month");

    stats::ReportRequest request;
    if (const auto problem = readPeriod(a, request)) return usageError(self, *problem);
    // Without --period, --from and --to give the range, read and checked as the query command
    // does.
    if (!a.value("--period")) {
        // The query panel's reading of the dates and the person, and its refusal of a reversed range.
        stats::QueryConditions conditions;
        if (const auto problem = readQueryConditions(a, conditions)) return usageError(self, *problem);
        if (const auto refusal = stats::checkQueryDates(conditions))
            return failure(self, refusal->title + " " + refusal->text);
        request.period = stats::ReportPeriod::range(conditions.from, conditions.to);
        request.person = conditions.person;
    }
    if (const auto category = a.value("--category")) {
        request.trendCategory = text::utf8ToGbk(*category);
        if (!request.trendCategory) return usageError(self, "--category is not valid UTF-8");
    }

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);
    const stats::Report report = stats::runReport(store, data::DataFile::Entry, request);
    // A report that did not complete is a failure even when the store shows no error; the message
    // then uses the store's last error as it is.
    if (!report.complete || store.lastError() != 0)
        return failure(self, data::dataFilePath(*dir, data::DataFile::Entry) + ": " +
                                 std::string(store::errorMessage(store.lastError())));
    // The workbook holds every view; the output shows the one asked for, as without it.
    if (const std::optional<std::string> file = a.value("--xlsx")) {
        std::string error;
        // The file name is passed as UTF-8 bytes, so the path keeps its non-ASCII characters.
        if (!output::writeReportWorkbook(
                report, std::filesystem::path(std::u8string(file->begin(), file->end())), error))
            return failure(self, error);
    }
    // The workbook is written before the output, so a failed write prints nothing to stdout.
    if (a.has("--json"))
        printJson(report, *view);
    else
        printText(report, *view);
    return kExitOk;
}

} // namespace

const Command& reportCommand()
{
    static const Command command{
        "report",
        "[--data DIR] --from YYYY-MM-DD --to YYYY-MM-DD|--period P [--today YYYY-MM-DD] [--person P] "
        "--by category|counterparty|person|month [--category C] [--json] [--xlsx FILE]",
        "print the analysis of a period by category, counterparty, person or month", &runReportCommand};
    return command;
}

} // namespace lumo::cli
