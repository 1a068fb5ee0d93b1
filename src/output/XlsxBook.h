#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace lumo::output {

// A workbook in the Office Open XML format (.xlsx), written through libxlsxwriter: sheets of texts
// and real numbers (amounts with two decimals and thousands separators, shares as percentages) and
// native doughnut charts over a sheet's cells. Rows and columns count from 0; texts are UTF-8.
//
// The file appears whole or not at all: the workbook is written beside it under a temporary name
// and then renamed over it.
class XlsxBook
{
public:
    enum class Style
    {
        Plain,
        Heading, // bold, larger: a sheet's title
        Bold,    // a table's column titles and total rows
        Amount,  // #,##0.00
        Count,   // 0
        Percent, // 0.0%, the value a fraction (0.25 shows 25.0%)
        Date,    // yyyy-mm-dd, the value a day count (day 0 is 30 December 1899, as stored)
    };

    // Nothing is written before save.
    explicit XlsxBook(std::filesystem::path path);
    ~XlsxBook();
    XlsxBook(const XlsxBook&) = delete;
    XlsxBook& operator=(const XlsxBook&) = delete;

    // Adds a sheet and returns its number. A name a sheet cannot have (empty, over 31 characters,
    // one of []:*?/\, or taken) is made fit: such characters become "_", it is cut and numbered.
    int addSheet(std::string_view name);
    void text(int sheet, int row, int column, std::string_view utf8, Style style = Style::Plain);
    void number(int sheet, int row, int column, double value, Style style = Style::Plain);
    void columnWidth(int sheet, int column, double characters);
    // A doughnut chart titled `title` of the values in rows [firstRow, lastRow] of `valueColumn`,
    // named by the texts of `nameColumn`, with each slice's share as its label; its top-left corner
    // at (atRow, atColumn).
    void doughnut(int sheet, std::string_view title, int firstRow, int lastRow, int nameColumn,
                  int valueColumn, int atRow, int atColumn);

    // Writes the workbook; false with the reason (Chinese) in `error`, the file left as it was.
    bool save(std::string& error);

private:
    struct Book;
    std::filesystem::path m_path;
    std::unique_ptr<Book> m_book;
};

} // namespace lumo::output
