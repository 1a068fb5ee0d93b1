// Reads exported workbooks back with two independent readers, LibreOffice (converting to CSV) and
// Python's xlrd, and compares every cell text with what was written. Our own reader in XlsReader.h
// shares the writer's understanding of the format; these readers do not. Both must be installed
// (tools/setup does it): a missing reader fails the tests instead of skipping them.

#include "output/SpreadsheetExport.h"

#include "ListOf.h"
#include "OfficeReadback.h"
#include "output/XlsWriter.h"

#include "common/TempDir.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using lumo::test::Cells;
using lumo::test::listOf;

using lumo::output::SpreadsheetExport;
using lumo::output::XlsWriter;

using lumo::test::CsvSheet;
using lumo::test::exitText;
using lumo::test::fileText;
using lumo::test::Grid;
using lumo::test::parseCsv;
using lumo::test::shellQuoted;
using lumo::test::succeeded;
using lumo::test::Where;

std::string shortened(const std::string& text)
{
    if (text.size() <= 120) return "\"" + text + "\"";
    return "\"" + text.substr(0, 60) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

// Reports every cell that is missing, different or extra in `actual`, the first few in detail.
void expectSameTexts(const Grid& expected, const Grid& actual, const std::string& reader)
{
    int reported = 0;
    auto report = [&](const Where& where, const std::string& what) {
        if (++reported <= 10)
            ADD_FAILURE() << reader << ", cell row " << where.first << " column " << where.second << ": "
                          << what;
    };
    for (const auto& [where, text] : expected) {
        const auto it = actual.find(where);
        if (it == actual.end()) {
            report(where, "missing, expected " + shortened(text));
        } else if (it->second != text) {
            std::size_t at = 0;
            while (at < text.size() && at < it->second.size() && text[at] == it->second[at])
                ++at;
            report(where, "read " + shortened(it->second) + ", expected " + shortened(text) +
                              ", first difference at byte " + std::to_string(at));
        }
    }
    for (const auto& [where, text] : actual)
        if (!expected.contains(where)) report(where, "unexpected " + shortened(text));
    if (reported > 10) ADD_FAILURE() << reader << ": " << reported - 10 << " more differing cells";
}

Grid withoutEmptyTexts(const Grid& grid)
{
    Grid out;
    for (const auto& [where, text] : grid)
        if (!text.empty()) out.emplace(where, text);
    return out;
}

const std::array<std::string, 3> kTotals = {"1,234.50", "0.00", "-0.5"};

// The sheet an export of `rows` (given newest first, so the list keeps their order) must give:
// titles in row 1 when there are rows, the rows without their note, then the three total rows.
Grid exportLayout(const std::vector<Cells>& rows)
{
    Grid grid;
    const auto count = static_cast<std::uint32_t>(rows.size());
    for (std::uint32_t k = 0; k < 6 && count > 0; ++k)
        grid[{0, k}] = std::string(lumo::ledger::kColumnTitles[k]);
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t k = 0; k < 6; ++k)
            grid[{i + 1, k}] = rows[i][k];
    for (std::uint32_t j = 0; j < 3; ++j) {
        grid[{count + 1 + j, 0}] = std::string(SpreadsheetExport::kTotalCaptions[j]);
        grid[{count + 1 + j, 1}] = kTotals[j];
    }
    return grid;
}

