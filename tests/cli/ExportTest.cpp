/*
 * Runs the export command of the CLI against data folders built by EntryFile and checks what it
 * writes. The main test builds the expected sheet from the output of list for the same view. The
 * header row goes in row 0, the listed rows below it, and the three totals under them. That grid
 * is then compared with the workbook read back from the file. Other tests cover the query filters,
 * the CSV and XLSX flags, and a write that fails (exit 1). They also cover a missing target flag,
 * which is a usage error (exit 2).
 */
#include "CliRun.h"

#include "common/EntryFile.h"
#include "output/XlsReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace lumo::test {
namespace {

using namespace xls;

// Splits on every separator with getline, so a trailing separator gives no empty last part, and
// empty text gives an empty vector. An empty line inside the text stays as an empty part, e.g.
// "a\n\nb" gives {"a", "", "b"}, which is how the end of the row block is found below.
std::vector<std::string> splitOn(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        out.push_back(part);
    return out;
}

// Reads the exported file byte for byte into a string, which is the form readWorkbook and the CSV
// comparison take.
std::string fileText(const std::string& path)
{
    const auto bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The file holds what list shows for the same view: the rows in its order without the note, then
// the statistics panel's totals.
TEST(CliExport, WritesWhatTheListShows)
{
    EntryFile file;
    file.add(2024, 1, 10, "收入", 1234.5, "张三", "工资", "ＡＢＣ公司", "不导出的备注");
    file.add(2024, 1, 12, "支出", 0.1, "李四", "交通", "公交", "月票");
    file.add(2023, 12, 31, "支出", 7);
    file.add(2023, 10, 1, "支出", 99); // outside the three months
    file.store.close();
    // Export and list get the same view arguments so that both choose the same rows. The fixed
    // date makes three-months take the 2023-12-31 entry but not the 2023-10-01 one.
    const std::vector<std::string> view = {"--data",       file.run.str(), "--view",
                                           "three-months", "--today",      "2024-01-15"};
    const std::string target = file.run.file("导出.xls");

    std::vector<std::string> exportArgs = {"export", "--xls", target};
    exportArgs.insert(exportArgs.end(), view.begin(), view.end());
    const CliRun run = runCli(exportArgs);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "导出EXCEL文件成功! \n");

    std::vector<std::string> listArgs = {"list"};
    listArgs.insert(listArgs.end(), view.begin(), view.end());
    const std::vector<std::string> lines = splitOn(runCli(listArgs).out, '\n');

    Grid expected;
    // The fourth title keeps its trailing space, since the cells are compared exactly.
    const char* const titles[] = {"发生日期", "姓名", "类别", "金额 ", "事项分类", "收支对象"};
    for (std::uint32_t k = 0; k < 6; ++k)
        expected[{0, k}] = titles[k];
    std::uint32_t row = 1;
    // Grid rows start at 1 under the header while list lines start at 0, hence lines[row - 1]. The
    // loop stops at the first empty line, so three listed rows leave row at 4. Only the first six
    // fields are copied, because the list line carries more fields than the sheet has columns.
    for (; row <= lines.size() && !lines[row - 1].empty(); ++row) {
        const std::vector<std::string> cells = splitOn(lines[row - 1], '\t');
        for (std::uint32_t k = 0; k < 6; ++k)
            expected[{row, k}] = cells.at(k);
    }
    ASSERT_EQ(row, 4u) << "three rows listed";
    const char* const captions[] = {"收入总额:", "支出总额:", "剩余总额:"};
    for (std::uint32_t j = 0; j < 3; ++j) {
        expected[{row + j, 0}] = captions[j];
        expected[{row + j, 1}] = splitOn(lines.at(row + 1 + j), '\t').at(1);
    }
    // Amounts as the list shows them, totals as the statistics panel writes them.
    EXPECT_EQ(expected.at({2, 3}), "1,234.50");
    // Only the 1234.5 entry is income in this view, so the income total equals it.
    EXPECT_EQ(expected.at({4, 1}), "1,234.5");
    expectCells(readWorkbook(fileText(target)), expected);
}

TEST(CliExport, FailedWriteIsAFailure)
{
    EntryFile file;
    file.add(2024, 1, 10, "收入", 1);
    file.store.close();
    // The folder "missing" does not exist. The export must fail and must not create it, as the
    // last check shows.
    const std::string target = file.run.file("missing/out.xls");
    const CliRun run = runCli({"export", "--data", file.run.str(), "--xls", target, "--view", "all"});
    // Code 1 marks a failed run, as opposed to code 2 for a usage error.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("导出EXCEL文件失败"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(target), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(file.run.file("missing")));
}

// With the query's conditions the file holds what the query panel finds.
TEST(CliExport, QueryChoosesTheRows)
{
    EntryFile file;
    file.add(2024, 1, 10, "收入", 1234.5, "张三", "工资");
    file.add(2024, 1, 12, "支出", 0.1, "李四", "交通");
    file.add(2024, 3, 1, "支出", 7, "李四", "交通");
    file.store.close();
    const std::string target = file.run.file("query.xls");
    // Only the 2024-01-12 entry matches both the person and the dates. The 2024-03-01 entry of the
    // same person falls after --to.
    const CliRun run = runCli({"export", "--data", file.run.str(), "--xls", target, "--from", "2024-01-01",
                               "--to", "2024-02-01", "--person", "李四"});
    ASSERT_EQ(run.code, 0) << run.err;
    const Workbook book = readWorkbook(fileText(target));
    EXPECT_EQ(book.cells.at({1, 1}).text, "李四");
    EXPECT_EQ(book.cells.at({1, 3}).text, "0.10");
    // The income caption right after the first data row proves that exactly one row was exported.
    EXPECT_EQ(book.cells.at({2, 0}).text, "收入总额:") << "one row found";
}

// --csv and --xlsx write the same list in the newer formats, whatever the file's extension, and
// their lists are not limited to what a .xls sheet holds.
TEST(CliExport, CsvAndXlsxWriteTheSameList)
{
    EntryFile file;
    file.add(2024, 1, 10, "收入", 1234.5, "张三", "工资", "ＡＢＣ公司", "备注");
    file.store.close();
    // The .txt extension shows that the --csv flag, not the name, chooses the format.
    const std::string csv = file.run.file("list.txt");
    const CliRun wroteCsv = runCli({"export", "--data", file.run.str(), "--csv", csv, "--view", "all"});
    ASSERT_EQ(wroteCsv.code, 0) << wroteCsv.err;
    EXPECT_EQ(wroteCsv.out, "导出CSV文件成功! \n");
    // The CSV has CRLF line ends and keeps the note as a seventh column. Amounts appear without
    // thousands separators, while totals show no trailing zeros and an expense total of 0.
    EXPECT_EQ(fileText(csv), "\xEF\xBB\xBF发生日期,姓名,类别,金额 ,事项分类,收支对象,备注\r\n"
                             "2024-01-10,张三,收入,1234.50,工资,ＡＢＣ公司,备注\r\n"
                             "收入总额:,1234.5\r\n支出总额:,0\r\n剩余总额:,1234.5\r\n");
    const std::string xlsx = file.run.file("list.xlsx");
    const CliRun wroteXlsx = runCli({"export", "--data", file.run.str(), "--xlsx", xlsx, "--view", "all"});
    ASSERT_EQ(wroteXlsx.code, 0) << wroteXlsx.err;
    EXPECT_EQ(wroteXlsx.out, "导出EXCEL文件成功! \n");
    // An .xlsx file is a zip package, so its first two bytes are the zip signature.
    EXPECT_EQ(fileText(xlsx).substr(0, 2), "PK");
}

TEST(CliExport, MissingXlsIsAUsageError)
{
    EntryFile file;
    file.store.close();
    // Export without any target file flag is a usage error.
    EXPECT_EQ(runCli({"export", "--data", file.run.str()}).code, 2);
}

} // namespace
} // namespace lumo::test
