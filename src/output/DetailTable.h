#pragma once

#include "ledger/EntryList.h"
#include "output/PrintGrid.h"
#include "output/PrintSettings.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::output {

// Lays out what the entry list shows as the detail table on a print grid: the title merged over
// every column, the column titles, one grid row per list row and an empty row below; each column as
// wide as its longest text (2.7 mm per byte of its title, 2.3 mm per byte of an entry) and the
// leftover width of the page shared equally between the columns.
class DetailTable
{
public:
    static constexpr std::string_view kTitle = "收入支出详情表"; // UTF-8
    static constexpr const char* kTitleFont = "黑体";
    static constexpr int kTitleFontSize = 60;
    static constexpr int kTitleHeight = 90;
    static constexpr int kHeaderFontSize = 40;
    static constexpr int kHeaderHeight = 60;
    static constexpr int kDataFontSize = 35;
    static constexpr int kTitleBytesWidth = 27;
    // 35 x 2 / 3, rounded to the nearest integer: the width of one byte of entry text.
    static constexpr int kEntryBytesWidth = (kDataFontSize * 2 * 2 + 3) / (3 * 2);
    static constexpr int kMargin = 80;
    static constexpr int kRuledBorder = 63;

    // `titles` are the list's column titles (GBK) and `pixelWidths` the list columns' widths on
    // screen; both have one entry per column.
    DetailTable(const ledger::EntryList& list, std::vector<std::string> titles, std::vector<int> pixelWidths);

    // Fills the grid, then takes its page settings into `settings`, sets the paper to the
    // printer's default, portrait, margins of 8 mm, pagination by height and 100 %, applies them to
    // the grid and sets the column widths. The entry rows are supplied rows of the grid that read
    // the list: the list must outlive the grid's pages, and a row that has left it prints empty.
    void build(PrintGrid& grid, PrintSettings& settings) const;

private:
    // The widths the columns take from their texts, before the leftover width is shared.
    std::vector<int> textWidths() const;

    const ledger::EntryList& m_list;
    std::vector<std::string> m_titles;
    std::vector<int> m_pixelWidths;
};

// The widths in pixels the main window gives the entry list's columns at first.
inline constexpr std::array<int, ledger::kColumnCount> kEntryColumnPixels = {100, 65, 40, 130, 120, 100, 400};

// The entry list's seven column titles (GBK), as the list shows them.
std::vector<std::string> entryColumnTitles();

} // namespace lumo::output
