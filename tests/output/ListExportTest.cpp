// The list exported as CSV and as .xlsx, read back by LibreOffice: the column titles, a line per
// row in the list's order with the date as a date and the amount as a number, and the three totals
// of the statistics panel; Chinese texts come back whole from the UTF-8 CSV.

#include "output/ListExport.h"

#include "OfficeReadback.h"
#include "ledger/AmountText.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumo;
using namespace lumo::test;

namespace {

// Builds a list row for the export tests. The date is stored as a day count and also written as
// text, and the amount is stored both as a number and as text.
ledger::EntryRow row(int y, int m, int d, const char* type, double amount, const char* note)
{
    ledger::EntryRow r;
    r.date = store::ole::fromCivil(y, m, d);
    r.amount = amount;
    // The counterparty holds a comma, and the callers pass a note with double quotes, so the CSV
    // writer has to quote and escape these fields.
    r.cells = ledger::Cells::Texts{ledger::entryDateText(r.date),
                                   text::gbk("张三"),
                                   text::gbk(type),
                                   ledger::entryAmountText(amount),
                                   text::gbk("餐饮"),
                                   text::gbk("超市, 东门"),
                                   text::gbk(note)};
    return r;
}

// Two entries under a statistics title: an expense of 1234.5 on May 3 and an income of 8000 on May
// 9.
ledger::ListState listState()
{
    ledger::ListState state;
    state.showView({row(2024, 5, 3, "支出", 1234.5, "午饭 \"两人\""), row(2024, 5, 9, "收入", 8000, "")},
                   "全部记录统计");
    return state;
}

} // namespace

TEST(ListExportTest, TheFormatFollowsTheExtension)
{
    EXPECT_EQ(output::exportFormatOf("a.CSV"), output::ExportFormat::Csv);
    EXPECT_EQ(output::exportFormatOf("a.xlsx"), output::ExportFormat::Xlsx);
    EXPECT_EQ(output::exportFormatOf("a.Xls"), output::ExportFormat::Xls);
    EXPECT_EQ(output::exportFormatOf("a"), output::ExportFormat::Xls);
}

TEST(ListExportTest, LibreOfficeReadsBothFormatsBack)
{
    SKIP_WITHOUT_OFFICE_READERS();
    const ledger::ListState state = listState();
    TempDir dir;
    const std::string xlsx = dir.file("list.xlsx");
    const std::string csv = dir.file("list.csv");
    // The same state is written once in each format, to files that differ only in extension.
    EXPECT_TRUE(output::exportList(state, xlsx).written);
    const auto csvResult = output::exportList(state, csv);
    EXPECT_TRUE(csvResult.written);
    EXPECT_EQ(csvResult.message, "导出CSV文件成功! ");
    // The CSV starts with the UTF-8 byte order mark EF BB BF.
    EXPECT_EQ(fileText(csv).substr(0, 3), "\xEF\xBB\xBF") << "a byte order mark";

    const double may9 = store::ole::fromCivil(2024, 5, 9);
    std::string error;
    // The .xlsx file is converted to .xls and read back cell by cell, grouped by sheet.
    const auto workbook = readWorkbookCells(dir, xlsx, error);
    ASSERT_TRUE(error.empty()) << error;
    const Grid& sheet = workbook.at("收支记录");
    EXPECT_EQ(sheet.at({0, 0}), "text:发生日期");
    EXPECT_EQ(sheet.at({0, 6}), "text:备注");
    // Newest first, as the list shows them.
    EXPECT_EQ(sheet.at({1, 0}), "date:" + std::to_string(static_cast<int>(may9)) + ".0");
    EXPECT_EQ(sheet.at({1, 2}), "text:收入");
    EXPECT_EQ(sheet.at({1, 3}), "number:8000.0");
    EXPECT_EQ(sheet.at({2, 3}), "number:1234.5");
    EXPECT_EQ(sheet.at({2, 5}), "text:超市, 东门");
    EXPECT_EQ(sheet.at({2, 6}), "text:午饭 \"两人\"");
    // Three totals follow the entries: income 8000, expense 1234.5 and the rest, 8000 - 1234.5 =
    // 6765.5.
    EXPECT_EQ(sheet.at({3, 0}), "text:收入总额:");
    EXPECT_EQ(sheet.at({3, 1}), "number:8000.0");
    EXPECT_EQ(sheet.at({4, 1}), "number:1234.5");
    EXPECT_EQ(sheet.at({5, 1}), "number:6765.5");

    TempDir csvDir;
    // The CSV is opened through LibreOffice's CSV import filter with the options given, so that
    // quoted fields and types are read the intended way.
    const auto fromCsv = readWorkbookCells(csvDir, csv, error, "Text - txt - csv (StarCalc):44,34,76,1");
    ASSERT_TRUE(error.empty()) << error;
    // A CSV file reads back as a single sheet, whatever its name.
    ASSERT_EQ(fromCsv.size(), 1u);
    const Grid& lines = fromCsv.begin()->second;
    // In the CSV header, the amount title ends with a space.
    EXPECT_EQ(lines.at({0, 3}), "text:金额 ");
    EXPECT_EQ(lines.at({1, 0}), "date:" + std::to_string(static_cast<int>(may9)) + ".0");
    EXPECT_EQ(lines.at({1, 3}), "number:8000.0");
    EXPECT_EQ(lines.at({2, 3}), "number:1234.5");
    EXPECT_EQ(lines.at({2, 5}), "text:超市, 东门");
    EXPECT_EQ(lines.at({2, 6}), "text:午饭 \"两人\"");
    EXPECT_EQ(lines.at({5, 0}), "text:剩余总额:");
    EXPECT_EQ(lines.at({5, 1}), "number:6765.5");
}

// The directory "missing" does not exist, so creating the file fails for both formats.
TEST(ListExportTest, AFileThatCannotBeWrittenSaysWhy)
{
    const ledger::ListState state = listState();
    TempDir dir;
    for (const char* name : {"missing/list.csv", "missing/list.xlsx"}) {
        const auto result = output::exportList(state, dir.file(name));
        EXPECT_FALSE(result.written) << name;
        // Only the failure part of the message is fixed; the rest may vary.
        EXPECT_NE(result.message.find("失败: 无法创建文件"), std::string::npos) << result.message;
    }
}
