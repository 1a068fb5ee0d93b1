// Bills as .xlsx workbooks: the workbooks are written here, with the same writer the program uses
// for its own exports (strings shared or inline, real dates and numbers), or put together part by
// part when a workbook has to be unusual or broken.

#include "bills/XlsxTable.h"
#include "bills/BillEntries.h"
#include "bills/BillFile.h"
#include "common/TempDir.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace lumo;
using namespace lumo::bills;
using store::ole::fromCivil;

namespace {

// A workbook of one sheet written by `fill`; with `inlineStrings` the strings sit in their cells
// rather than in the shared strings part.
std::string writtenWorkbook(const test::TempDir& dir, bool inlineStrings,
                            const std::function<void(lxw_workbook*, lxw_worksheet*)>& fill)
{
    // Both string modes can be written into one TempDir in a single test, so the file name follows
    // the mode; otherwise the inline workbook would overwrite the shared one while both paths are
    // still in use.
    const std::string path = dir.file(inlineStrings ? "inline.xlsx" : "shared.xlsx");
    lxw_workbook_options options{};
    // libxlsxwriter's constant-memory mode writes each string into its own cell as an inline
    // string rather than into the shared strings table, which is how the inline case is produced.
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    // A null tmpdir leaves libxlsxwriter's temporary files in the system's default place.
    options.tmpdir = nullptr;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    // The workbook gets one worksheet with the default name, and `fill` writes its cells through
    // both handles before anything is saved.
    fill(book, workbook_add_worksheet(book, nullptr));
    // The file only reaches the disk in workbook_close; a failure there fails the test, but the
    // path is still returned, so the reader later gives its own reason for the broken file.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return path;
}

// A zip archive of the given parts, as bytes.
std::string zipOf(const test::TempDir& dir, const std::map<std::string, std::string>& parts)
{
    // Every call writes the same archive name with ZIP_TRUNCATE, so each call replaces the archive
    // before it; the bytes are read back before returning, so earlier results are not lost.
    const std::string path = dir.file("parts.zip");
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : parts) {
        // With freep set to 0, libzip does not take ownership of the text and reads it only when
        // zip_close writes the archive, so `parts` must outlive that call, which it does as a
        // reference held across the whole function.
        zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
        zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
    }
    // Nothing is written to the file before zip_close; an error there fails the test, though
    // whatever bytes are on disk are still returned.
    EXPECT_EQ(zip_close(zip), 0);
    const std::vector<unsigned char> bytes = test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string sheetXml(const std::string& rows)
{
    // The rows go directly into sheetData in the main spreadsheet namespace with nothing else
    // around them, the smallest sheet part the reader has to accept.
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>";
}

// An archive whose only part is a first sheet with these rows.
std::string sheetZip(const test::TempDir& dir, const std::string& rows)
{
    // With only this part there are no workbook, relationships, styles or shared strings, so the
    // reader has to find the sheet by its sheet1 path alone.
    return zipOf(dir, {{"xl/worksheets/sheet1.xml", sheetXml(rows)}});
}

// The archive with the uncompressed size of one part changed in both of its headers.
std::string withDeclaredSize(std::string zip, const std::string& name, std::uint32_t size)
{
    // Writes `size` as four little-endian bytes starting at `at`; for a size of 12 the bytes are
    // 0C 00 00 00.
    const auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    // Each local file header starts with PK\3\4, holds the uncompressed size 22 bytes in and the
    // file name from byte 30, as the zip format lays it out; only headers whose name matches are
    // changed.
    for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
         at = zip.find("PK\x03\x04", at + 1))
        if (zip.compare(at + 30, name.size(), name) == 0) put(at + 22);
    // Central directory entries start with PK\1\2, with the uncompressed size at byte 24 and the
    // name at byte 46; changing both keeps the two records in agreement, so only the declared size
    // differs from the real one.
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
         at = zip.find("PK\x01\x02", at + 1))
        if (zip.compare(at + 46, name.size(), name) == 0) put(at + 24);
    return zip;
}

// Fills libxlsxwriter's date-time in field order: year, month, day, hour, minute, and the seconds
// as a double.
lxw_datetime dateTime(int year, int month, int day, int hour, int minute, double second)
{
    return {year, month, day, hour, minute, second};
}

} // namespace

