// Timings of the entry list model on realistic rows.
//
//   fill/N          N rows added one after another (as a period view adds them) into an empty list
//   addRow/N        one row added to a list of N rows: a full sort by date
//   headerSort/C    a header click on column C of a list of 100,000 rows (0 date, 1 person,
//                   3 amount), alternating the direction
//
// Rows are dated over 2018 to 2024, about 40 a day, mostly in date order with one in ten entered a
// few days late, so most dates are shared by many rows, as in a real entry file.

#include "ledger/AmountText.h"
#include "ledger/EntryList.h"
#include "store/OleDate.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using lumo::ledger::EntryList;
using lumo::ledger::EntryRow;

std::vector<EntryRow> makeRows(std::size_t count)
{
    const std::vector<std::string> people = {"\xD5\xC5\xC8\xFD", "\xC0\xEE\xCB\xC4", "\xCD\xF5\xCE\xE5",
                                             "\xD5\xD4\xC1\xF9"};
    const std::vector<std::string> categories = {"\xB2\xCD\xD2\xFB", "\xBD\xBB\xCD\xA8", "\xB9\xA4\xD7\xCA",
                                                 "\xB7\xBF\xD7\xE2", "\xD2\xBD\xC1\xC6"};
    const std::string income = "\xCA\xD5\xC8\xEB";
    const std::string expense = "\xD6\xA7\xB3\xF6";
    const double firstDay = lumo::store::ole::fromCivil(2018, 1, 1);
    const double days = lumo::store::ole::fromCivil(2025, 1, 1) - firstDay;

    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> late(1, 5);
    std::uniform_int_distribution<int> cents(100, 200000);
    std::vector<EntryRow> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        double day = firstDay + static_cast<double>(static_cast<long long>(days * static_cast<double>(i) /
                                                                           static_cast<double>(count)));
        if (rng() % 10 == 0) day -= late(rng);
        const bool isIncome = rng() % 8 == 0;
        EntryRow row;
        row.cells = {lumo::ledger::entryDateText(day),      people[rng() % people.size()],
                     isIncome ? income : expense,           lumo::ledger::entryAmountText(cents(rng) / 100.0),
                     categories[rng() % categories.size()], "",
                     rng() % 3 == 0 ? "" : "note"};
        row.rowData = static_cast<std::int32_t>(i + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

void fill(benchmark::State& state)
{
    const std::vector<EntryRow> rows = makeRows(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<EntryRow> copy = rows;
        EntryList list;
        state.ResumeTiming();
        list.fill(std::move(copy));
        benchmark::DoNotOptimize(list.rows().data());
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(fill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void addRow(benchmark::State& state)
{
    const std::vector<EntryRow> rows = makeRows(static_cast<std::size_t>(state.range(0)) + 1);
    EntryList list;
    list.fill(std::vector<EntryRow>(rows.begin(), rows.end() - 1));
    const std::size_t last = rows.size() - 1;
    for (auto _ : state) {
        list.addRow(rows.back());
        state.PauseTiming();
        // Take the added row out again so that every add meets the same list.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list.row(i).rowData == static_cast<std::int32_t>(last + 1)) {
                list.setChecked(i, true);
                break;
            }
        }
        list.removeCheckedRows();
        state.ResumeTiming();
    }
}
BENCHMARK(addRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void headerSort(benchmark::State& state)
{
    EntryList list;
    list.fill(makeRows(100000));
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        list.headerClicked(column);
        benchmark::DoNotOptimize(list.rows().data());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(headerSort)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