std::string repeated(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct WrittenFile
{
    std::string name; // file name without ".xls"
    Grid cells;       // every cell written, empty texts included (blank cells)
};

// The workbooks both readers read, written once per test process into one temporary folder.
struct WrittenFiles
{
    lumo::test::TempDir dir;
    std::vector<WrittenFile> files;
    std::string error;

    WrittenFiles()
    {
        const std::string longNote = repeated("这条备注很长, never exported. ", 400);
        // Several thousand characters: the shared string table continues over several records, and
        // the four-byte GB18030 character (a surrogate pair in UTF-16) lands on many split points.
        const std::string longText = repeated("收支对象𠮷ａ", 2500);
        const std::vector<std::pair<std::string, std::vector<Cells>>> exports = {
            {"empty", {}},
            {"three",
             {{"2014-03-05", "张三", "收入", "1,234.50", "工资", "ＡＢＣ公司", "备注一"},
              {"2014-03-04", "李四", "支出", "0.10", "饮食", "", "备注二"},
              {"2014-03-01", "Tom", "支出", "12,000,000.00", "其它 ", "shop", "x"}}},
            {"texts",
             {{"2014-12-31", "ＡＢＣ１２３", "收入", "1,234.50", "收支对象", "𠮷 and 😀", longNote},
              {"2014-5-3", "王五", "支出", "-12.00", "1e5", longText, ""},
              {"2014-05-02 ", "０１２", "支出", "007", "TRUE", "=1+1", "备注"},
              {"2013-1-2", "  赵六", "收入", "0.5", "2014/5/3", "€ 𠀀 50%", "备注"}}},
        };
        for (const auto& [name, rows] : exports) {
            const lumo::ledger::EntryList list = listOf(rows);
            const SpreadsheetExport::Result result =
                SpreadsheetExport(list, kTotals).save(dir.file(name + ".xls"));
            if (!result.written) error += result.message + "\n";
            files.push_back({name, exportLayout(rows)});
        }

        // Many distinct strings, so the shared string table runs through dozens of records.
        Grid many;
        for (std::uint32_t row = 0; row < 3000; ++row) {
            many[{row, 0}] = "第" + std::to_string(row) + "行";
            many[{row, 1}] = "item " + std::to_string(row * 7919 % 3001) + " 金额 " + repeated("é", row % 9);
            if (row % 5 == 0) many[{row, 3}] = "";
        }
        XlsWriter writer;
        for (const auto& [where, text] : many)
            writer.setCell(where.first, where.second, text);
        if (!writer.save(dir.file("many.xls"))) error += writer.errorText() + "\n";
        files.push_back({"many", many});
    }

    static const WrittenFiles& get()
    {
        static const WrittenFiles written;
        return written;
    }

    std::string path(const WrittenFile& file) const { return dir.file(file.name + ".xls"); }
};

// Converts every written workbook to CSV with one LibreOffice start for the whole suite.
class LibreOfficeReadback : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const WrittenFiles& written = WrittenFiles::get();
        s_error = written.error;
        // A profile of its own, so test processes running at the same time do not share one.
        const std::string profile = written.dir.file("office-profile");
        const std::string outDir = written.dir.file("csv");
        const std::string log = written.dir.file("soffice.log");
        // 44 = comma, 34 = double quote, 76 = UTF-8, 1 = from the first line; the seventh option
        // quotes every text cell, which tells text cells from numbers in the output.
        std::string command = "timeout 120 soffice --headless --norestore -env:UserInstallation=file://" +
                              profile +
                              " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true' --outdir " +
                              shellQuoted(outDir);
        for (const WrittenFile& file : written.files)
            command += " " + shellQuoted(written.path(file));
        command += " >" + shellQuoted(log) + " 2>&1 </dev/null";
        const int status = std::system(command.c_str());
        if (!succeeded(status)) {
            s_error += "LibreOffice (soffice, package libreoffice-calc-nogui, installed by tools/setup) " +
                       exitText(status) + ". Its output:\n" + fileText(log);
            return;
        }
        for (const WrittenFile& file : written.files) {
            const std::string csv = outDir + "/" + file.name + ".csv";
            if (!std::filesystem::exists(csv))
                s_error += "LibreOffice wrote no " + file.name + ".csv. Its output:\n" + fileText(log);
            else
                s_sheets[file.name] = parseCsv(fileText(csv));
        }
    }

    static inline std::string s_error;
    static inline std::map<std::string, CsvSheet> s_sheets;
};

TEST_F(LibreOfficeReadback, EveryCellIsTheTextWritten)
{
    ASSERT_TRUE(s_error.empty()) << s_error;
    for (const WrittenFile& file : WrittenFiles::get().files) {
        SCOPED_TRACE(file.name + ".xls");
        const CsvSheet& sheet = s_sheets.at(file.name);
        expectSameTexts(withoutEmptyTexts(file.cells), sheet.texts, "LibreOffice");
        expectSameTexts({}, sheet.others, "LibreOffice, cells that are not text");
    }
}

// Prints the first sheet of each workbook named on the command line: its name, whether the number
// formats could be read, then one line per cell with row, column, cell type, number format and
// value. Texts go out as hex of their UTF-8 bytes, so nothing depends on the console's encoding;
// lone surrogates (a pair decoded in halves) are kept visible instead of failing the encoding. A
// workbook xlrd cannot open gives an "error" line, and the others are still read.
constexpr const char* kXlrdScript = R"(import sys, traceback
try:
    import xlrd
except ImportError as e:
    sys.exit('xlrd cannot be imported: %s' % e)
def hexed(text):
    return text.encode('utf-8', 'surrogatepass').hex() or '-'
for path in sys.argv[1:]:
    print('file', path)
    try:
        try:
            book = xlrd.open_workbook(path, formatting_info=True)
            formats = 1
        except NotImplementedError:
            book = xlrd.open_workbook(path)
            formats = 0
        sheet = book.sheet_by_index(0)
        print('sheets', book.nsheets, hexed(sheet.name), formats)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str if formats else ''
                value = cell.value if isinstance(cell.value, str) else repr(cell.value)
                print('cell', r, c, cell.ctype, hexed(fmt), hexed(value))
    except Exception:
        print('error', hexed(traceback.format_exc()))
)";

