#include "output/XlsWriter.h"

#include "XlsReader.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using lumo::output::XlsWriter;
using namespace lumo::test::xls;

Workbook roundTrip(const Grid& grid)
{
    XlsWriter writer;
    for (const auto& [where, text] : grid)
        EXPECT_TRUE(writer.setCell(where.first, where.second, text));
    const Workbook book = readWorkbook(writer.fileBytes());
    expectCells(book, grid);
    return book;
}

TEST(XlsWriterTest, ExportLayoutWithChineseAndFullWidthTexts)
{
    const Grid grid{
        {{0, 0}, "发生日期"},  {{0, 1}, "姓名"},     {{0, 3}, "金额 "},        {{1, 0}, "2014-03-05"},
        {{1, 1}, "张三"},      {{1, 3}, "1,234.50"}, {{1, 4}, "ＡＢＣ１２３"}, {{1, 5}, ""},
        {{2, 0}, "收入总额:"}, {{2, 1}, "1,234.5"},  {{3, 0}, "支出总额:"},    {{3, 1}, "0"},
        {{4, 0}, "剩余总额:"}, {{4, 1}, "-0.5"},     {{5, 2}, "😀 emoji"},
    };
    const Workbook book = roundTrip(grid);
    EXPECT_EQ(book.strings.size(), 14u); // the empty text is a blank cell, not a string
    EXPECT_EQ(u16At(book.dimensions, 8), 0u);
    EXPECT_EQ(u16At(book.dimensions, 10), 6u);
}

TEST(XlsWriterTest, RepeatedTextsShareOneString)
{
    const Workbook book = roundTrip({{{0, 0}, "a"}, {{1, 0}, "a"}, {{1, 1}, "b"}, {{2, 2}, "a"}});
    EXPECT_EQ(book.strings, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(book.sstTotal, 4u);
}

TEST(XlsWriterTest, EmptyGrid)
{
    const Workbook book = roundTrip({});
    EXPECT_TRUE(book.strings.empty());
    EXPECT_EQ(book.dimensions, std::string(14, '\0'));
    EXPECT_EQ(book.stream.size(), 4096u);
}

TEST(XlsWriterTest, InvalidUtf8BecomesReplacementCharacter)
{
    XlsWriter writer;
    writer.setCell(0, 0,
                   "a\xFF"
                   "b\xE4\xB8");
    const Workbook book = readWorkbook(writer.fileBytes());
    EXPECT_EQ(book.cells.at({0, 0}).text, "a\xEF\xBF\xBD"
                                          "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(XlsWriterTest, CellsOutsideTheSheetAreRefused)
{
    XlsWriter writer;
    EXPECT_TRUE(writer.setCell(65535, 255, "x"));
    EXPECT_FALSE(writer.setCell(65536, 0, "x"));
    EXPECT_FALSE(writer.setCell(0, 256, "x"));
    EXPECT_EQ(writer.cellCount(), 1u);
}

// Cells may be set in any order and set again: the sheet holds each cell once, with its last text,
// in row and column order.
TEST(XlsWriterTest, CellsSetOutOfOrderOrTwice)
{
    XlsWriter writer;
    for (const auto& [row, column, text] : std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>>{
             {5, 1, "e"}, {0, 2, "a"}, {5, 0, "d"}, {2, 7, "c"}, {0, 2, "A"}, {2, 3, "b"}, {5, 1, "E"}})
        writer.setCell(row, column, text);
    EXPECT_EQ(writer.cellCount(), 5u);
    const Workbook book = readWorkbook(writer.fileBytes());
    std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, std::string>> cells;
    for (const auto& [where, cell] : book.cells)
        cells.emplace_back(where, cell.text);
    EXPECT_EQ(cells, (std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, std::string>>{
                         {{0, 2}, "A"}, {{2, 3}, "b"}, {{2, 7}, "c"}, {{5, 0}, "d"}, {{5, 1}, "E"}}));
    // The records follow each other in the same order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
    const auto u16 = [](const std::string& d, std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at]) |
                                          static_cast<unsigned char>(d[at + 1]) << 8);
    };
    for (const Record& r : book.records)
        if (r.id == 0x00FD) order.emplace_back(u16(r.data, 0), u16(r.data, 2));
    EXPECT_EQ(order.size(), 5u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// Long texts split over CONTINUE records at many positions, with surrogate pairs at the borders.
TEST(XlsWriterTest, LongTextsContinueAcrossRecords)
{
    Grid grid;
    for (std::uint32_t row = 0; row < 12; ++row) {
        std::string text(row, 'x');
        for (int i = 0; i < 1500 + static_cast<int>(row) * 7; ++i)
            text += (i + static_cast<int>(row)) % 3 == 0 ? "😀" : (i % 2 ? "备" : "n");
        grid[{row, 6}] = text;
        grid[{row, 0}] = std::to_string(row);
    }
    grid[{20, 0}] = std::string(9000, 'L');
    const Workbook book = roundTrip(grid);
    EXPECT_GE(book.continueCount, 5u);
}

// Enough distinct strings for several EXTSST buckets of more than eight, and a stream that needs
// more FAT sectors than the header lists (DIFAT sectors).
TEST(XlsWriterTest, LargeWorkbookUsesDifatSectors)
{
    Grid grid;
    for (std::uint32_t row = 0; row < 1800; ++row)
        grid[{row, 1}] = std::to_string(row) + std::string(2000, static_cast<char>('a' + row % 26));
    XlsWriter writer;
    for (const auto& [where, text] : grid)
        writer.setCell(where.first, where.second, text);
    const std::string file = writer.fileBytes();
    EXPECT_GT(u32At(file, 44), 109u);
    EXPECT_GE(u32At(file, 72), 1u);
    expectCells(readWorkbook(file), grid);
}

TEST(XlsWriterTest, SaveWritesTheFile)
{
    lumo::test::TempDir dir;
    XlsWriter writer;
    writer.setCell(0, 0, "发生日期");
    ASSERT_TRUE(writer.save(dir.file("out.xls"))) << writer.errorText();
    EXPECT_TRUE(writer.errorText().empty());
    const auto bytes = lumo::test::readBytes(dir.file("out.xls"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), writer.fileBytes());
}

TEST(XlsWriterTest, SaveFailsWhenTheFileCannotBeWritten)
{
    lumo::test::TempDir dir;
    // The reason is the system's, in Chinese.
    const std::vector<std::pair<std::string, std::string>> targets{
        {dir.file("missing/out.xls"), "没有那个文件或目录"},
#ifdef _WIN32
        {dir.str(), "权限不够"}}; // Windows refuses to open a folder as a file with EACCES
#else
        {dir.str(), "是一个目录"}};
#endif
    for (const auto& [target, reason] : targets) {
        XlsWriter writer;
        writer.setCell(0, 0, "x");
        EXPECT_FALSE(writer.save(target)) << target;
        EXPECT_EQ(writer.errorText(), "无法创建文件 “" + target + "”: " + reason);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

} // namespace
