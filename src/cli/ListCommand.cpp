/*
 * Checks the list options, then opens the entry file and makes sure it has the fields of an entry
 * file. It then runs the period view into a ListState the way the main window fills it, sorts it
 * when asked and prints the listing as text or JSON. parseColumn turns the --sort value into the
 * column index the list sorts by.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "data/DataFiles.h"
#include "ledger/AmountText.h"
#include "ledger/ListState.h"
#include "ledger/StatusTotals.h"
#include "stats/PeriodView.h"
#include "store/ErrorCode.h"
#include "text/GbkText.h"

#include <array>
#include <optional>
#include <string>

namespace lumo::cli {
namespace {

// A column by number (0 to 6) or by heading; blanks around a heading are ignored.
std::optional<int> parseColumn(std::string_view text)
{
    // A lone digit is taken before trimming, so "3" is column 3 while " 3 " is only compared with
    // the headings.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '6') return text[0] - '0';
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    for (std::size_t i = 0; i < ledger::kColumnTitles.size(); ++i)
        if (text::trimBlanks(ledger::kColumnTitles[i]) == text) return static_cast<int>(i);
    return std::nullopt;
}

// Shows the main window's entry list for a period: the entry file read through the same view, list
// and totals the window uses, so the rows come in the order the window shows them.
int runList(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--data", "--view", "--today", "--sort"}, {"--asc", "--desc", "--json"}))
        return usageError(self, a.error());
    if (!a.positionals().empty()) return usageError(self, "unexpected argument " + a.positionals()[0]);
    const std::optional<std::string> dir = runFolder(self, a);
    if (!dir) return kExitFailure;

    ViewOptions view;
    if (const auto problem = readViewOptions(a, view)) return usageError(self, *problem);

    std::optional<int> column;
    if (const auto sortText = a.value("--sort")) {
        column = parseColumn(*sortText);
        if (!column) return usageError(self, "unknown column \"" + *sortText + "\" (0 to 6 or a heading)");
    }
    if (a.has("--asc") && a.has("--desc")) return usageError(self, "--asc and --desc exclude each other");
    if (!column && (a.has("--asc") || a.has("--desc")))
        return usageError(self, "--asc and --desc need --sort");

    store::RecordStore store;
    const std::string path = data::dataFilePath(*dir, data::DataFile::Entry);
    const auto storeFailure = [&] {
        return failure(self, path + ": " + std::string(store::errorMessage(store.lastError())));
    };
    if (!data::openDataFile(store, *dir, data::DataFile::Entry)) return storeFailure();
    // A file that opens but has some other layout is refused before the view reads it.
    if (!ledger::EntryFields::of(*store.current()))
        return failure(self, path + ": the file lacks the fields of an entry file");

    stats::ViewResult result = stats::runView(store, data::DataFile::Entry, view.period, view.clock->now());
    // runView reports a read failure only through the store's last error, so it is checked
    // afterwards.
    if (store.lastError() != 0) return storeFailure();
    ledger::ListState state;
    state.showView(std::move(result.rows), stats::periodCaption(view.period));
    state.setStatus(result.status);
    // The second argument is true only with --asc; --desc and a --sort without an order both pass
    // false.
    if (column) state.list().sort(*column, a.has("--asc"));

    // view.name labels the listing; --json chooses JSON over text.
    printListing(view.name, state, a.has("--json"));
    return kExitOk;
}

} // namespace

const Command& listCommand()
{
    static const Command command{
        "list", "[--data DIR] [--view V] [--today DATE] [--sort C [--asc|--desc]] [--json]",
        "print the entry list of a period with its totals and the status bar texts", &runList};
    return command;
}

} // namespace lumo::cli
