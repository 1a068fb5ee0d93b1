// The list state kept change by change: its figures against a new scan of the file, and the
// exact sums underneath.

#include "ledger/ListState.h"

#include "common/EntryFile.h"
#include "ledger/AmountText.h"
#include "ledger/EntryRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace lumo;

namespace {

// Every entry of the file as list rows, as a view of all entries reads them.
std::vector<ledger::EntryRow> allRows(store::RecordStore& store)
{
    std::vector<ledger::EntryRow> rows;
    const auto fields = ledger::EntryFields::of(*store.current());
    store.scan([&](const store::RecordView& r) {
        rows.push_back(ledger::entryRow(r, *fields, static_cast<std::int32_t>(r.index() + 1)));
        return true;
    });
    return rows;
}

ledger::EntryRow rowOfRecord(store::RecordStore& store, std::int32_t number)
{
    return allRows(store).at(static_cast<std::size_t>(number - 1));
}

} // namespace

TEST(ExactSum, TheSumDoesNotDependOnTheOrderAndRemovingUndoesAdding)
{
    const std::vector<double> values = {0.1, 1e16, 0.2, -1e16, 12345678901.125, 0.3, -0.1, 1e-300};
    ledger::ExactSum forward, backward;
    for (double v : values)
        forward.add(v);
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        backward.add(*it);
    EXPECT_EQ(forward.value(), backward.value());
    EXPECT_EQ(forward.value(), 12345678901.125 + 0.5); // 0.1 + 0.2 + 0.3 - 0.1, exactly rounded once

    ledger::ExactSum sum;
    sum.add(0.1);
    sum.add(0.2);
    sum.remove(0.1);
    EXPECT_EQ(sum.value(), 0.2); // a plain double gives 0.20000000000000004

    // What only a damaged file can hold is counted apart and can be taken out again.
    ledger::ExactSum odd;
    odd.add(1.5);
    odd.add(INFINITY);
    EXPECT_EQ(odd.value(), INFINITY);
    odd.add(std::nan(""));
    EXPECT_TRUE(std::isnan(odd.value()));
    odd.remove(std::nan(""));
    odd.remove(INFINITY);
    odd.add(1e308);
    odd.add(1e308);
    odd.remove(1e308);
    odd.remove(1e308);
    EXPECT_EQ(odd.value(), 1.5);
}

TEST(ListState, FiguresKeptChangeByChangeEqualANewScan)
{
    // Random adds, modifies and deletes on a real entry file; after each, the status totals kept by
    // the state must be those of a full scan, and the panel those of the rows listed.
    for (unsigned seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const double amounts[] = {0.1, 0.2, 0.3, 12345678901.125, 1e15 + 0.25, 7.005, 2.675, 1e-3};
        const char* types[] = {"收入", "支出"};

        test::EntryFile file;
        for (int i = 0; i < 5; ++i)
            file.add(2014, 1 + i, 1, types[pick(2)], amounts[pick(8)]);
        ledger::ListState state;
        state.showView(allRows(file.store), "全部记录统计");
        state.setStatus(ledger::StatusTotals::of(file.store, data::DataFile::Entry));

        for (int step = 0; step < 40; ++step) {
            const int what = pick(3);
            if (what == 0 || state.list().empty()) {
                file.add(2015, 1 + pick(12), 1 + pick(28), types[pick(2)], amounts[pick(8)]);
                state.entryAdded(rowOfRecord(file.store, file.store.recordCount()));
            } else if (what == 1) {
                const auto index = static_cast<std::size_t>(pick(static_cast<int>(state.list().size())));
                const std::int32_t number = state.list().row(index).rowData;
                ASSERT_TRUE(file.store.goTo(number));
                ASSERT_TRUE(file.store.modifyRecord({store::Value(), store::Value(),
                                                     text::gbk(types[pick(2)]), amounts[pick(8)],
                                                     store::Value(), store::Value(), store::Value()}));
                state.list().select(index);
                state.entryModified(index, rowOfRecord(file.store, number));
            } else {
                const auto index = static_cast<std::size_t>(pick(static_cast<int>(state.list().size())));
                ASSERT_TRUE(file.store.goTo(state.list().row(index).rowData));
                ASSERT_TRUE(file.store.deleteRecord());
                ASSERT_TRUE(file.store.purgeDeleted());
                state.list().setChecked(index, true);
                const std::vector<std::int32_t> removed = state.removeTicked(true);
                state.list().renumberAfterPurge(removed);
            }
            const ledger::StatusTotals scanned = ledger::StatusTotals::of(file.store, data::DataFile::Entry);
            ASSERT_EQ(state.status(), scanned) << "step " << step;
            EXPECT_EQ(state.status().texts("a"), scanned.texts("a"));
            if (what != 2) {
                EXPECT_EQ(state.panel().totals, ledger::totalsOf(state.list().rows())) << "step " << step;
            }
        }
    }
}

TEST(ListState, ThePanelKeepsItsFiguresOnClearAndDeleteAndFollowsAddsAndModifies)
{
    auto row = [](const char* date, const char* type, double amount, std::int32_t number) {
        ledger::EntryRow r;
        r.cells = {date, "p", text::gbk(type), ledger::entryAmountText(amount), "c", "", "n"};
        r.amount = amount;
        r.rowData = number;
        return r;
    };
    ledger::ListState state;
    state.showView({row("2014-1-1", "收入", 100, 1), row("2014-1-2", "支出", 30, 2)}, "当月统计");
    EXPECT_EQ(state.panel().caption, "当月统计");
    EXPECT_EQ(state.panelTexts(), (std::array<std::string, 3>{"100", "30", "70"}));

    // Deleting (the expense, listed first) leaves the panel as it was; the next add shows the rows
    // then listed.
    state.list().setChecked(0, true);
    state.removeTicked(true);
    EXPECT_EQ(state.panelTexts(), (std::array<std::string, 3>{"100", "30", "70"}));
    state.entryAdded(row("2014-1-3", "收入", 12345678901.125, 3));
    const std::array<std::string, 3> afterAdd = {"12,345,679,001.12", "0", "12,345,679,001.12"};
    EXPECT_EQ(state.panelTexts(), afterAdd);

    // Clearing the list leaves the panel too; an add then counts only what is listed.
    state.clear();
    EXPECT_EQ(state.panelTexts(), afterAdd);
    state.entryAdded(row("2014-1-4", "支出", 5, 4));
    EXPECT_EQ(state.panelTexts(), (std::array<std::string, 3>{"0", "5", "-5"}));
    state.entryModified(0, row("2014-1-4", "收入", 7.5, 4));
    EXPECT_EQ(state.panelTexts(), (std::array<std::string, 3>{"7.5", "0", "7.5"}));
    EXPECT_EQ(state.panel().caption, "当月统计");
}
