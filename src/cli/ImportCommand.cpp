/*
 * The import command reads a payment app's bill file, detects its layout, opens the entry file and
 * checks that the given person is one of the known names. It then plans each bill row as new,
 * duplicate or skipped, against the entries already in the file and the import rules. The new rows
 * are added in one change, or only tallied with --dry-run. The plan is printed after the work, as
 * a tab-separated preview or as JSON. Lines in notKept go to standard error and make the exit code
 * kExitNotKept.
 */
#include "app/BillImport.h"
#include "app/ImportRules.h"
#include "app/People.h"
#include "bills/BillFile.h"
#include "bills/BillPreset.h"
#include "cli/Arguments.h"
#include "cli/CliPrompter.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "cli/JsonWriter.h"
#include "ledger/AmountText.h"
#include "text/GbkCodec.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace lumo::cli {
namespace {

// An out-of-range verdict gives an empty text.
std::string_view verdictText(bills::Verdict verdict)
{
    switch (verdict) {
    case bills::Verdict::New: return "新增";
    case bills::Verdict::Duplicate: return "重复";
    case bills::Verdict::Skipped: return "跳过";
    }
    return "";
}

// What a row becomes, as the preview lists it: the reason of a skipped row in place of its note.
void printText(std::string_view preset, const std::vector<bills::PlannedRow>& plan,
               const std::string& summary)
{
    // The preset line appears only when a layout preset was named.
    if (!preset.empty()) std::cout << "账单格式\t" << preset << '\n';
    std::cout << "行\t结果\t日期\t类别\t金额\t事项分类\t收支对象\t备注\n";
    for (const bills::PlannedRow& row : plan) {
        const bills::BillEntry& e = row.entry;
        const bool skipped = row.verdict == bills::Verdict::Skipped;
        // A skipped row with a zero date shows an empty date, and its note column shows the skip
        // reason instead.
        std::cout << e.line << '\t' << verdictText(row.verdict) << '\t'
                  << (skipped && e.date == 0 ? std::string() : ledger::entryDateText(e.date)) << '\t'
                  << (e.income ? "收入" : "支出") << '\t' << ledger::entryAmountText(e.amount) << '\t'
                  << row.category << '\t' << e.counterparty << '\t' << (skipped ? e.skipped : row.note)
                  << '\n';
    }
    std::cout << summary << '\n';
}

// Unlike the text preview, a zero date is empty for any verdict, and note and reason are separate
// members.
void printJson(std::string_view preset, const std::vector<bills::PlannedRow>& plan,
               const app::BillImport::Outcome& outcome, bool dryRun)
{
    JsonWriter json(std::cout);
    json.beginObject();
    json.textMember("preset", preset);
    json.booleanMember("dryRun", dryRun);
    json.key("rows");
    json.beginArray();
    for (const bills::PlannedRow& row : plan) {
        const bills::BillEntry& e = row.entry;
        json.beginObject();
        json.integerMember("line", static_cast<std::int64_t>(e.line));
        json.textMember("verdict", verdictText(row.verdict));
        json.textMember("date", e.date == 0 ? std::string() : ledger::entryDateText(e.date));
        json.textMember("type", e.income ? "收入" : "支出");
        json.realMember("amount", e.amount);
        json.textMember("category", row.category);
        json.textMember("counterparty", e.counterparty);
        json.textMember("note", row.note);
        json.textMember("reason", e.skipped);
        json.endObject();
    }
    json.endArray();
    json.integerMember("added", static_cast<std::int64_t>(outcome.added));
    json.integerMember("skipped", static_cast<std::int64_t>(outcome.skipped));
    json.integerMember("duplicates", static_cast<std::int64_t>(outcome.duplicates));
    json.endObject();
    std::cout << '\n';
}

// Reads a payment app's bill, finds its duplicates in the entry file and adds the new rows as
// entries of one person, in one change; with --dry-run only the preview is printed.
int runImport(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    // --data and --person take values; --dry-run and --json are flags.
    if (!a.parse(args, {"--data", "--person"}, {"--dry-run", "--json"})) return usageError(self, a.error());
    if (a.positionals().size() != 1) return usageError(self, "give one bill FILE");
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;
    const std::optional<std::string> person = a.value("--person");
    if (!person) return usageError(self, "--person P is missing");
    // The person is converted to GBK because the people list it is compared with holds GBK names.
    const std::optional<std::string> personGbk = text::utf8ToGbk(*person);
    if (!personGbk) return usageError(self, "--person is not valid UTF-8");

    std::string error;
    const std::optional<bills::BillTable> table = bills::readBillFile(a.positionals()[0], &error);
    if (!table) return failure(self, error);
    std::string_view preset;
    const std::optional<bills::BillLayout> layout = bills::detectLayout(*table, &preset);
    if (!layout) return failure(self, bills::kNoHeaderText);

    store::RecordStore store;
    if (const auto problem = openEntryFile(store, *dir)) return failure(self, *problem);
    // The prompter's first stream is an ostringstream that is never printed here; its second is
    // standard error.
    std::ostringstream notices;
    CliPrompter prompter(notices, std::cerr);
    const std::vector<std::string> people = app::People(store, *dir, prompter).namesOnce();
    if (std::find(people.begin(), people.end(), *personGbk) == people.end())
        return failure(self, kUnknownPerson);

    app::BillImport import(store, *dir);
    // The entries already in the file, used to mark duplicates. A failure reports the store's
    // error with the entry file's path.
    const std::optional<bills::KnownEntries> known = import.knownEntries();
    if (!known)
        return failure(self, data::dataFilePath(*dir, data::DataFile::Entry) + ": " +
                                 std::string(store::errorMessage(store.lastError())));
    const std::vector<bills::PlannedRow> plan = bills::planImport(
        import.fitted(bills::billEntries(*table, *layout)), *known, app::loadImportRules(*dir));

    const bool dryRun = a.has("--dry-run");
    // Marks which planned rows are to be added.
    const std::vector<bool> take = app::BillImport::newRows(plan);
    // A dry run tells what the import would do, without doing it.
    const app::BillImport::Outcome outcome =
        dryRun ? app::BillImport::tally(plan, take) : import.run(plan, take, *personGbk);
    // A dry run never fails here; only a real run whose outcome was not written does.
    if (!outcome.written && !dryRun) return failure(self, outcome.error);
    if (a.has("--json"))
        printJson(preset, plan, outcome, dryRun);
    else
        printText(preset, plan, app::BillImport::summary(outcome, !dryRun));
    for (const std::string& line : outcome.notKept)
        std::cerr << line << '\n';
    // The preview is printed first either way; kExitNotKept then signals that some rows were not
    // kept.
    return outcome.notKept.empty() ? kExitOk : kExitNotKept;
}

} // namespace

const Command& importCommand()
{
    static const Command command{"import", "[--data DIR] FILE --person P [--dry-run] [--json]",
                                 "import a payment app's bill (CSV or .xlsx); duplicates are left out",
                                 &runImport};
    return command;
}

} // namespace lumo::cli