// Every kind of cell comes out as the text the bill parsers read, with strings both shared and
// inline: rich text runs joined, a formula's text result, booleans, dates by their number format,
// and numbers in their shortest exact form without an exponent; missing cells and rows are empty.
TEST(XlsxTableTest, CellsOfEveryKindAsText)
{
    test::TempDir dir;
    // Both passes are checked against one expected table, so shared and inline strings must be
    // read into identical text.
    for (const bool inlineStrings : {false, true}) {
        const std::string path =
            writtenWorkbook(dir, inlineStrings, [](lxw_workbook* book, lxw_worksheet* sheet) {
                lxw_format* stamp = workbook_add_format(book);
                // A custom code with y, m, d, h and s outside quotes and brackets, so the reader
                // has to print the serial number as a date-time.
                format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");
                lxw_format* day = workbook_add_format(book);
                // A built-in format has no format code in the workbook, so the reader must know
                // from the id alone that it is a date, as the expected "2024-02-29 00:00:00"
                // shows.
                format_set_num_format_index(day, 14);
                lxw_format* money = workbook_add_format(book);
                // The d in [Red] is inside brackets and ¥ is inside quotes, so this format is not
                // a date and 1234.56 stays a plain number.
                format_set_num_format(money, "[Red]\"¥\"#,##0.00");
                lxw_format* bold = workbook_add_format(book);
                format_set_bold(bold);
                // The leading tab and trailing space are expected to be trimmed, giving "楼下面馆".
                worksheet_write_string(sheet, 0, 0, "\t楼下面馆 ", nullptr);
                lxw_rich_string_tuple first{bold, const_cast<char*>("牛肉")};
                lxw_rich_string_tuple second{nullptr, const_cast<char*>("面 ")};
                lxw_rich_string_tuple* rich[] = {&first, &second, nullptr};
                // Written at column C, so B stays empty; the bold run and the plain run are joined
                // into "牛肉面", and the trailing space is trimmed.
                worksheet_write_rich_string(sheet, 0, 2, rich, nullptr);
                // The cached result "AB" is what the reader must return, not the formula.
                worksheet_write_formula_str(sheet, 0, 3, "=\"A\"&\"B\"", nullptr, "AB");
                // Booleans are expected as TRUE and FALSE.
                worksheet_write_boolean(sheet, 0, 4, 1, nullptr);
                worksheet_write_boolean(sheet, 0, 5, 0, nullptr);
                // Row 2 is left out.
                worksheet_write_number(sheet, 2, 0, 12.5, nullptr);
                worksheet_write_number(sheet, 2, 1, 1234.56, money);
                worksheet_write_number(sheet, 2, 2, -3, nullptr);
                // A 16-digit transaction number must come out whole as "4200001234567890", not in
                // exponent form, or the bill number would lose its digits.
                worksheet_write_number(sheet, 2, 3, 4200001234567890.0, nullptr);
                // 0.1 must print as "0.1", the shortest text that reads back as the same double,
                // not with the binary value's long tail of digits.
                worksheet_write_number(sheet, 2, 4, 0.1, nullptr);
                worksheet_write_number(sheet, 2, 5, 1e22, nullptr);
                lxw_datetime stampTime = dateTime(2024, 5, 3, 12, 30, 1);
                worksheet_write_datetime(sheet, 3, 0, &stampTime, stamp);
                lxw_datetime dayTime = dateTime(2024, 2, 29, 0, 0, 0);
                worksheet_write_datetime(sheet, 3, 1, &dayTime, day);
                // The first day of the 1900 date system must print as 1900-01-01.
                lxw_datetime early = dateTime(1900, 1, 1, 0, 0, 0);
                worksheet_write_datetime(sheet, 3, 2, &early, day);
            });
        std::string error;
        // On failure, the reason is left in `error`, and the ASSERT prints it.
        const std::optional<BillTable> table = xlsxRows(path, &error);
        ASSERT_TRUE(table) << error;
        // Row index 1 was never written, yet it is kept as an empty row rather than dropped; each
        // row ends at its last written cell, so row 3 has three cells.
        const BillTable expected{{"楼下面馆", "", "牛肉面", "AB", "TRUE", "FALSE"},
                                 {},
                                 {"12.5", "1234.56", "-3", "4200001234567890", "0.1", "1e+22"},
                                 {"2024-05-03 12:30:01", "2024-02-29 00:00:00", "1900-01-01 00:00:00"}};
        EXPECT_EQ(*table, expected) << (inlineStrings ? "inline strings" : "shared strings");
    }
}

