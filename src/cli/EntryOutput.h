#pragma once

#include "data/Clock.h"
#include "ledger/StatusTotals.h"
#include "stats/PeriodView.h"
#include "stats/Query.h"

#include "app/EntryForm.h"
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "ledger/EntryList.h"
#include "ledger/EntryRow.h"
#include "ledger/ListState.h"
#include "store/RecordStore.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::cli {

// What add and modify say of a person the party file does not have, as the main window asks for one.
inline constexpr std::string_view kUnknownPerson = "请先设置当事人姓名! ";

// A day count from "YYYY-MM-DD", or nothing when the text is not a calendar day the store can hold.
std::optional<double> parseDay(const std::string& text);

// Whether the folder (a UTF-8 path) exists.
bool folderExists(const std::string& utf8Path);

// Checks the data folder, opens the entry file of the run directory and makes it current.
// Nothing when it is open; otherwise the problem, for the command's failure message.
std::optional<std::string> openEntryFile(store::RecordStore& store, const std::string& runDir);

// The list row of one entry, read from its record alone under one lock: the record with this
// record number (its row data in the view of all entries) or, with `byId`, this record id. Nothing
// when no live entry is there, or the file cannot be read (`*problem` then says why).
std::optional<ledger::EntryRow> readEntryRow(store::RecordStore& store, std::int32_t value, bool byId,
                                             std::string* problem);

// The options of add and modify that fill an entry form, each taking a value.
inline const std::vector<std::string_view> kEntryOptions = {
    "--date", "--person", "--type", "--amount", "--category", "--counterparty", "--note"};

// Writes the entry options given into the form (UTF-8 values stored as GBK); an option not given
// leaves its field as it is. Nothing when all were good; otherwise the problem, for a usage error.
std::optional<std::string> applyEntryOptions(const Arguments& arguments, app::EntryForm& form);

// A cell on a tab-separated line (the cell is GBK, the line UTF-8): backslash, tab and line breaks
// written as escapes, so that every row stays one line with seven cells.
std::string lineCell(std::string_view gbk);

// One row as a line: the seven cells, the check box (0 or 1) and the row data, tab-separated.
std::string rowLine(const ledger::EntryRow& row);

// What the main window shows after a view or a query: the rows in list order, the statistics
// panel's caption and totals, and the status bar texts.
struct Listing
{
    std::string_view viewName; // "month", "three-months", "all" or "query"
    std::string caption;       // UTF-8
    const ledger::EntryList& list;
    std::array<std::string, 3> totals; // income, expense, balance
    std::array<std::string, 5> status;
};

// The rows, an empty line, the caption and totals, an empty line and the status texts.
void printListingText(const Listing& listing);
// The same as one JSON object.
void printListingJson(const Listing& listing);
// A period view by its command-line name: "month", "three-months" or "all".
std::optional<stats::Period> periodNamed(std::string_view name);

// The view a command shows and the day it counts as today.
struct ViewOptions
{
    std::string name;
    stats::Period period = stats::Period::ThisMonth;
    std::unique_ptr<data::Clock> clock;
};
// Reads "--view" (default month) and "--today" (default the system clock); on a bad value gives
// the usage problem instead.
std::optional<std::string> readViewOptions(const Arguments& args, ViewOptions& out);

// The conditions of the query panel: "--from" and "--to" (YYYY-MM-DD, both needed) and the four
// selectors, each "全部" when left out. On a bad value gives the usage problem instead.
std::optional<std::string> readQueryConditions(const Arguments& args, stats::QueryConditions& out);

// What export and print write: the rows a period view or a query shows, in list order, with their
// totals, and the file named by the command's file option.
struct SelectedList
{
    std::string file;
    ledger::ListState state;
};

// The most rows a command's output holds, and what it says of a longer list.
struct RowLimit
{
    std::size_t rows = stats::kNoRowLimit;
    std::string refusal;
};

// Reads "--data DIR" (or takes the run folder lumo-cli would choose), the command's file option
// (for example "--xls") and the options that choose the list: "--view" and "--today" for a period
// view, or the query panel's conditions when "--from" or "--to" is given. Lists what they choose into `out`.
// Nothing when it did; otherwise the exit code the command ends with, the problem already reported. A list
// longer than `limit` is refused as soon as the scan finds one row too many, before the rest of the file is
// read.
std::optional<int> listSelection(const Command& self, const std::vector<std::string>& args,
                                 std::string_view fileOption, SelectedList& out, const RowLimit& limit = {});

// Prints what a view or query shows, as text or JSON, with the totals as the statistics panel
// writes them and the status texts of the whole entry file (no one is signed in here).
void printListing(std::string_view viewName, const ledger::ListState& state, bool json);

} // namespace lumo::cli
