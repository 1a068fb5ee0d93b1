/*
 * Tests the entry list's ordering, selection, ticks and change reports against an oracle list that
 * places rows one add at a time. RowMaker builds seeded random rows full of ties, and sampleLists
 * gathers many such lists plus lists with single, rising and falling dates. Each test drives
 * EntryList and the oracle with the same operations, then compares row data, whole rows and the
 * selection. MirrorView rebuilds rows only from the list's reports, so a missing or misplaced
 * report shows up as a difference.
 */
#include "ledger/EntryList.h"
#include "ledger/EntryOrder.h"

#include "ledger/EntryOrderOracle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lumo::ledger {
namespace {

using Change = EntryList::Change;
using Kind = EntryList::Change::Kind;

// GBK texts
const std::string kZhang = "\xD5\xC5\xC8\xFD"; // a person's name
const std::string kLi = "\xC0\xEE\xCB\xC4";    // another, with a smaller first byte
// Used as a trailing blank; the compareCells checks near the end of AmountsAndDatesSortByValue
// show it trims like an ASCII space.
const std::string kFullSpace = "\xA1\xA1";
const std::string kIncome = "\xCA\xD5\xC8\xEB";
const std::string kExpense = "\xD6\xA7\xB3\xF6";

// Person, kind, category and note are fixed, so rows tie everywhere except date and amount;
// rowData carries the record number.
EntryRow makeRow(std::string date, std::int32_t record, std::string amount = "1.00")
{
    EntryRow row;
    row.cells = {std::move(date), kZhang, kExpense, std::move(amount), "food", "", "note"};
    row.rowData = record;
    return row;
}

// Row data is unique within a list in these tests, so comparing these vectors compares the order
// with a readable failure message.
std::vector<std::int32_t> rowDataOf(const std::vector<EntryRow>& rows)
{
    std::vector<std::int32_t> data;
    for (const EntryRow& row : rows)
        data.push_back(row.rowData);
    return data;
}

std::vector<std::string> columnOf(const EntryList& list, std::size_t column)
{
    std::vector<std::string> texts;
    for (const EntryRow& row : list.rows())
        texts.emplace_back(row.cells[column]);
    return texts;
}

// Rows that tie a lot in every column: values from small pools, with blanks around some of them
// (equal after trimming), amounts that are equal in value but not in text, dates that are equal in
// value but not in text, and years below 1000.
class RowMaker
{
public:
    // The same seed gives the same rows, so any failure can be reproduced.
    explicit RowMaker(unsigned seed) : m_rng(seed) {}

