/*
 * Computes a report in one scan. Each entry's day is tested against the current period, the
 * previous period and the trend months, and the entries that count are summed exactly into flow
 * totals, field groupings and monthly trend sums. After the scan, rankedRows turns each grouping
 * into ranked rows with shares and changes. In the counterparty view it keeps the top ten and sums
 * the others from the amounts kept as TaggedAmount. The text helpers at the end format changes and
 * shares with "." as the decimal point.
 */
#include "stats/Report.h"

#include "data/Patience.h"
#include "data/UseFile.h"
#include "ledger/EntryRecord.h"
#include "ledger/Totals.h"
#include "text/GbkCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace lumo::stats {
namespace {

using ledger::ExactSum;

// These index the period dimension of PeriodSums and of the per-period arrays; flows use the Flow
// value as their index.
constexpr std::size_t kCurrent = 0;
constexpr std::size_t kPrevious = 1;

struct Sums
{
    ExactSum amount;
    std::int64_t count = 0;

    void add(double value)
    {
        amount.add(value);
        ++count;
    }
};

// [period][flow]
using PeriodSums = std::array<std::array<Sums, 2>, 2>;

// Marked transparent so that, together with std::equal_to<>, the map can be searched with keys
// other than std::string.
struct TextHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The groups of one field: each distinct text gets a number in the order first met, and its sums.
class Grouping
{
public:
    // Returns the group number and gives a new text the next free number: "A", "B", "A" get 0, 1,
    // 0. m_names and m_sums grow together, so one number indexes both.
    std::uint32_t add(const std::string& name, std::size_t period, Flow flow, double amount)
    {
        auto found = m_ids.find(name);
        if (found == m_ids.end()) {
            found = m_ids.emplace(name, static_cast<std::uint32_t>(m_names.size())).first;
            m_names.push_back(name);
            m_sums.emplace_back();
        }
        m_sums[found->second][period][static_cast<std::size_t>(flow)].add(amount);
        return found->second;
    }

    std::size_t size() const { return m_names.size(); }
    const std::string& name(std::size_t id) const { return m_names[id]; }
    const Sums& sums(std::size_t id, std::size_t period, Flow flow) const
    {
        return m_sums[id][period][static_cast<std::size_t>(flow)];
    }

private:
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> m_ids;
    std::vector<std::string> m_names;
    std::vector<PeriodSums> m_sums;
};

// An amount the counterparty view met, kept so that the rest row is summed exactly from the
// amounts themselves once the top ten are known.
struct TaggedAmount
{
    std::uint32_t group;
    std::uint8_t period;
    std::uint8_t flow;
    double amount;
};

// Infinite or NaN results become none, so they never reach the text helpers.
std::optional<double> finite(double value)
{
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

Figures figuresOf(const Sums& current, const Sums& previous)
{
    Figures f;
    f.amount = current.amount.value();
    f.count = current.count;
    f.previousAmount = previous.amount.value();
    f.previousCount = previous.count;
    // Example: 150 against 100 gives 50. -100 against -200 also gives 50, because dividing by the
    // size of the previous amount makes a move toward positive a rise.
    if (f.previousCount > 0 && f.previousAmount != 0)
        f.change = finite((f.amount - f.previousAmount) / std::fabs(f.previousAmount) * 100);
    return f;
}

std::optional<double> shareOf(double amount, double total)
{
    // Example: 25 out of a total of 200 gives 12.5.
    if (total == 0) return std::nullopt;
    return finite(amount / total * 100);
}

// Largest amount first; equal amounts by the bytes of their names; no number last.
bool ranksBefore(const GroupRow& a, const GroupRow& b)
{
    const bool aNan = std::isnan(a.figures.amount);
    const bool bNan = std::isnan(b.figures.amount);
    // NaN amounts go after all numbers. Two NaNs, like two equal amounts, fall through to the
    // names, which are distinct within a grouping, so the order is strict.
    if (aNan != bNan) return bNan;
    if (!aNan && a.figures.amount != b.figures.amount) return a.figures.amount > b.figures.amount;
    return a.name < b.name;
}

// The ranked rows of one flow of a field, from the groups with entries in the period. The
// counterparty view (tagged given) keeps the top ten and sums the others into the rest row.
std::vector<GroupRow> rankedRows(const Grouping& grouping, Flow flow, double flowTotal,
                                 const std::vector<TaggedAmount>* tagged)
{
    std::vector<GroupRow> rows;
    // ids[i] is the group number of rows[i], so groups can still be found after sorting through
    // ids[order[i]].
    std::vector<std::uint32_t> ids;
    for (std::size_t id = 0; id < grouping.size(); ++id) {
        const Sums& current = grouping.sums(id, kCurrent, flow);
        if (current.count == 0) continue;
        GroupRow row;
        row.name = grouping.name(id);
        row.figures = figuresOf(current, grouping.sums(id, kPrevious, flow));
        row.share = shareOf(row.figures.amount, flowTotal);
        rows.push_back(std::move(row));
        ids.push_back(static_cast<std::uint32_t>(id));
    }
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return ranksBefore(rows[a], rows[b]); });
    std::vector<GroupRow> ranked;
    ranked.reserve(rows.size());
    for (const std::size_t i : order)
        ranked.push_back(std::move(rows[i]));
    if (!tagged || ranked.size() <= kTopCounterparties) return ranked;