// A bill of each app written as a workbook, preamble rows above the header, dates as date cells
// and as text, amounts as numbers and as text with "¥", transaction numbers as numbers and as
// text, and a gap row: found, mapped and read like their CSV bills, lines as in the sheet.
TEST(XlsxTableTest, BillsOfBothAppsMapToEntries)
{
    test::TempDir dir;
    // Workbook A uses shared strings and workbook B uses inline strings, so the bill parsers meet
    // both kinds of string.
    const std::string pathA = writtenWorkbook(dir, false, [](lxw_workbook* book, lxw_worksheet* sheet) {
        lxw_format* stamp = workbook_add_format(book);
        format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");
        const std::vector<std::string> header{"交易时间", "交易类型", "交易对方", "商品",
                                              "收/支",    "金额(元)", "支付方式", "当前状态",
                                              "交易单号", "商户单号", "备注"};
        // Two preamble lines and an empty row come before the header at row index 3, which
        // findLayout has to skip to.
        worksheet_write_string(sheet, 0, 0, "-----------账单明细列表------------", nullptr);
        worksheet_write_string(sheet, 1, 0, "导出时间：[2024-06-01 10:00:00]", nullptr);
        for (std::size_t c = 0; c < header.size(); ++c)
            worksheet_write_string(sheet, 3, static_cast<lxw_col_t>(c), header[c].c_str(), nullptr);
        lxw_datetime when = dateTime(2024, 5, 3, 12, 30, 1);
        // A real date cell in the stamp format; the reader turns it into "2024-05-03 12:30:01"
        // text before the bill parser sees it.
        worksheet_write_datetime(sheet, 4, 0, &when, stamp);
        worksheet_write_string(sheet, 4, 2, "楼下面馆", nullptr);
        worksheet_write_string(sheet, 4, 3, "牛肉面", nullptr);
        worksheet_write_string(sheet, 4, 4, "支出", nullptr);
        worksheet_write_number(sheet, 4, 5, 25.5, nullptr);
        worksheet_write_string(sheet, 4, 7, "支付成功", nullptr);
        // The transaction number as a numeric cell must still reach the entry as
        // "4200001234567890".
        worksheet_write_number(sheet, 4, 8, 4200001234567890.0, nullptr);
        // Row 6 is a gap.
        worksheet_write_string(sheet, 6, 0, "2024-05-04 09:00:00", nullptr);
        worksheet_write_string(sheet, 6, 2, "张三", nullptr);
        worksheet_write_string(sheet, 6, 4, "收入", nullptr);
        worksheet_write_string(sheet, 6, 5, "¥1,200.50", nullptr);
        worksheet_write_string(sheet, 6, 7, "已存入零钱", nullptr);
        worksheet_write_string(sheet, 6, 8, "4200002\t", nullptr);
    });
    const std::string pathB = writtenWorkbook(dir, true, [](lxw_workbook* book, lxw_worksheet* sheet) {
        lxw_format* day = workbook_add_format(book);
        // A built-in format is recognised by its id as a date with a time.
        format_set_num_format_index(day, 22);
        const std::vector<std::string> header{"交易时间", "交易分类",   "交易对方",   "对方账号",
                                              "商品说明", "收/支",      "金额",       "收/付款方式",
                                              "交易状态", "交易订单号", "商家订单号", "备注"};
        // Two preamble rows, then the header at row index 2.
        worksheet_write_string(sheet, 0, 0, "交易记录明细查询", nullptr);
        worksheet_write_string(sheet, 1, 0, "账号:[xxx]", nullptr);
        for (std::size_t c = 0; c < header.size(); ++c)
            worksheet_write_string(sheet, 2, static_cast<lxw_col_t>(c), header[c].c_str(), nullptr);
        // A text date with slashes and no seconds, still read as 2024-05-07.
        worksheet_write_string(sheet, 3, 0, "2024/5/7 18:05", nullptr);
        worksheet_write_string(sheet, 3, 1, "餐饮美食", nullptr);
        worksheet_write_string(sheet, 3, 2, "快餐店", nullptr);
        worksheet_write_string(sheet, 3, 5, "支出", nullptr);
        worksheet_write_string(sheet, 3, 6, "¥32.00", nullptr);
        worksheet_write_string(sheet, 3, 8, "交易成功", nullptr);
        worksheet_write_string(sheet, 3, 9, "2024050700001\t", nullptr);
        lxw_datetime when = dateTime(2024, 5, 9, 20, 0, 0);
        // Row index 4 is left empty, so this row follows a gap.
        worksheet_write_datetime(sheet, 5, 0, &when, day);
        worksheet_write_string(sheet, 5, 1, "投资理财", nullptr);
        worksheet_write_string(sheet, 5, 2, "基金公司", nullptr);
        worksheet_write_string(sheet, 5, 5, "收入", nullptr);
        worksheet_write_number(sheet, 5, 6, 1000, nullptr);
        worksheet_write_string(sheet, 5, 8, "交易关闭", nullptr);
        // A 13-digit order number stored as a number must come back as "2024050900003".
        worksheet_write_number(sheet, 5, 9, 2024050900003.0, nullptr);
    });

    std::string error;
    const std::optional<BillTable> a = readBillFile(pathA, &error);
    ASSERT_TRUE(a) << error;
    const std::optional<BillLayout> layoutA = findLayout(*a);
    ASSERT_TRUE(layoutA);
    // headerRow is zero-based: rows 0 to 2 hold the preamble and the empty row.
    EXPECT_EQ(layoutA->headerRow, 3u);
    const std::vector<BillEntry> entriesA = billEntries(*a, *layoutA);
    ASSERT_EQ(entriesA.size(), 2u);
    EXPECT_EQ(entriesA[0].line, 5u);
    EXPECT_EQ(entriesA[0].date, fromCivil(2024, 5, 3));
    EXPECT_FALSE(entriesA[0].income);
    EXPECT_EQ(entriesA[0].amount, 25.5);
    EXPECT_EQ(entriesA[0].counterparty, "楼下面馆");
    EXPECT_EQ(entriesA[0].number, "4200001234567890");
    // An empty `skipped` means the entry is taken.
    EXPECT_EQ(entriesA[0].skipped, "");
    EXPECT_EQ(entriesA[1].line, 7u);
    EXPECT_EQ(entriesA[1].date, fromCivil(2024, 5, 4));
    EXPECT_TRUE(entriesA[1].income);
    EXPECT_EQ(entriesA[1].amount, 1200.5);
    EXPECT_EQ(entriesA[1].number, "4200002");

    // `error` is reused; the ASSERT only reports it if this read fails.
    const std::optional<BillTable> b = readBillFile(pathB, &error);
    ASSERT_TRUE(b) << error;
    const std::optional<BillLayout> layoutB = findLayout(*b);
    ASSERT_TRUE(layoutB);
    EXPECT_EQ(layoutB->headerRow, 2u);
    const std::vector<BillEntry> entriesB = billEntries(*b, *layoutB);
    ASSERT_EQ(entriesB.size(), 2u);
    EXPECT_EQ(entriesB[0].line, 4u);
    EXPECT_EQ(entriesB[0].date, fromCivil(2024, 5, 7));
    EXPECT_EQ(entriesB[0].amount, 32);
    EXPECT_EQ(entriesB[0].category, "餐饮美食");
    EXPECT_EQ(entriesB[0].number, "2024050700001");
    EXPECT_EQ(entriesB[1].line, 6u);
    EXPECT_EQ(entriesB[1].date, fromCivil(2024, 5, 9));
    EXPECT_TRUE(entriesB[1].income);
    EXPECT_EQ(entriesB[1].amount, 1000);
    EXPECT_EQ(entriesB[1].counterparty, "基金公司");
    EXPECT_EQ(entriesB[1].number, "2024050900003");
    // The closed trade still becomes an entry, carrying the reason it is skipped instead of being
    // dropped.
    EXPECT_EQ(entriesB[1].skipped, "交易未完成或已退款");
}

