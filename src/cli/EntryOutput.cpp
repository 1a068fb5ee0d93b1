/*
 * Helpers shared by the entry commands: parsing dates and options into entry forms and query
 * conditions, opening the entry file, reading one entry's row, and printing a list as
 * tab-separated text or JSON. listSelection ties several of them together. It parses the
 * arguments, resolves the run folder, chooses a period view or a query, opens the entry file, runs
 * the view or query under a row limit and loads the rows into the caller's ListState. Problems
 * come back as message text or as exit codes, so each calling command decides how the run ends.
 */
#include "cli/EntryOutput.h"

#include "cli/JsonWriter.h"
#include "data/DataFiles.h"
#include "data/Patience.h"
#include "ledger/AmountText.h"
#include "ledger/EntryRecord.h"
#include "store/ErrorCode.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace lumo::cli {
namespace {

// The captions of the statistics panel's three totals.
constexpr std::array<std::string_view, 3> kTotalCaptions = {"收 入:", "支 出:", "剩 余:"};

} // namespace

// Requires exactly ten characters, dashes at positions 4 and 7 and digits everywhere else, so stoi
// cannot throw. The month and day range check drops values such as month 13 or day 0 before any
// conversion. The result must also lie within the store's day range.
std::optional<double> parseDay(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const double days = store::ole::fromCivil(year, month, day);
    if (days < store::ole::kMinDay || days > store::ole::kMaxDay) return std::nullopt;
    // A day past the month's end (30 February) comes back as another day.
    const store::ole::CivilDateTime back = store::ole::dateOf(days);
    if (back.year != year || back.month != month || back.day != day) return std::nullopt;
    return days;
}

// Passing the bytes as a u8string makes the path be read as UTF-8. With the error_code overload, a
// missing or unreadable path returns false instead of throwing.
bool folderExists(const std::string& utf8Path)
{
    std::error_code ec;
    return std::filesystem::is_directory(
        std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end())), ec);
}

std::optional<std::string> openEntryFile(store::RecordStore& store, const std::string& runDir)
{
    // The store would only say that the file is missing; name the real problem first.
    if (!folderExists(data::dataFolder(runDir)))
        return "no data folder: " + data::dataFolder(runDir) + " (see lumo-cli init)";
    // Computed only for the error messages below.
    const std::string path = data::dataFilePath(runDir, data::DataFile::Entry);
    if (!data::openDataFile(store, runDir, data::DataFile::Entry))
        return path + ": " + std::string(store::errorMessage(store.lastError()));
    // A file that opens but lacks the entry fields is refused, so callers can rely on
    // EntryFields::of succeeding afterwards.
    if (!ledger::EntryFields::of(*store.current()))
        return path + ": the file lacks the fields of an entry file";
    return std::nullopt;
}

// Stops at the first problem. A bad date returns before anything is written. A bad type returns
// after the date is already stored but before any text field. A text that fails UTF-8 to GBK
// conversion leaves the options earlier in the table already written.
std::optional<std::string> applyEntryOptions(const Arguments& a, app::EntryForm& form)
{
    if (const auto date = a.value("--date")) {
        const std::optional<double> day = parseDay(*date);
        if (!day) return "--date needs a real date as YYYY-MM-DD, not \"" + *date + "\"";
        form.date = *day;
    }
    // The two types the windows offer.
    if (const auto type = a.value("--type"); type && *type != "支出" && *type != "收入")
        return "--type takes 支出 or 收入, not \"" + *type + "\"";
    // Pairs each option with the form field it fills. --type is listed again here because the
    // check above only validated it.
    const std::array<std::pair<std::string_view, std::string*>, 6> texts = {
        {{"--person", &form.person},
         {"--type", &form.type},
         {"--amount", &form.amountText},
         {"--category", &form.category},
         {"--counterparty", &form.counterparty},
         {"--note", &form.note}}};
    for (const auto& [option, field] : texts) {
        const std::optional<std::string> value = a.value(option);
        if (!value) continue;
        const std::optional<std::string> gbk = text::utf8ToGbk(*value);
        if (!gbk) return std::string(option) + " is not valid UTF-8 text the entry file can hold";
        *field = *gbk;
    }
    return std::nullopt;
}

