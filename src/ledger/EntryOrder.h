#pragma once

// How the entry list orders its rows. A sort inserts the key of every row, from the top row down,
// into a sorted key list at the place a binary search finds, and then writes the rows back in the
// order of that list or in its reverse. Rows with equal keys end up where that search happens to put
// them, so their order depends on the order they had before the sort. The functions here give
// exactly the order of that procedure without inserting the keys one by one.

#include "ledger/EntryRow.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace lumo::ledger {

// Compares two cell texts of a column the way the list orders them: negative, zero or positive.
// Both texts are trimmed of blanks first. The date column compares year, month and day as numbers,
// so "999-12-31" comes before "2014-01-01" and "2014-3-5" equals "2014-03-05" (a text that is not
// a year-month-day comes before every date; such texts compare by their bytes). The amount column
// compares the number values of the texts with every "," removed, so 50.00 < 200.00 < 1,000.00.
// Every other column compares the bytes: GBK characters go by their code values and case matters.
int compareCells(int column, std::string_view a, std::string_view b);

// The order of a sort by `column`: element t is the index in `rows` of the row shown at position t
// afterwards. O(N log N).
std::vector<std::size_t> sortedOrder(std::span<const EntryRow> rows, int column, bool ascending);

// The order after rows[firstAdded], rows[firstAdded + 1], ... have been appended one at a time,
// with the list sorted by date, newest first, after every append. rows[0, firstAdded) is the list
// before the first append, in the order it shows. Element t is the index in `rows` of the row shown
// at position t. O(N log N) for all the appends together.
std::vector<std::size_t> addedOrder(std::span<const EntryRow> rows, std::size_t firstAdded);

// One row with date text `date` appended to a list that is newest first, and the list sorted by
// date, newest first, again: the rows of the newest date [0, flipped) change into reverse order,
// and the new row is then inserted in front of the row at `position` (the list's size: at the
// bottom). The same order as addedOrder gives, in O(log N) date comparisons.
struct AddedPlace
{
    std::size_t flipped = 0;
    std::size_t position = 0;
};
AddedPlace addedPlace(std::span<const EntryRow> newestFirst, std::string_view date);

} // namespace lumo::ledger
