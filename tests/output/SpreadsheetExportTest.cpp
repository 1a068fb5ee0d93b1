/*
 * Saves entry lists through SpreadsheetExport and reads the .xls back with the reader from
 * XlsReader.h, checking every cell's position and text, that no entry's seventh field reaches the
 * sheet, and the exact success message. A second test saves into a folder that does not exist and
 * checks that the failure message starts with the failure text, names the target and that the
 * folder is not created.
 */
#include "output/SpreadsheetExport.h"

#include "ListOf.h"

#include "XlsReader.h"
#include "common/TempDir.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using lumo::test::Cells;
using lumo::test::listOf;

using lumo::output::SpreadsheetExport;
using namespace lumo::test::xls;

// readWorkbook takes the file's bytes as one string, so the file is read whole.
std::string fileText(const std::string& path)
{
    const auto bytes = lumo::test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The totals are handed over as ready texts and must come back unchanged, "-0.5" included, in
// column 1 of the three total rows.
const std::array<std::string, 3> kTotals = {"1,234.50", "0.00", "-0.5"};

struct LayoutCase
{
    const char* name;
    std::vector<Cells> rows; // newest first, as the list orders them
    Grid cells;              // row and column counted from 0
};

// Saves the list and reads the file back: exactly the cells of the layout, every one a text cell.
TEST(SpreadsheetExportTest, CellLayout)
{
    // With n rows the titles take row 0, the entries rows 1 to n and the totals rows n+1 to n+3;
    // for the empty list row 0 stays empty and the totals still start at row 1.
    const std::vector<LayoutCase> cases = {
        {"empty list: no title row, totals in rows 2 to 4",
         {},
         {{{1, 0}, "收入总额:"},
          {{1, 1}, "1,234.50"},
          {{2, 0}, "支出总额:"},
          {{2, 1}, "0.00"},
          {{3, 0}, "剩余总额:"},
          {{3, 1}, "-0.5"}}},
        {"three rows: titles, rows as listed, totals in rows 5 to 7, note left out",
         {{"2014-03-05", "张三", "收入", "1,234.50", "工资", "ＡＢＣ公司１２３", "备注一"},
          {"2014-03-04", "李四", "支出", "0.10", "饮食", "", "长长的备注"},
          {"2014-03-01", "Ｔｏｍ", "支出", "12,000,000.00", "其它 ", "😀 shop", "x"}},
         {{{0, 0}, "发生日期"},      {{0, 1}, "姓名"},      {{0, 2}, "类别"},
          {{0, 3}, "金额 "},         {{0, 4}, "事项分类"},  {{0, 5}, "收支对象"},
          {{1, 0}, "2014-03-05"},    {{1, 1}, "张三"},      {{1, 2}, "收入"},
          {{1, 3}, "1,234.50"},      {{1, 4}, "工资"},      {{1, 5}, "ＡＢＣ公司１２３"},
          {{2, 0}, "2014-03-04"},    {{2, 1}, "李四"},      {{2, 2}, "支出"},
          {{2, 3}, "0.10"},          {{2, 4}, "饮食"},      {{2, 5}, ""},
          {{3, 0}, "2014-03-01"},    {{3, 1}, "Ｔｏｍ"},    {{3, 2}, "支出"},
          {{3, 3}, "12,000,000.00"}, {{3, 4}, "其它 "},     {{3, 5}, "😀 shop"},
          {{4, 0}, "收入总额:"},     {{4, 1}, "1,234.50"},  {{5, 0}, "支出总额:"},
          {{5, 1}, "0.00"},          {{6, 0}, "剩余总额:"}, {{6, 1}, "-0.5"}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        lumo::test::TempDir dir;
        const lumo::ledger::EntryList list = listOf(c.rows);
        const SpreadsheetExport::Result result = SpreadsheetExport(list, kTotals).save(dir.file("out.xls"));
        EXPECT_TRUE(result.written);
        // The message is compared exactly, its trailing space included.
        EXPECT_EQ(result.message, "导出EXCEL文件成功! ");
        const Workbook book = readWorkbook(fileText(dir.file("out.xls")));
        expectCells(book, c.cells);
        // Every cell is compared with every row's note, so each note here must differ from all
        // exported texts, including the blank cell at row 2, column 5.
        for (const Cells& row : c.rows)
            for (const auto& [where, cell] : book.cells)
                EXPECT_NE(cell.text, row[6]) << "the note reached the sheet";
    }
}

TEST(SpreadsheetExportTest, FailedWriteIsReportedWithTheReason)
{
    lumo::test::TempDir dir;
    // The parent folder "missing" is never created, so the save has to fail.
    const std::string target = dir.file("missing/out.xls");
    const lumo::ledger::EntryList list = listOf({{"2014-03-05", "张三", "收入", "1.00", "工资", "", ""}});
    const SpreadsheetExport::Result result = SpreadsheetExport(list, kTotals).save(target);
    EXPECT_FALSE(result.written);
    // Position 0 means the message begins with the failure text.
    EXPECT_EQ(result.message.find("导出EXCEL文件失败"), 0u) << result.message;
    EXPECT_NE(result.message.find(target), std::string::npos) << result.message;
    EXPECT_EQ(result.message.find("成功"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

} // namespace