    // `dateCount` distinct dates drawn from, 1 to 8.
    std::vector<EntryRow> randomRows(std::size_t count, std::size_t dateCount)
    {
        // pick(dateCount) draws from the first dateCount entries. "2014-3-5" equals the first
        // entry in value, so different texts with equal values appear only from a dateCount of 5
        // on.
        static const std::vector<std::string> dates = {
            "2014-03-05",
            "2014-11-01",
            "999-12-31",
            "2013-12-31 ",
            "2014-3-5",
            "2015-01-01",
            "2014-11-01" + kFullSpace,
            " 2014-03-06",
        };
        std::vector<EntryRow> rows;
        for (std::size_t i = 0; i < count; ++i) {
            EntryRow row;
            row.cells = {
                dates[pick(dateCount)],
                pickFrom({kZhang, kLi, " " + kZhang, kZhang + kFullSpace, "Bob", "bob", ""}),
                pickFrom({kIncome, kExpense}),
                pickFrom(
                    {"50.00", "200.00", "1,000.00", "1,000.0", "12.345", "0.50", "1,234,567.00", " 200.00"}),
                pickFrom({"food", "Food", "\xB2\xCD\xD2\xFB", "rent"}),
                pickFrom({"", "shop", "\xB3\xAC\xCA\xD0", "shop "}),
                pickFrom({"", "a", "b", "\xB1\xB8\xD7\xA2"}),
            };
            // About one row in three starts ticked.
            row.checked = pick(3) == 0;
            // Row data runs from 1 in creation order, so it is unique within one list.
            row.rowData = static_cast<std::int32_t>(i + 1);
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Uniform over 0 to n-1; every caller passes n of at least 1, since n - 1 would wrap for 0.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }

private:
    std::string pickFrom(const std::vector<std::string>& pool) { return pool[pick(pool.size())]; }

    std::mt19937 m_rng;
};

// Random lists of lengths 0 to 300 over few dates, plus one list on a single date, one with
// strictly increasing dates and one with strictly decreasing dates (in record order).
std::vector<std::vector<EntryRow>> sampleLists()
{
    std::vector<std::vector<EntryRow>> lists;
    // Seeds 0 to 11 use their own number as the length, so the empty list and lists of up to 11
    // rows are always covered; later seeds take random lengths up to 300.
    for (unsigned seed = 0; seed < 60; ++seed) {
        RowMaker maker(seed);
        const std::size_t length = seed < 12 ? seed : maker.pick(301);
        lists.push_back(maker.randomRows(length, 1 + maker.pick(8)));
    }
    RowMaker maker(1000);
    // With a dateCount of 1, every row has the same date, so the date column ties throughout.
    lists.push_back(maker.randomRows(300, 1));
    std::vector<EntryRow> increasing = maker.randomRows(300, 1);
    std::vector<EntryRow> decreasing = maker.randomRows(300, 1);
    // Row i of the rising list gets year 2000 + i/12 and month 1 + i%12, so i = 13 gives
    // "2001-2-1"; the falling list gives 2300-12-1 for i = 0 and 2299-11-1 for i = 13. The
    // unpadded months mean the order has to come from date values, not bytes.
    for (std::size_t i = 0; i < 300; ++i) {
        const int day = static_cast<int>(i);
        increasing[i].cells.set(0,
                                std::to_string(2000 + day / 12) + "-" + std::to_string(1 + day % 12) + "-1");
        decreasing[i].cells.set(0,
                                std::to_string(2300 - day / 12) + "-" + std::to_string(12 - day % 12) + "-1");
    }
    lists.push_back(increasing);
    lists.push_back(decreasing);
    return lists;
}

// The reference for fill: the oracle given the same rows one addRow at a time.
oracle::OracleList oracleFilled(const std::vector<EntryRow>& rows)
{
    oracle::OracleList expected;
    for (const EntryRow& row : rows)
        oracle::addRow(expected, row);
    return expected;
}

// fill must match the oracle both in order and in every field, and adding the rows one by one must
// give the same order.
TEST(EntryOrderTest, FillPlacesRowsAsAddingThemOneByOneDoes)
{
    for (const std::vector<EntryRow>& rows : sampleLists()) {
        SCOPED_TRACE("rows: " + std::to_string(rows.size()));
        const oracle::OracleList expected = oracleFilled(rows);

        EntryList filled;
        filled.fill(rows);
        EXPECT_EQ(rowDataOf(filled.rows()), rowDataOf(expected.rows));
        EXPECT_EQ(filled.rows(), expected.rows);

        EntryList added;
        for (const EntryRow& row : rows)
            added.addRow(row);
        EXPECT_EQ(rowDataOf(added.rows()), rowDataOf(expected.rows));
    }
}

// Each seed fills part of the rows, sorts them by a random column, selects one, and then fills the
// rest onto that list. The oracle adds those rest rows one at a time onto its sorted copy, and the
// selection must follow its row.
TEST(EntryOrderTest, FillOntoAListInAnotherOrderKeepsTheSelection)
{
    for (unsigned seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RowMaker maker(seed);
        std::vector<EntryRow> rows = maker.randomRows(1 + maker.pick(150), 1 + maker.pick(8));
        const std::size_t listedCount = 1 + maker.pick(rows.size());
        const int column = static_cast<int>(maker.pick(7));
        const bool ascending = maker.pick(2) == 0;

        EntryList list;
        oracle::OracleList expected;
        const std::vector<EntryRow> listed(rows.begin(),
                                           rows.begin() + static_cast<std::ptrdiff_t>(listedCount));
        list.fill(listed);
        expected = oracleFilled(listed);
        list.sort(column, ascending);
        oracle::sortList(expected, column, ascending);
        const std::size_t selected = maker.pick(listedCount);
        list.select(selected);
        expected.selected = selected;

        list.fill(std::vector<EntryRow>(rows.begin() + static_cast<std::ptrdiff_t>(listedCount), rows.end()));
        for (std::size_t i = listedCount; i < rows.size(); ++i)
            oracle::addRow(expected, rows[i]);
        EXPECT_EQ(rowDataOf(list.rows()), rowDataOf(expected.rows));
        EXPECT_EQ(list.selected(), expected.selected);
    }
}

TEST(EntryOrderTest, SortOnEveryColumnAndDirectionMatchesTheInsertionSort)
{
    for (const std::vector<EntryRow>& rows : sampleLists()) {
        SCOPED_TRACE("rows: " + std::to_string(rows.size()));
        EntryList list;
        list.fill(rows);
        oracle::OracleList expected = oracleFilled(rows);
        if (!rows.empty()) {
            // Selects a row about two thirds down, for example index 5 of 9 (9 - 1 - 3).
            const std::size_t selected = rows.size() - 1 - rows.size() / 3;
            list.select(selected);
            expected.selected = selected;
        }
        // Each sort starts from the order the previous one left, so the inputs vary.
        for (int column = 0; column < kColumnCount; ++column) {
            for (const bool ascending : {true, false}) {
                SCOPED_TRACE("column " + std::to_string(column) + (ascending ? " ascending" : " descending"));
                list.sort(column, ascending);
                oracle::sortList(expected, column, ascending);
                ASSERT_EQ(rowDataOf(list.rows()), rowDataOf(expected.rows));
                EXPECT_EQ(list.selected(), expected.selected);
            }
        }
    }
}

// sortedOrder gives indexes into rows; they are mapped to row data and compared with the oracle's
// sort, which starts from record order with no selection.
TEST(EntryOrderTest, SortOfALongListMatchesTheInsertionSort)
{
    // Long enough for deep binary searches that stop on equal keys far from both ends.
    RowMaker maker(77);
    const std::vector<EntryRow> rows = maker.randomRows(4000, 8);
    for (const int column : {0, 1, 3, 6}) {
        for (const bool ascending : {true, false}) {
            oracle::OracleList expected{rows, std::nullopt};
            oracle::sortList(expected, column, ascending);
            std::vector<std::int32_t> actual;
            for (const std::size_t source : sortedOrder(rows, column, ascending))
                actual.push_back(rows[source].rowData);
            EXPECT_EQ(actual, rowDataOf(expected.rows)) << "column " << column;
        }
    }
}

// A view's copy of the rows, kept only through the reported changes: what a list view shows.
struct MirrorView
{
    // The listener captures this, so the view has to stay in place while the list reports, and it
    // starts empty, so it must be attached before the list gets any rows.
    explicit MirrorView(EntryList& list) : list(list)
    {
        list.setListener([this](const Change& c) { follow(c); });
    }
    // Removals are applied at the report made before the change, while the old positions still
    // hold; resets and inserts are applied at the report made after it, reading the new rows from
    // the list. Changed rows and ticks are copied at both reports, and selection is ignored
    // because the view keeps only rows.
    void follow(const Change& c)
    {
        const auto at = [&](std::size_t i) { return rows.begin() + static_cast<std::ptrdiff_t>(i); };
        switch (c.kind) {
        case Kind::Reset:
            if (!c.before) rows = list.rows();
            break;
        case Kind::RowsRemoved:
            if (c.before) rows.erase(at(c.first), at(c.first + c.count));
            break;
        case Kind::RowsInserted:
            // Inserting in rising index order puts each row straight at its final position.
            if (!c.before)
                for (std::size_t i = c.first; i < c.first + c.count; ++i)
                    rows.insert(at(i), list.row(i));
            break;
        case Kind::RowsChanged:
        case Kind::Checks:
            for (std::size_t i = c.first; i < c.first + c.count; ++i)
                rows[i] = list.row(i);
            break;
        case Kind::Selection: break;
        }
    }
    EntryList& list;
    std::vector<EntryRow> rows;
};

TEST(EntryListTest, AddsAmongSortsTicksAndRemovalsMatchTheLiteralOrderAndReportEveryChange)
{
    // Adds take the short way on a list that is newest first and the long way after a sort by
    // another column; both must give the literal order, and a view following the reports must show
    // the same rows.
    for (unsigned seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RowMaker maker(seed);
        const std::vector<EntryRow> pool = maker.randomRows(120, 1 + maker.pick(8));
        EntryList list;
        MirrorView view(list);
        oracle::OracleList expected;
        std::size_t next = 0;
        // Runs up to 80 steps, or fewer once the 120-row pool is used up.
        for (int step = 0; step < 80 && next < pool.size(); ++step) {
            // Out of 10 draws, six are adds and one each is a sort, a select, a tick and a removal
            // of ticked rows; select and tick are skipped on an empty list.
            const std::size_t what = maker.pick(10);
            if (what < 6) {
                EntryRow row = pool[next++];
                // Pool rows may come ticked; clearing the tick leaves ticks to the tick step
                // alone.
                row.checked = false;
                list.addRow(row);
                oracle::addRow(expected, row);
            } else if (what == 6) {
                const int column = static_cast<int>(maker.pick(kColumnCount));
                const bool ascending = maker.pick(2) == 0;
                list.sort(column, ascending);
                oracle::sortList(expected, column, ascending);
            } else if (what == 7 && !list.empty()) {
                const std::size_t index = maker.pick(list.size());
                list.select(index);
                expected.selected = index;
            } else if (what == 8 && !list.empty()) {
                const std::size_t index = maker.pick(list.size());
                list.setChecked(index, true);
                expected.rows[index].checked = true;
            } else if (what == 9) {
                list.removeCheckedRows();
                // On the oracle side, the selected row's data is kept if its row survives, the
                // ticked rows are erased, and the kept row is looked up again; a ticked selected
                // row leaves no selection.
                std::optional<std::int32_t> kept;
                if (expected.selected && !expected.rows[*expected.selected].checked)
                    kept = expected.rows[*expected.selected].rowData;
                std::erase_if(expected.rows, [](const EntryRow& r) { return r.checked; });
                expected.selected.reset();
                for (std::size_t i = 0; kept && i < expected.rows.size(); ++i)
                    if (expected.rows[i].rowData == *kept) {
                        expected.selected = i;
                        break;
                    }
            }
            ASSERT_EQ(rowDataOf(list.rows()), rowDataOf(expected.rows)) << "step " << step;
            ASSERT_EQ(list.rows(), expected.rows) << "step " << step;
            // The view built only from reports must equal the list, so every change has to be
            // reported.
            ASSERT_EQ(view.rows, list.rows()) << "step " << step;
            ASSERT_EQ(list.selected().has_value(), expected.selected.has_value()) << "step " << step;
            if (expected.selected) {
                // Compares the selected rows by their data, not just their indexes.
                EXPECT_EQ(list.row(*list.selected()).rowData, expected.rows[*expected.selected].rowData);
            }
        }
    }
}

// Per the table, each add reverses the rows of the newest date at the top and then places the new
// row: {2, 1} becomes {1, 2} and record 3 goes on top, giving {3, 1, 2}. Record 7, of an older
// date, lands after its own date's rows, while the top group still reverses, {6, 5} becoming {5,
// 6}.
TEST(EntryListTest, RowsOfOneDateFlipWhileNewestAndThenKeepTheirOrder)
{
    struct Step
    {
        const char* date;
        std::int32_t record;
        std::vector<std::int32_t> expected; // row data from the top after the add
    };
    const std::vector<Step> steps = {
        {"2014-03-05", 1, {1}},
        {"2014-03-05", 2, {2, 1}},
        {"2014-03-05", 3, {3, 1, 2}},
        {"2014-03-05", 4, {4, 2, 1, 3}},
        // A newer date: the rows of 03-05 flip one last time and then stay.
        {"2014-03-06", 5, {5, 3, 1, 2, 4}},
        {"2014-03-06", 6, {6, 5, 3, 1, 2, 4}},
        {"2014-03-05", 7, {5, 6, 3, 1, 2, 4, 7}},
        {"2014-03-07", 8, {8, 6, 5, 3, 1, 2, 4, 7}},
    };
    EntryList list;
    oracle::OracleList expected;
    for (const Step& step : steps) {
        list.addRow(makeRow(step.date, step.record));
        oracle::addRow(expected, makeRow(step.date, step.record));
        EXPECT_EQ(rowDataOf(list.rows()), step.expected) << "after record " << step.record;
        EXPECT_EQ(rowDataOf(expected.rows), step.expected) << "oracle, after record " << step.record;
    }
}

// Amounts sort by value, so 1,000.00 comes after 200.00, and dates sort by value, so year 999
// comes first; the last case sorts a text column by bytes.
TEST(EntryListTest, AmountsAndDatesSortByValue)
{
    struct Case
    {
        int column;
        std::vector<std::string> texts;
        std::vector<std::string> ascending;
    };
    const std::vector<Case> cases = {
        {3, {"1,000.00", "50.00", "200.00"}, {"50.00", "200.00", "1,000.00"}},
        {3, {"1,234,567.00", "12.345", "0.50"}, {"0.50", "12.345", "1,234,567.00"}},
        {0, {"2014-01-01", "999-12-31", "2013-12-31"}, {"999-12-31", "2013-12-31", "2014-01-01"}},
        // Byte order, case-sensitive: "B" < "b", and GBK by character code.
        {1, {"b", kZhang, "B", kLi}, {"B", "b", kLi, kZhang}},
    };
    for (const Case& c : cases) {
        EntryList list;
        std::vector<EntryRow> rows;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EntryRow row = makeRow("2014-03-05", static_cast<std::int32_t>(i + 1));
            row.cells.set(static_cast<std::size_t>(c.column), c.texts[i]);
            rows.push_back(row);
        }
        list.fill(rows);
        list.sort(c.column, true);
        EXPECT_EQ(columnOf(list, static_cast<std::size_t>(c.column)), c.ascending);
        list.sort(c.column, false);
        EXPECT_EQ(columnOf(list, static_cast<std::size_t>(c.column)),
                  std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
    }
    // A result of 0 means equal: unpadded and padded dates with blanks around them, "1,000.0" and
    // "1000", and texts that differ only in blanks.
    EXPECT_EQ(compareCells(0, "2014-3-5", " 2014-03-05" + kFullSpace), 0);
    EXPECT_EQ(compareCells(3, "1,000.0", "1000"), 0);
    EXPECT_EQ(compareCells(1, " x", "x" + kFullSpace), 0);
}

TEST(EntryListTest, SelectionFollowsItsRowFromBottomToTop)
{
    EntryList list;
    list.fill({makeRow("2014-03-01", 1), makeRow("2014-03-02", 2), makeRow("2014-03-03", 3),
               makeRow("2014-03-04", 4)});
    // fill puts the newest date first, so index 3 holds record 1.
    ASSERT_EQ(rowDataOf(list.rows()), (std::vector<std::int32_t>{4, 3, 2, 1}));
    list.select(3);
    std::vector<Change> changes;
    list.setListener([&](const Change& change) { changes.push_back(change); });

    list.sort(0, true);

    // Sorting ascending by date moves record 1 to the top, and the selection goes with it to index
    // 0.
    EXPECT_EQ(list.selected(), 0u);
    EXPECT_EQ(list.rows()[0].rowData, 1);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_TRUE(changes[0].kind == Kind::Reset && changes[0].before);
    EXPECT_TRUE(changes[1].kind == Kind::Reset && !changes[1].before);
    EXPECT_EQ(changes[2].kind, Kind::Selection);

    // Adding a row sorts by date again, newest first, whatever the header chose.
    list.addRow(makeRow("2014-03-05", 5));
    // Record 1, which was still selected, ends at index 4.
    EXPECT_EQ(rowDataOf(list.rows()), (std::vector<std::int32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(list.selected(), 4u);
}

// A sort on an empty or one-row list reports nothing, even when a row is selected.
TEST(EntryListTest, SortOfNoRowOrOneRowChangesNothing)
{
    EntryList list;
    std::vector<Change> changes;
    list.setListener([&](const Change& change) { changes.push_back(change); });
    list.sort(0, true);
    EXPECT_TRUE(list.empty());

    list.addRow(makeRow("2014-03-05", 9));
    list.select(0);
    changes.clear();
    for (int column = 0; column < kColumnCount; ++column)
        list.sort(column, column % 2 == 0);
    EXPECT_EQ(rowDataOf(list.rows()), std::vector<std::int32_t>{9});
    EXPECT_EQ(list.selected(), 0u);
    EXPECT_TRUE(changes.empty());
}

TEST(EntryListTest, HeaderClicksAlternateAndTheNoteColumnOnlyFlips)
{
    EntryList list;
    list.fill({makeRow("2014-03-05", 1, "200.00"), makeRow("2014-03-05", 2, "1,000.00"),
               makeRow("2014-03-05", 3, "50.00")});
    const std::vector<std::string> ascending = {"50.00", "200.00", "1,000.00"};
    const std::vector<std::string> descending = {"1,000.00", "200.00", "50.00"};
    EXPECT_FALSE(list.headerAscending());

    // headerClicked returns whether the rows were sorted; the first click on the amount column
    // sorts by value, ascending.
    EXPECT_TRUE(list.headerClicked(3));
    EXPECT_EQ(columnOf(list, 3), ascending);

    const std::vector<EntryRow> before = list.rows();
    // The note column is not sorted: false is returned and the rows stay as they were.
    EXPECT_FALSE(list.headerClicked(6));
    EXPECT_EQ(list.rows(), before);
    EXPECT_FALSE(list.headerAscending());
    // Without the note click this one would sort descending.
    EXPECT_TRUE(list.headerClicked(3));
    EXPECT_TRUE(list.headerAscending());
    EXPECT_EQ(columnOf(list, 3), ascending);
    EXPECT_TRUE(list.headerClicked(3));
    EXPECT_EQ(columnOf(list, 3), descending);

    // The direction outlives clearing and refilling.
    EXPECT_TRUE(list.headerClicked(3));
    // Neither clear nor the add that follows it resets the direction the header uses.
    list.clear();
    list.addRow(makeRow("2014-03-05", 1));
    EXPECT_TRUE(list.headerAscending());
}

// toggleAll sets every row to the opposite of the first row's tick and sends a single Checks
// report that covers all rows; an empty list reports nothing.
TEST(EntryListTest, ToggleAllFollowsTheFirstRow)
{
    struct Case
    {
        std::vector<bool> checks;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{true, false, true, false}, false},
        {{false, true, true, false}, true},
        {{true}, false},
        {{false, false}, true},
    };
    for (const Case& c : cases) {
        EntryList list;
        std::vector<EntryRow> rows;
        for (std::size_t i = 0; i < c.checks.size(); ++i)
            rows.push_back(makeRow("2014-03-0" + std::to_string(9 - i), static_cast<std::int32_t>(i + 1)));
        list.fill(rows);
        for (std::size_t i = 0; i < c.checks.size(); ++i)
            list.setChecked(i, c.checks[i]);
        std::vector<Change> changes;
        list.setListener([&](const Change& change) { changes.push_back(change); });

        list.toggleAll();

        for (const EntryRow& row : list.rows())
            EXPECT_EQ(row.checked, c.expected);
        EXPECT_EQ(list.anyChecked(), c.expected);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].kind, Kind::Checks);
        EXPECT_EQ(changes[0].count, c.checks.size());
    }