// The first sheet is the one the workbook lists first, wherever its relationship puts it; the
// 1904 date system shifts dates; custom formats are dates only for a y, m, d, h or s outside
// quotes and brackets. Without a workbook part, sheet1 is read.
TEST(XlsxTableTest, FirstSheetByWorkbookOrderAndItsFormats)
{
    test::TempDir dir;
    // The sheet listed first is 账单, with sheetId 2 and rId7, although sheet1.xml exists: the order
    // in <sheets> chooses, not the sheetId or the file name. date1904 switches the date system for
    // every date below.
    const std::string workbook =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<workbookPr date1904="1"/><sheets><sheet name="账单" sheetId="2" r:id="rId7"/><sheet name="其他" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    // rId7's target is absolute and contains "..", so it resolves to xl/bill.xml; the styles
    // target is looks.xml, so the styles can only be found through this relationship.
    const std::string relations =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/data/../bill.xml"/>)"
        R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="looks.xml"/></Relationships>)";
    // Style index 1 has its d only inside quotes and index 2 has its h in brackets and an escaped
    // m, so both stay numbers; index 3 has y and m outside the quoted text and index 4 is a
    // built-in id, so both are dates.
    const std::string styles =
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts>)"
        R"(<numFmt numFmtId="164" formatCode="0.00&quot; d&quot;"/><numFmt numFmtId="165" formatCode="[h]\m0"/>)"
        R"(<numFmt numFmtId="166" formatCode="yyyy&quot;年&quot;m&quot;月&quot;"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="47"/></cellXfs></styleSheet>)";
    // r="2" leaves the first row empty; cells without r follow the cell before them, so the last
    // two land in E and F after D2.
    const std::string bill =
        sheetXml(R"(<row r="2"><c r="B2" s="3"><v>0</v></c><c r="D2" s="1"><v>12.5</v></c>)"
                 R"(<c s="2"><v>7</v></c><c s="4"><v>0.5</v></c></row>)");
    std::string error;
    const std::optional<BillTable> table =
        xlsxBytesRows(zipOf(dir, {{"xl/workbook.xml", workbook},
                                  {"xl/_rels/workbook.xml.rels", relations},
                                  {"xl/looks.xml", styles},
                                  {"xl/bill.xml", bill},
                                  {"xl/worksheets/sheet1.xml", sheetXml(R"(<row><c><v>1</v></c></row>)")}}),
                      &error);
    ASSERT_TRUE(table) << error;
    // In the 1904 system serial 0 is 1904-01-01, and 0.5 adds twelve hours.
    EXPECT_EQ(*table, (BillTable{{}, {"", "1904-01-01 00:00:00", "", "12.5", "7", "1904-01-01 12:00:00"}}));

    // With no workbook part, sheet1 is found by its path, and an inline string cell is read beside
    // a number.
    const std::optional<BillTable> fallback = xlsxBytesRows(
        zipOf(dir, {{"xl/worksheets/sheet1.xml",
                     sheetXml(R"(<row><c t="inlineStr"><is><t>a</t></is></c><c><v>2</v></c></row>)")}}),
        &error);
    ASSERT_TRUE(fallback) << error;
    EXPECT_EQ(*fallback, (BillTable{{"a", "2"}}));
}