    // Only the current amounts decide the top ten. A group with no current entries is never in the
    // top ten, so its previous-period amounts go to the rest row.
    std::vector<bool> top(grouping.size(), false);
    for (std::size_t i = 0; i < kTopCounterparties; ++i)
        top[ids[order[i]]] = true;
    std::array<Sums, 2> rest; // by period
    // The kept amounts are summed anew instead of subtracting the top ten from the total, which
    // keeps the rest row exact.
    for (const TaggedAmount& t : *tagged)
        if (t.flow == static_cast<std::uint8_t>(flow) && !top[t.group]) rest[t.period].add(t.amount);
    ranked.resize(kTopCounterparties);
    GroupRow row;
    row.name = restName();
    row.rest = true;
    row.figures = figuresOf(rest[kCurrent], rest[kPrevious]);
    row.share = shareOf(row.figures.amount, flowTotal);
    ranked.push_back(std::move(row));
    return ranked;
}

// One decimal and "%", with "." as the point whatever the process locale.
std::string percentText(double value)
{
    // Fixed notation of the largest double needs over 300 digits, so the buffer fits any value. If
    // to_chars still fails, the number part is left empty.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return std::string(text, result.ec == std::errc() ? result.ptr : text) + "%";
}

} // namespace

Flow flowOf(std::string_view type)
{
    // Any other type, including an empty one, counts as expense.
    return type == ledger::incomeType() ? Flow::Income : Flow::Expense;
}

std::string flowName(Flow flow)
{
    return flow == Flow::Income ? "收入" : "支出";
}

std::string fieldName(ReportField field)
{
    switch (field) {
    case ReportField::Category: return "事项分类";
    case ReportField::Counterparty: return "收支对象";
    case ReportField::Person: return "姓名";
    }
    return {};
}

const std::string& restName()
{
    // Converted once, on the first call, and kept for the rest of the program.
    static const std::string name = text::gbk("其他");
    return name;
}