    EntryList empty;
    bool reported = false;
    empty.setListener([&](const Change&) { reported = true; });
    empty.toggleAll();
    EXPECT_FALSE(reported);
}

TEST(EntryListTest, RemovingTickedRowsKeepsTheOthersInOrder)
{
    auto listOfSix = [] {
        EntryList list;
        std::vector<EntryRow> rows;
        for (std::int32_t record = 1; record <= 6; ++record)
            rows.push_back(makeRow("2014-03-0" + std::to_string(record), record));
        list.fill(rows); // 6 5 4 3 2 1 from the top
        return list;
    };

    {
        // Scattered ticks: a reset; the selection moves up with its row.
        EntryList list = listOfSix();
        // Indexes 0, 2 and 5 hold records 6, 4 and 1, and they are returned in list order; the
        // selected record 3 moves from index 3 up to index 1.
        for (const std::size_t index : {0u, 2u, 5u})
            list.setChecked(index, true);
        list.select(3);
        std::vector<Change> changes;
        list.setListener([&](const Change& change) { changes.push_back(change); });

        EXPECT_EQ(list.removeCheckedRows(), (std::vector<std::int32_t>{6, 4, 1}));
        EXPECT_EQ(rowDataOf(list.rows()), (std::vector<std::int32_t>{5, 3, 2}));
        EXPECT_EQ(list.selected(), 1u);
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.front().kind, Kind::Reset);
    }
    {
        // One block: reported as exactly those rows; a removed selection goes.
        EntryList list = listOfSix();
        list.setChecked(1, true);
        list.setChecked(2, true);
        list.select(2);
        std::vector<Change> changes;
        list.setListener([&](const Change& change) { changes.push_back(change); });

        // Indexes 1 and 2 form one block, reported as one removal of 2 rows from index 1; the
        // selection was inside it, so it is cleared.
        EXPECT_EQ(list.removeCheckedRows(), (std::vector<std::int32_t>{5, 4}));
        EXPECT_EQ(rowDataOf(list.rows()), (std::vector<std::int32_t>{6, 3, 2, 1}));
        EXPECT_EQ(list.selected(), std::nullopt);
        ASSERT_EQ(changes.size(), 3u);
        EXPECT_TRUE(changes[0].kind == Kind::RowsRemoved && changes[0].before && changes[0].first == 1 &&
                    changes[0].count == 2);
        EXPECT_TRUE(changes[1].kind == Kind::RowsRemoved && !changes[1].before);
        EXPECT_EQ(changes[2].kind, Kind::Selection);
    }
    {
        EntryList list = listOfSix();
        EXPECT_TRUE(list.removeCheckedRows().empty());
        EXPECT_EQ(list.size(), 6u);
        // The first row is not ticked, so toggleAll ticks all six rows.
        list.toggleAll();
        EXPECT_EQ(list.removeCheckedRows().size(), 6u);
        EXPECT_TRUE(list.empty());
    }
}