// Damaged and hostile files give nothing and a reason, quickly and without a large table.
TEST(XlsxTableTest, HostileFilesAreRefused)
{
    test::TempDir dir;
    // 1300 rows, each with one cell in XFD, the 16384th column: the XML stays small, but the table
    // would need 1300 × 16384 = 21,299,200 cells, so it is refused as too large.
    std::string manyWideRows;
    for (int r = 1; r <= 1300; ++r)
        manyWideRows +=
            "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) + "\"><v>1</v></c></row>";
    // The shared strings part alone has one element more than kMaxXlsxElements, while the sheet is
    // empty, so the element limit and not the cell limit refuses it.
    std::string tinyStrings = "<sst>";
    for (std::size_t i = 0; i <= kMaxXlsxElements; ++i)
        tinyStrings += "<si/>";
    tinyStrings += "</sst>";
    // Only the declared bytes make a sheet; what comes after them must not be taken for its end.
    const std::string inflatesToMore =
        withDeclaredSize(zipOf(dir, {{"xl/worksheets/sheet1.xml", "<worksheet/>" + std::string(100, 'x')}}),
                         "xl/worksheets/sheet1.xml", 12);
    // One refusal: a label for failure messages, the input bytes and the exact reason expected.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Row 1048577 and column XFE are each one past the last row or column, and 300u << 20 declares
    // 314,572,800 bytes.
    const std::vector<Case> cases{
        {"text", "交易时间,金额\n", "不是有效的 .xlsx 文件"},
        {"zip signature and garbage", std::string("PK\x03\x04", 4) + std::string(200, 'x'),
         "不是有效的 .xlsx 文件"},
        {"no sheet", zipOf(dir, {{"[Content_Types].xml", "<Types/>"}}), "工作簿中没有工作表"},
        {"garbage XML", zipOf(dir, {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}}),
         "工作簿已损坏: xl/worksheets/sheet1.xml"},
        {"row beyond the last", sheetZip(dir, R"(<row><c r="A99999999999"><v>1</v></c></row>)"),
         "单元格位置无效: A99999999999"},
        {"column beyond the last", sheetZip(dir, R"(<row><c r="XFE1"><v>1</v></c></row>)"),
         "单元格位置无效: XFE1"},
        {"row number beyond the last", sheetZip(dir, R"(<row r="1048577"><c><v>1</v></c></row>)"),
         "单元格位置无效: 第 1048577 行"},
        {"too many cells", sheetZip(dir, manyWideRows), "工作表太大"},
        {"shared string out of range",
         zipOf(dir, {{"xl/worksheets/sheet1.xml", sheetXml(R"(<row><c t="s"><v>1</v></c></row>)")},
                     {"xl/sharedStrings.xml", "<sst><si><t>a</t></si></sst>"}}),
         "共享字符串编号无效: 1"},
        {"too many elements to parse",
         zipOf(dir, {{"xl/worksheets/sheet1.xml", sheetXml("")}, {"xl/sharedStrings.xml", tinyStrings}}),
         "工作表太大"},
        {"declared too large",
         withDeclaredSize(sheetZip(dir, "<row><c><v>1</v></c></row>"), "xl/worksheets/sheet1.xml",
                          300u << 20),
         "工作表太大"},
        {"inflates to more than declared", inflatesToMore, "工作簿已损坏: xl/worksheets/sheet1.xml"},
    };
    // Every case checks both the empty result and the exact message, and `error` is fresh for each
    // case, so a reason left over from an earlier case cannot pass.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(xlsxBytesRows(c.bytes, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// One entry point for both kinds: by the extension in any case or by the zip signature, else CSV