Report runReport(store::RecordStore& store, data::DataFile file, const ReportRequest& request)
{
    Report report;
    report.request = request;
    report.span = reportSpan(request.period, request.today);
    report.trend.category = request.trendCategory;
    report.trend.months = report.span.trendMonths;
    for (const ReportField field : kReportFields)
        report.views[static_cast<std::size_t>(field)].field = field;

    const data::UseFile use(store, file);
    const auto fields = use ? ledger::EntryFields::of(*store.current()) : std::nullopt;
    // With no usable file the report keeps its request, span and empty views, and complete stays
    // false.
    if (!fields) return report;

    const ReportSpan& span = report.span;
    PeriodSums totals;
    std::array<Grouping, 3> groupings;
    std::vector<TaggedAmount> counterpartyAmounts;
    std::array<std::array<ExactSum, kTrendMonths>, 2> trend; // [flow][month]
    std::array<ExactSum, 2> trendTotals;
    const std::optional<std::string>& person = request.person;
    const std::optional<std::string>& trendCategory = request.trendCategory;

    // Only the date is read of an entry outside the three windows; the person next, when one is
    // asked for; the other fields only of the entries that count.
    report.complete = data::PatientStore(store).scan([&](const store::RecordView& r) {
        // The date is read first so that entries outside every window are skipped after reading
        // one field.
        const std::int64_t day = calendarDay(r.field(fields->date).toDouble());
        const bool inPeriods[2] = {span.current.contains(day), span.previous.contains(day)};
        const int month = span.trendMonthOf(day);
        if (!inPeriods[kCurrent] && !inPeriods[kPrevious] && month < 0) return true;
        const store::Value who = r.field(fields->person);
        // The person filter applies to the trend as well as to both periods.
        if (person && who.text() != *person) return true;
        const Flow flow = flowOf(r.field(fields->type).text());
        const double amount = r.field(fields->amount).toDouble();
        const store::Value category = r.field(fields->category);
        // The trend category filter affects only the trend; the period figures count every
        // category.
        if (month >= 0 && (!trendCategory || category.text() == *trendCategory)) {
            trend[static_cast<std::size_t>(flow)][static_cast<std::size_t>(month)].add(amount);
            trendTotals[static_cast<std::size_t>(flow)].add(amount);
        }
        if (!inPeriods[kCurrent] && !inPeriods[kPrevious]) return true;
        // A day inside both spans counts toward the current period.
        const std::size_t period = inPeriods[kCurrent] ? kCurrent : kPrevious;
        const store::Value counterparty = r.field(fields->counterparty);
        totals[period][static_cast<std::size_t>(flow)].add(amount);
        groupings[static_cast<std::size_t>(ReportField::Category)].add(category.text(), period, flow, amount);
        groupings[static_cast<std::size_t>(ReportField::Person)].add(who.text(), period, flow, amount);
        const std::uint32_t group = groupings[static_cast<std::size_t>(ReportField::Counterparty)].add(
            counterparty.text(), period, flow, amount);
        counterpartyAmounts.push_back(
            {group, static_cast<std::uint8_t>(period), static_cast<std::uint8_t>(flow), amount});
        return true;
    });

    for (const Flow flow : kFlows) {
        const auto f = static_cast<std::size_t>(flow);
        report.totals[f] = figuresOf(totals[kCurrent][f], totals[kPrevious][f]);
        for (const ReportField field : kReportFields) {
            const auto v = static_cast<std::size_t>(field);
            // Each share is measured against its flow's total in the current period.
            report.views[v].groups[f] =
                rankedRows(groupings[v], flow, report.totals[f].amount,
                           field == ReportField::Counterparty ? &counterpartyAmounts : nullptr);
        }
    }
    for (int m = 0; m < kTrendMonths; ++m) {
        const auto i = static_cast<std::size_t>(m);
        report.trend.income[i] = trend[0][i].value();
        report.trend.expense[i] = trend[1][i].value();
    }
    // The total is always divided by the full number of trend months, so months without entries
    // lower the average.
    report.trend.averageIncome = trendTotals[0].value() / kTrendMonths;
    report.trend.averageExpense = trendTotals[1].value() / kTrendMonths;
    return report;
}

std::string changeText(const std::optional<double>& change)
{
    if (!change) return "—";
    // Only positive values get a plus sign. to_chars writes the minus of negative values, and 0
    // shows as "0.0%".
    return (*change > 0 ? "+" : "") + percentText(*change);
}

std::string changeArrowText(const std::optional<double>& change)
{
    const std::string text = changeText(change);
    // Only a change that shows a figure other than 0 gets an arrow.
    if (!change || text.find_first_of("123456789") == std::string::npos) return text;
    return (*change > 0 ? "↑" : "↓") + text;
}

std::string shareText(const std::optional<double>& share)
{
    return share ? percentText(*share) : "—";
}

} // namespace lumo::stats
