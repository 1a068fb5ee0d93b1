#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "cli/JsonWriter.h"
#include "cli/ValueText.h"
#include "data/DataFiles.h"
#include "stats/YearlyStats.h"
#include "store/ErrorCode.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <array>
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace lumo::cli {
namespace {

using stats::Series;

constexpr std::array<Series, 3> kSeries = {Series::Income, Series::Expense, Series::Balance};

// A year as plain decimal digits; nothing for anything else or a number too large for a year.
std::optional<int> parseYear(const std::string& text)
{
    if (text.empty() || text.size() > 8) return std::nullopt;
    int year = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
    if (ec != std::errc() || end != text.data() + text.size() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    return year;
}

// Each series as its name and twelve values, tab-separated, then "axis", min, max, step and
// divisions.
void printText(const stats::YearlyTotals& totals, const stats::ValueAxis& axis)
{
    for (const Series s : kSeries) {
        std::cout << stats::seriesName(s);
        for (int m = 0; m < 12; ++m)
            std::cout << '\t' << doubleText(totals.value(s, m));
        std::cout << '\n';
    }
    std::cout << "axis\t" << doubleText(axis.min) << '\t' << doubleText(axis.max) << '\t'
              << doubleText(axis.step()) << '\t' << axis.divisions << '\n';
}

void printJson(int year, const stats::YearlyTotals& totals, const stats::ValueAxis& axis)
{
    JsonWriter json(std::cout);
    json.beginObject();
    json.integerMember("year", year);
    json.key("series");
    json.beginArray();
    for (const Series s : kSeries) {
        json.beginObject();
        json.textMember("name", stats::seriesName(s));
        json.key("values");
        json.beginArray();
        for (int m = 0; m < 12; ++m)
            json.real(totals.value(s, m));
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.key("axis");
    json.beginObject();
    json.realMember("min", axis.min);
    json.realMember("max", axis.max);
    json.realMember("step", axis.step());
    json.integerMember("divisions", axis.divisions);
    json.endObject();
    json.endObject();
    std::cout << '\n';
}

// The chart window's figures for one year: the monthly totals of the three series and the value
// axis that holds them.
int runStats(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data", "--year", "--person"}, {"--json"})) return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;
    const std::optional<std::string> yearText = a.value("--year");
    if (!yearText) return usageError(self, "--year Y is missing");
    const std::optional<int> year = parseYear(*yearText);
    if (!year) return usageError(self, "--year needs a year in decimal digits, not \"" + *yearText + "\"");
    std::optional<std::string> person;
    if (const std::optional<std::string> name = a.value("--person")) {
        person = text::utf8ToGbk(*name);
        if (!person) return usageError(self, "--person is not valid UTF-8");
    }

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);
    const stats::YearlyTotals totals = stats::yearlyTotals(store, data::DataFile::Entry, *year, person);
    if (store.lastError() != 0)
        return failure(self, data::dataFilePath(*dir, data::DataFile::Entry) + ": " +
                                 std::string(store::errorMessage(store.lastError())));
    const stats::ValueAxis axis = stats::valueAxisFor(totals);
    if (a.has("--json"))
        printJson(*year, totals, axis);
    else
        printText(totals, axis);
    return kExitOk;
}

} // namespace

const Command& statsCommand()
{
    static const Command command{
        "stats", "[--data DIR] --year Y [--person P] [--json]",
        "print the monthly income, expense and balance of a year (of everyone or of one "
        "person) and the value axis",
        &runStats};
    return command;
}

} // namespace lumo::cli