// in either encoding; a missing file and an oversized one give their reasons.
TEST(XlsxTableTest, BillFilesOfEitherKind)
{
    test::TempDir dir;
    // A valid workbook whose only cell is 交易时间, so each reader path can be checked on the same
    // first cell.
    const std::string xlsx = sheetZip(dir, R"(<row><c t="inlineStr"><is><t>交易时间</t></is></c></row>)");
    // Writes the bytes and returns the file's path; a second write with the same name overwrites
    // it.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        test::writeBytes(dir.file(name), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return dir.file(name);
    };
    std::string error;
    // An upper-case .XLSX extension, zip bytes behind a .csv name, found by their signature, and a
    // GBK-encoded CSV must all yield 交易时间 at the top left.
    for (const std::string& path : {write("bill.XLSX", xlsx), write("bill.csv", xlsx),
                                    write("gbk.csv", text::gbk("交易时间,金额\n"))}) {
        const std::optional<BillTable> table = readBillFile(path, &error);
        ASSERT_TRUE(table) << path << ": " << error;
        EXPECT_EQ(table->at(0).at(0), "交易时间") << path;
    }
    // The .xlsx extension decides even when the content is text, so this file is refused as a
    // workbook instead of being read as CSV.
    EXPECT_FALSE(readBillFile(write("broken.xlsx", "交易时间\n"), &error));
    EXPECT_EQ(error, "不是有效的 .xlsx 文件");
    EXPECT_FALSE(readBillFile(dir.file("missing.csv"), &error));
    EXPECT_TRUE(error.starts_with("无法读取文件: ")) << error;
    // xlsxRows called directly gives the same read error as readBillFile.
    EXPECT_FALSE(xlsxRows(dir.file("missing.xlsx"), &error));
    EXPECT_TRUE(error.starts_with("无法读取文件: ")) << error;
}
