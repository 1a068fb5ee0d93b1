#include "output/PrintGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using lumo::output::CellBlock;
using lumo::output::PrintGrid;

// Stored rows above and below a run of supplied rows: each row reads its own texts, formats and
// height, and the setters change the stored rows only.
TEST(PrintGrid, SuppliedRowsAreReadThroughAndLeftAloneBySetters)
{
    const std::vector<std::vector<std::string>> entries = {{"a1", "a2"}, {"b1", "b2"}, {"c1", "c2"}};
    PrintGrid grid;
    grid.setSize(2, 1);
    grid.setText(1, 1, "title");
    grid.setRowHeight(1, 90);
    grid.insertColumns(1);
    grid.setText(2, 2, "header");
    const PrintGrid::Format plain{0, 35, PrintGrid::styleOf(3, 15, 0)};
    grid.appendSuppliedRows(3,
                            [&](int index, int column) {
                                const std::vector<std::string>& row =
                                    entries[static_cast<std::size_t>(index)];
                                return column <= static_cast<int>(row.size())
                                           ? std::string_view(row[static_cast<std::size_t>(column - 1)])
                                           : std::string_view();
                            },
                            {plain});
    grid.appendRows(1);
    grid.setText(6, 2, "below");
    grid.setRowHeight(6, 40);

    ASSERT_EQ(grid.rows(), 6);
    EXPECT_EQ(grid.firstSuppliedRow(), 3);
    EXPECT_EQ(grid.suppliedRows(), 3);
    EXPECT_EQ(grid.text(1, 1), "title");
    EXPECT_EQ(grid.text(2, 2), "header");
    EXPECT_EQ(grid.text(3, 1), "a1");
    EXPECT_EQ(grid.text(5, 2), "c2");
    EXPECT_EQ(grid.text(6, 2), "below");
    EXPECT_EQ(grid.text(6, 1), "");
    EXPECT_EQ(grid.rowHeight(1), 90);
    EXPECT_EQ(grid.rowHeight(6), 40);
    EXPECT_EQ(grid.rowHeight(4), 0);
    // The first column has the format given; the second, given none, the default one.
    EXPECT_EQ(grid.cell(4, 1).style, plain.style);
    EXPECT_EQ(PrintGrid::alignmentOf(PrintGrid::firstStyleOf(grid.cell(4, 1).style)),
              PrintGrid::Alignment::Right);
    EXPECT_EQ(grid.cell(4, 2).style, 1u);

    // A setter over every row changes the stored ones; setText and setRowHeight skip supplied rows.
    grid.setFontSize({1, 1, 6, 2}, 50);
    grid.setBorder({1, 1, 6, 2}, 63);
    grid.setText(4, 1, "x");
    grid.setRowHeight(4, 99);
    for (const int row : {1, 2, 6}) {
        EXPECT_EQ(grid.cell(row, 2).size, 50) << row;
        EXPECT_EQ(PrintGrid::edgesOf(grid.cell(row, 2).style), 15u) << row;
    }
    EXPECT_EQ(grid.cell(4, 1).size, 35);
    EXPECT_EQ(grid.cell(4, 1).style, plain.style);
    EXPECT_EQ(grid.text(4, 1), "b1");
    EXPECT_EQ(grid.rowHeight(4), 0);

    // A column added on the right keeps every row's texts where they were.
    grid.insertColumns(1);
    EXPECT_EQ(grid.text(2, 2), "header");
    EXPECT_EQ(grid.text(4, 2), "b2");
    EXPECT_EQ(grid.text(6, 2), "below");
    EXPECT_EQ(grid.cell(4, 3).style, 1u);

    // A second run is not taken; a new size drops the first.
    grid.appendSuppliedRows(2, [](int, int) { return std::string_view("y"); }, {});
    EXPECT_EQ(grid.rows(), 6);
    grid.setSize(2, 2);
    EXPECT_EQ(grid.suppliedRows(), 0);
    EXPECT_EQ(grid.text(2, 1), "");
}

} // namespace