TEST(EntryListTest, ReplacingARowKeepsItsRowDataAndSortsByDateAgain)
{
    EntryList list;
    list.fill({makeRow("2014-03-01", 1), makeRow("2014-03-02", 2), makeRow("2014-03-03", 3)});
    list.sort(0, true); // 1 2 3
    list.select(2);     // record 3

    // The new row says 99, but replaceRow keeps the row data already in place.
    EntryRow changed = makeRow("2014-03-09", 99, "7.00");
    list.replaceRow(0, changed);

    // Record 1, now dated 03-09, goes on top, and the list is newest first again; the selection
    // follows record 3 to index 1.
    EXPECT_EQ(rowDataOf(list.rows()), (std::vector<std::int32_t>{1, 3, 2}));
    EXPECT_EQ(list.rows()[0].cells[3], "7.00");
    EXPECT_EQ(list.selected(), 1u);

    // Replacing the selected row (what modifying does) keeps it selected, also where it moves to.
    list.replaceRow(1, makeRow("2014-03-03", 0));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.selected(), 1u);
    EXPECT_EQ(rowDataOf(list.rows()), (std::vector<std::int32_t>{1, 3, 2}));
    // Record 3, moved to 03-10, rises to the top, and the selection goes with it to index 0.
    list.replaceRow(1, makeRow("2014-03-10", 0, "8.00"));
    EXPECT_EQ(rowDataOf(list.rows()), (std::vector<std::int32_t>{3, 1, 2}));
    EXPECT_EQ(list.selected(), 0u);
    EXPECT_EQ(list.row(0).cells[3], "8.00");
}

TEST(EntryListTest, RenumberingAfterAPurgeFollowsTheRecordsUp)
{
    EntryList list;
    list.fill({makeRow("2014-03-01", 1), makeRow("2014-03-02", 3), makeRow("2014-03-03", 5),
               makeRow("2014-03-04", 7)});
    // Each record drops by the number of purged records below it, and the purged list may come
    // unsorted: 7 becomes 4, 5 becomes 3, 3 becomes 2 and 1 stays 1.
    list.renumberAfterPurge({4, 2, 6});
    EXPECT_EQ(rowDataOf(list.rows()), (std::vector<std::int32_t>{4, 3, 2, 1}));
}

TEST(EntryListTest, ClearEmptiesTheListAndTheSelection)
{
    EntryList list;
    list.fill({makeRow("2014-03-01", 1), makeRow("2014-03-02", 2)});
    list.select(1);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.selected(), std::nullopt);
    // Selecting on an empty list leaves no selection.
    list.select(0);
    EXPECT_EQ(list.selected(), std::nullopt);
}

} // namespace
} // namespace lumo::ledger
