#include "output/DetailTable.h"

#include "output/SpreadsheetExport.h"
#include "text/GbkCodec.h"

#include <algorithm>

namespace lumo::output {

DetailTable::DetailTable(const ledger::EntryList& list, std::vector<std::string> titles,
                         std::vector<int> pixelWidths)
    : m_list(list), m_titles(std::move(titles)), m_pixelWidths(std::move(pixelWidths))
{
    m_pixelWidths.resize(m_titles.size(), 0);
}

namespace {

// The text of an entry list cell, empty past the list's rows and columns.
std::string_view entryText(const ledger::EntryList& list, int index, int column)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size() || column < 1 ||
        column > ledger::kColumnCount)
        return {};
    return list.row(static_cast<std::size_t>(index)).cell(static_cast<ledger::Column>(column - 1));
}

} // namespace

std::vector<int> DetailTable::textWidths() const
{
    const int m = static_cast<int>(m_titles.size());
    const int n = static_cast<int>(m_list.size());
    std::vector<int> widths(static_cast<std::size_t>(m), 0);
    for (int i = 1; i <= m; ++i)
        widths[static_cast<std::size_t>(i - 1)] =
            static_cast<int>(m_titles[static_cast<std::size_t>(i - 1)].size()) * kTitleBytesWidth;
    for (int r = 0; r < n; ++r)
        for (int j = 1; j <= m; ++j) {
            const int w = static_cast<int>(entryText(m_list, r, j).size()) * kEntryBytesWidth;
            int& width = widths[static_cast<std::size_t>(j - 1)];
            width = std::max(width, w);
        }
    return widths;
}

void DetailTable::build(PrintGrid& grid, PrintSettings& settings) const
{
    const int m = static_cast<int>(m_titles.size());
    const int n = static_cast<int>(m_list.size());

    grid.setSize(0, 0);
    grid.appendRows(2);
    grid.insertColumns(m);

    grid.merge({1, 1, 1, m});
    grid.setText(1, 1, text::gbk(kTitle));
    grid.setFirstStyle({1, 1, 1, 1}, 5);
    grid.setFontName({1, 1, 1, 1}, kTitleFont);
    grid.setFontSize({1, 1, 1, 1}, kTitleFontSize);
    grid.setRowHeight(1, kTitleHeight);

    grid.setRowHeight(2, kHeaderHeight);
    grid.setFontSize({2, 1, 2, m}, kHeaderFontSize);
    for (int i = 1; i <= m; ++i) {
        grid.setText(2, i, m_titles[static_cast<std::size_t>(i - 1)]);
        grid.setFirstStyle({2, i, 2, i}, m_pixelWidths[static_cast<std::size_t>(i - 1)] + 4);
    }
    grid.setSecondStyle({2, 1, 2, m}, 1);
    grid.setRepeatedRows(2, 2);

    // The entries are read from the list when they are printed, not copied: in the default font,
    // the column's alignment, plain and ruled on every side.
    std::vector<PrintGrid::Format> formats;
    for (int i = 1; i <= m; ++i)
        formats.push_back({0, static_cast<std::int16_t>(kDataFontSize),
                           PrintGrid::styleOf(m_pixelWidths[static_cast<std::size_t>(i - 1)] + 4,
                                              kLeftEdge | kTopEdge | kRightEdge | kBottomEdge, 0)});
    grid.appendSuppliedRows(
        n, [list = &m_list](int index, int column) { return entryText(*list, index, column); },
        std::move(formats));
    grid.appendRows(1);
    grid.setBorder({2, 1, 2, m}, kRuledBorder);

    PrintSettings s = grid.pageSettings();
    s.paper = 0;
    s.orientation = 0;
    s.leftMargin = s.topMargin = s.rightMargin = s.bottomMargin = kMargin;
    s.rowsPerPage = 0;
    s.scale = 0;
    s.printOption = 6;
    settings = s;
    grid.applySettings(settings);

    const std::vector<int> widths = textWidths();
    int total = 0;
    for (int w : widths)
        total += w;
    const int avail = grid.printableWidth() - settings.leftMargin - settings.rightMargin;
    const int extra = total >= avail || m == 0 ? 0 : (avail - total) / m;
    for (int j = 1; j <= m; ++j)
        grid.setColumnWidth(j, widths[static_cast<std::size_t>(j - 1)] + extra);
}

std::vector<std::string> entryColumnTitles()
{
    std::vector<std::string> titles;
    for (std::string_view t : ledger::kColumnTitles)
        titles.push_back(text::gbk(t));
    return titles;
}

} // namespace lumo::output
