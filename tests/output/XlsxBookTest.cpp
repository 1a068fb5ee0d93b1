// The .xlsx workbook: read back by LibreOffice, its numbers are numbers (not texts) with the values
// written, its texts are texts, every sheet is there under a name a sheet can have, and a doughnut
// chart is a native chart of the workbook. A workbook that cannot be written says why and leaves no
// file.

#include "output/XlsxBook.h"

#include "OfficeReadback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using lumo::output::XlsxBook;
using namespace lumo::test;

namespace {

using Style = XlsxBook::Style;

} // namespace

TEST(XlsxBookTest, LibreOfficeReadsNumbersAsNumbersAndEverySheet)
{
    SKIP_WITHOUT_OFFICE_READERS();
    TempDir dir;
    const std::string path = dir.file("report.xlsx");
    XlsxBook book(path);
    const int shares = book.addSheet("按分类");
    book.text(shares, 0, 0, "2024年5月 全部", Style::Heading);
    book.text(shares, 1, 0, "事项分类", Style::Bold);
    book.text(shares, 1, 1, "金额", Style::Bold);
    book.text(shares, 1, 2, "占比", Style::Bold);
    book.text(shares, 2, 0, "餐饮");
    book.number(shares, 2, 1, 1234.5, Style::Amount);
    book.number(shares, 2, 2, 0.75, Style::Percent);
    book.text(shares, 3, 0, "交通");
    book.number(shares, 3, 1, 411.5, Style::Amount);
    book.number(shares, 3, 2, 0.25, Style::Percent);
    book.number(shares, 4, 1, 12, Style::Count);
    book.columnWidth(shares, 0, 20);
    book.doughnut(shares, "支出占比", 2, 3, 0, 1, 6, 0);
    // Names a sheet cannot have are made fit: no []:*?/\\, unique, at most 31 characters.
    for (const char* name :
         {"a/b:c", "a/b:c", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五"}) {
        const int sheet = book.addSheet(name);
        book.text(sheet, 0, 0, name);
    }
    std::string error;
    ASSERT_TRUE(book.save(error)) << error;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.str()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"report.xlsx"}) << "no temporary is left beside the workbook";

    // A native chart of the workbook, not a picture.
    EXPECT_NE(fileText(path).find("xl/charts/chart1.xml"), std::string::npos);

    const std::map<std::string, Grid> sheets = readWorkbookCells(dir, path, error);
    ASSERT_TRUE(error.empty()) << error;
    std::vector<std::string> names;
    for (const auto& [name, cells] : sheets)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "a_b_c", "a_b_c (2)",
                         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一", "按分类"}));
    EXPECT_EQ(sheets.at("按分类"), (Grid{{{0, 0}, "text:2024年5月 全部"},
                                         {{1, 0}, "text:事项分类"},
                                         {{1, 1}, "text:金额"},
                                         {{1, 2}, "text:占比"},
                                         {{2, 0}, "text:餐饮"},
                                         {{2, 1}, "number:1234.5"},
                                         {{2, 2}, "number:0.75"},
                                         {{3, 0}, "text:交通"},
                                         {{3, 1}, "number:411.5"},
                                         {{3, 2}, "number:0.25"},
                                         {{4, 1}, "number:12.0"}}));
}

TEST(XlsxBookTest, AWorkbookThatCannotBeWrittenSaysWhyAndLeavesNothing)
{
    TempDir dir;
    const std::string path = dir.file("missing/report.xlsx");
    {
        XlsxBook book(path);
        book.number(book.addSheet("x"), 0, 0, 1);
        std::string error;
        EXPECT_FALSE(book.save(error));
        EXPECT_NE(error.find("无法"), std::string::npos) << error;
        EXPECT_NE(error.find("report.xlsx"), std::string::npos) << error;
    }
    // Replacing a file: the old one stays until the new one is whole, then the new one is there.
    const std::string existing = dir.file("old.xlsx");
    writeBytes(existing, {'o', 'l', 'd'});
    XlsxBook book(existing);
    book.text(book.addSheet("x"), 0, 0, "new");
    std::string error;
    ASSERT_TRUE(book.save(error)) << error;
    EXPECT_NE(fileText(existing).substr(0, 2), "ol");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}