// Converts to UTF-8 and returns that unchanged when none of the four characters occur; otherwise
// it builds an escaped copy. Backslash is doubled so that escapes read back unambiguously. For
// example, a note of a, tab, b becomes a, backslash, t, b.
std::string lineCell(std::string_view gbk)
{
    std::string utf8 = text::gbkToUtf8(gbk);
    if (utf8.find_first_of("\\\t\n\r") == std::string::npos) return utf8;
    std::string out;
    out.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Without byId, value is a 1-based record number. The count is read first (an error there goes
// into problem), the number must lie within 1 to count, goTo must succeed, and the id is then
// taken from that record. Either way, an id of zero or less gives nothing. problem is written
// without a null check, so it must point to a string whenever an error can arise.
std::optional<ledger::EntryRow> readEntryRow(store::RecordStore& store, std::int32_t value, bool byId,
                                             std::string* problem)
{
    // Nothing, with problem untouched, when no file is current or it lacks the entry fields.
    const auto fields = store.current() ? ledger::EntryFields::of(*store.current()) : std::nullopt;
    if (!fields) return std::nullopt;
    data::PatientStore patient(store);
    std::int32_t id = value;
    if (!byId) {
        const std::int32_t count = patient.recordCount();
        if (store.lastError() != 0) {
            *problem = store::errorMessage(store.lastError());
            return std::nullopt;
        }
        if (value < 1 || value > count || !patient.goTo(value)) return std::nullopt;
        id = patient.recordId();
    }
    // A record marked deleted carries a negative id and is no entry.
    if (id <= 0) return std::nullopt;
    std::optional<ledger::EntryRow> row;
    patient.readRecordWithId(id, [&](const store::RecordView& r) {
        // The row data is the record's 1-based position in the file.
        row = ledger::entryRow(r, *fields, static_cast<std::int32_t>(r.index() + 1));
        return true;
    });
    // A NoCurrentRecord error leaves problem untouched, so that case reads as no entry rather than
    // a read failure.
    if (!row && store.lastError() != 0 && store.lastError() != store::err::NoCurrentRecord)
        *problem = store::errorMessage(store.lastError());
    return row;
}

// Every cell is followed by a tab, then come the check box and the row data. With n cells that
// gives n plus 2 columns and no trailing tab.
std::string rowLine(const ledger::EntryRow& row)
{
    std::string line;
    for (const std::string_view cell : row.cells.texts())
        line += lineCell(cell) + '\t';
    return line + (row.checked ? "1" : "0") + '\t' + std::to_string(row.rowData);
}

// Pairs kTotalCaptions with the totals by index; both hold three entries.
void printListingText(const Listing& l)
{
    for (const ledger::EntryRow& row : l.list.rows())
        std::cout << rowLine(row) << '\n';
    std::cout << '\n' << l.caption << '\n';
    for (std::size_t i = 0; i < kTotalCaptions.size(); ++i)
        std::cout << kTotalCaptions[i] << '\t' << l.totals[i] << '\n';
    std::cout << '\n';
    for (const std::string& text : l.status)
        std::cout << text << '\n';
}

// Cells are converted from GBK to UTF-8 for JSON. The totals go under income, expense and balance
// in the same index order as the text form. Caption and status texts are written as they are.
void printListingJson(const Listing& l)
{
    JsonWriter json(std::cout);
    json.beginObject();
    json.textMember("view", l.viewName);
    json.textMember("caption", l.caption);
    json.key("rows");
    json.beginArray();
    for (const ledger::EntryRow& row : l.list.rows()) {
        json.beginObject();
        json.key("cells");
        json.beginArray();
        for (const std::string_view cell : row.cells.texts())
            json.text(text::gbkToUtf8(cell));
        json.endArray();
        json.booleanMember("checked", row.checked);
        json.integerMember("rowData", row.rowData);
        json.integerMember("recordId", row.recordId);
        json.endObject();
    }
    json.endArray();
    json.key("totals");
    json.beginObject();
    const std::array<std::string_view, 3> keys = {"income", "expense", "balance"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        json.textMember(keys[i], l.totals[i]);
    }
    json.endObject();
    json.key("status");
    json.beginArray();
    for (const std::string& text : l.status)
        json.text(text);
    json.endArray();
    json.endObject();
    std::cout << '\n';
}

// The Listing refers to the state's list rather than holding its own, so it must not outlive
// state; here it is used only inside this call.
void printListing(std::string_view viewName, const ledger::ListState& state, bool json)
{
    const Listing listing{viewName, state.panel().caption, state.list(), state.panelTexts(),
                          state.status().texts({})};
    if (json)
        printListingJson(listing);
    else
        printListingText(listing);
}

std::optional<stats::Period> periodNamed(std::string_view name)
{
    if (name == "month") return stats::Period::ThisMonth;
    if (name == "three-months") return stats::Period::LastThreeMonths;
    if (name == "all") return stats::Period::All;
    return std::nullopt;
}

// The name is stored before it is checked, so on an unknown view out.name holds the bad name. The
// system clock is installed first and replaced only when --today parses, so a bad --today leaves
// the system clock in place.
std::optional<std::string> readViewOptions(const Arguments& args, ViewOptions& out)
{
    out.name = args.value("--view").value_or("month");
    const std::optional<stats::Period> period = periodNamed(out.name);
    if (!period) return "unknown view \"" + out.name + "\" (month, three-months or all)";
    out.period = *period;
    out.clock = std::make_unique<data::SystemClock>();
    if (const auto todayText = args.value("--today")) {
        const std::optional<double> day = parseDay(*todayText);
        if (!day) return "--today needs a real date as YYYY-MM-DD, not \"" + *todayText + "\"";
        out.clock = std::make_unique<data::FixedClock>(*day);
    }
    return std::nullopt;
}

// --from is read and parsed before --to, so a missing --from is reported first. A given selector
// is stored as GBK. A failed conversion leaves that optional empty and returns the problem.
std::optional<std::string> readQueryConditions(const Arguments& args, stats::QueryConditions& out)
{
    for (const auto& [option, day] :
         std::array<std::pair<std::string_view, double*>, 2>{{{"--from", &out.from}, {"--to", &out.to}}}) {
        const std::optional<std::string> text = args.value(option);
        if (!text) return std::string(option) + " is missing";
        const std::optional<double> parsed = parseDay(*text);
        if (!parsed) return std::string(option) + " needs a real date as YYYY-MM-DD, not \"" + *text + "\"";
        *day = *parsed;
    }
    // A selector left out stays on "全部"; a given one asks for its text exactly.
    for (const auto& [option, condition] :
         std::array<std::pair<std::string_view, std::optional<std::string>*>, 4>{
             {{"--person", &out.person},
              {"--type", &out.type},
              {"--category", &out.category},
              {"--counterparty", &out.counterparty}}}) {
        const std::optional<std::string> text = args.value(option);
        if (!text) continue;
        *condition = text::utf8ToGbk(*text);
        if (!*condition) return std::string(option) + " is not valid UTF-8";
    }
    return std::nullopt;
}

namespace {

// The options that choose what the list shows.
const std::vector<std::string_view> kSelectionOptions = {
    "--view", "--today", "--from", "--to", "--person", "--type", "--category", "--counterparty"};

// query is set only when --from or --to was given; otherwise the period in view chooses the list.
struct Selection
{
    ViewOptions view;
    std::optional<stats::QueryConditions> query;
};

// The view options are always read, so --today is checked even for a query, and a query still gets
// the default month view with its clock. Selectors without dates are refused, and so is --view
// together with a date. readQueryConditions then demands both --from and --to.
std::optional<std::string> readSelection(const Arguments& args, Selection& out)
{
    if (const auto problem = readViewOptions(args, out.view)) return problem;
    const bool querying = args.value("--from") || args.value("--to");
    if (!querying) {
        for (std::string_view option : {"--person", "--type", "--category", "--counterparty"})
            if (args.value(option)) return std::string(option) + " needs --from and --to";
        return std::nullopt;
    }
    if (args.value("--view")) return "--view and --from/--to choose different lists: give one of them";
    out.query.emplace();
    return readQueryConditions(args, *out.query);
}

} // namespace

// Usage problems, the run folder, the file option and the selection are all checked before the
// entry file is touched. The store's lastError is checked before overLimit, so a read failure wins
// over the row limit. On success the rows are shown with the query caption or the period's
// caption.
std::optional<int> listSelection(const Command& self, const std::vector<std::string>& args,
                                 std::string_view fileOption, SelectedList& out, const RowLimit& limit)
{
    Arguments a;
    // Every option accepted here takes a value; no flags are accepted.
    std::vector<std::string_view> options = {"--data", fileOption};
    options.insert(options.end(), kSelectionOptions.begin(), kSelectionOptions.end());
    if (!a.parse(args, options, {})) return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = runFolder(self, a);
    // runFolder has already reported its problem.
    if (!dir) return kExitFailure;
    const std::optional<std::string> file = a.value(fileOption);
    // An empty value counts as missing.
    if (!file || file->empty()) return usageError(self, std::string(fileOption) + " FILE is missing");
    out.file = *file;
    Selection selection;
    if (const auto problem = readSelection(a, selection)) return usageError(self, *problem);

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);
    stats::ViewResult result;
    if (selection.query) {
        if (const auto refusal = stats::checkQueryDates(*selection.query))
            return failure(self, refusal->title + " " + refusal->text);
        result = stats::runQuery(store, data::DataFile::Entry, *selection.query, limit.rows);
    } else {
        // The clock's now() is the day the period is counted from.
        result = stats::runView(store, data::DataFile::Entry, selection.view.period,
                                selection.view.clock->now(), limit.rows);
    }
    if (store.lastError() != 0) return failure(self, std::string(store::errorMessage(store.lastError())));
    if (result.overLimit) return failure(self, limit.refusal);
    out.state.showView(std::move(result.rows),
                       selection.query ? stats::queryCaption() : stats::periodCaption(selection.view.period));
    return std::nullopt;
}

} // namespace lumo::cli