std::string unhexed(const std::string& hex)
{
    std::string out;
    if (hex == "-") return out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

struct XlrdSheet
{
    std::string error; // why xlrd could not read the workbook
    int sheetCount = 0;
    std::string sheetName;
    bool formatsRead = false;
    Grid texts;                           // text cells (type 1)
    std::set<Where> blanks;               // blank cells that carry a format (type 6)
    Grid others;                          // any other type, as "type N: value"
    std::map<Where, std::string> formats; // number format of every cell above
};

// Reads every written workbook with xlrd in one Python run.
class XlrdReadback : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const WrittenFiles& written = WrittenFiles::get();
        s_error = written.error;
        const std::string script = written.dir.file("read_cells.py");
        const std::string log = written.dir.file("xlrd.log");
        std::ofstream(script) << kXlrdScript;
        // Debian's own interpreter, where python3-xlrd is installed.
        std::string command = "timeout 120 /usr/bin/python3 " + shellQuoted(script);
        std::map<std::string, std::string> nameOf;
        for (const WrittenFile& file : written.files) {
            command += " " + shellQuoted(written.path(file));
            nameOf[written.path(file)] = file.name;
        }
        command += " 2>" + shellQuoted(log);
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            s_error += "cannot start " + command;
            return;
        }
        std::string output;
        char buffer[65536];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        const int status = pclose(pipe);
        if (!succeeded(status)) {
            s_error += "Python's xlrd (/usr/bin/python3, package python3-xlrd, installed by tools/setup) " +
                       exitText(status) + ". Its errors:\n" + fileText(log);
            return;
        }

        std::istringstream lines(output);
        std::string line;
        XlrdSheet* sheet = nullptr;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "file") {
                std::string path;
                std::getline(words >> std::ws, path);
                sheet = &s_sheets[nameOf.at(path)];
            } else if (kind == "sheets" && sheet) {
                std::string name;
                int formats = 0;
                words >> sheet->sheetCount >> name >> formats;
                sheet->sheetName = unhexed(name);
                sheet->formatsRead = formats == 1;
            } else if (kind == "cell" && sheet) {
                Where where;
                int type = 0;
                std::string format;
                std::string value;
                words >> where.first >> where.second >> type >> format >> value;
                sheet->formats[where] = unhexed(format);
                if (type == 1)
                    sheet->texts[where] = unhexed(value);
                else if (type == 6)
                    sheet->blanks.insert(where);
                else
                    sheet->others[where] = "type " + std::to_string(type) + ": " + unhexed(value);
            } else if (kind == "error" && sheet) {
                std::string text;
                words >> text;
                sheet->error = unhexed(text);
            } else {
                s_error += "unexpected line from the xlrd script: " + line + "\n";
            }
        }
        for (const WrittenFile& file : written.files)
            if (!s_sheets.contains(file.name)) s_error += "xlrd printed nothing for " + file.name + ".xls\n";
    }

    static inline std::string s_error;
    static inline std::map<std::string, XlrdSheet> s_sheets;
};

TEST_F(XlrdReadback, EveryCellIsTheTextWritten)
{
    ASSERT_TRUE(s_error.empty()) << s_error;
    for (const WrittenFile& file : WrittenFiles::get().files) {
        SCOPED_TRACE(file.name + ".xls");
        const XlrdSheet& sheet = s_sheets.at(file.name);
        ASSERT_TRUE(sheet.error.empty()) << "xlrd could not read the workbook:\n" << sheet.error;
        EXPECT_EQ(sheet.sheetCount, 1);
        EXPECT_EQ(sheet.sheetName, "Sheet1");
        expectSameTexts(withoutEmptyTexts(file.cells), sheet.texts, "xlrd");
        expectSameTexts({}, sheet.others, "xlrd, cells that are not text");
        std::set<Where> blanks;
        for (const auto& [where, text] : file.cells)
            if (text.empty()) blanks.insert(where);
        EXPECT_EQ(sheet.blanks, blanks) << "blank cells";
    }
}

TEST_F(XlrdReadback, EveryCellHasTheTextFormat)
{
    ASSERT_TRUE(s_error.empty()) << s_error;
    for (const WrittenFile& file : WrittenFiles::get().files) {
        SCOPED_TRACE(file.name + ".xls");
        const XlrdSheet& sheet = s_sheets.at(file.name);
        ASSERT_TRUE(sheet.error.empty()) << "xlrd could not read the workbook:\n" << sheet.error;
        ASSERT_TRUE(sheet.formatsRead) << "xlrd could not read the formats";
        EXPECT_EQ(sheet.formats.size(), file.cells.size());
        int wrong = 0;
        for (const auto& [where, format] : sheet.formats)
            if (format != "@" && ++wrong <= 5)
                ADD_FAILURE() << "cell row " << where.first << " column " << where.second << " has format \""
                              << format << "\"";
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
