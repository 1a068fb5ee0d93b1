#pragma once

// Helpers for reading written workbooks back with outside programs: shell quoting, how a command
// ended, and LibreOffice's CSV export parsed into text cells and other cells.

#include "common/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

// LibreOffice and xlrd are Linux programs: the Windows build, whose tests run under Wine, leaves
// out the tests that read workbooks back with them.
#ifdef _WIN32
#define SKIP_WITHOUT_OFFICE_READERS() GTEST_SKIP() << "LibreOffice and xlrd read workbooks back on Linux only"
#else
#define SKIP_WITHOUT_OFFICE_READERS() static_cast<void>(0)
#endif

namespace lumo::test {

using Where = std::pair<std::uint32_t, std::uint32_t>; // row and column counted from 0
using Grid = std::map<Where, std::string>;             // UTF-8 cell texts

inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string fileText(const std::string& path)
{
    const auto bytes = lumo::test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A readable description of how a command ended, from the status std::system or pclose returned.
inline std::string exitText(int status)
{
    if (status == -1) return "could not be started";
#ifdef _WIN32
    return "exited with status " + std::to_string(status);
#else
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 124) return "timed out";
        if (code == 127) return "was not found (exit status 127)";
        return "exited with status " + std::to_string(code);
    }
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(status);
#endif
}

inline bool succeeded(int status)
{
#ifdef _WIN32
    return status == 0;
#else
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// A sheet as LibreOffice's CSV export shows it: quoted fields are text cells, since the export is
// asked to quote every text cell; anything else non-empty would be a number or another value.
struct CsvSheet
{
    Grid texts;
    Grid others;
};

inline CsvSheet parseCsv(const std::string& csv)
{
    CsvSheet sheet;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    std::size_t i = 0;
    while (i < csv.size()) {
        std::string field;
        bool quoted = false;
        if (csv[i] == '"') {
            quoted = true;
            ++i;
            while (i < csv.size()) {
                if (csv[i] == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                    field += '"';
                    i += 2;
                } else if (csv[i] == '"') {
                    ++i;
                    break;
                } else {
                    field += csv[i++];
                }
            }
        }
        while (i < csv.size() && csv[i] != ',' && csv[i] != '\n' && csv[i] != '\r')
            field += csv[i++];
        if (quoted)
            sheet.texts[{row, column}] = field;
        else if (!field.empty())
            sheet.others[{row, column}] = field;
        if (i < csv.size() && csv[i] == '\r') ++i;
        if (i < csv.size() && csv[i] == ',') {
            ++column;
        } else {
            ++row;
            column = 0;
        }
        if (i < csv.size()) ++i;
    }
    return sheet;
}

// Every cell of every sheet, as LibreOffice reads the workbook: it converts it to the older .xls
// format, which Python's xlrd reads with each cell's kind. By sheet name, then row and column:
// "number:<value>", "date:<day count>" or "text:<text>". An error text when a reader fails.
// `inFilter` names LibreOffice's import filter and its options, for a CSV file.
inline std::map<std::string, Grid> readWorkbookCells(const TempDir& dir, const std::string& book,
                                                     std::string& error, const std::string& inFilter = {})
{
    const std::string out = dir.file("xls");
    const std::string log = dir.file("readers.log");
    const std::string xls = out + "/" + std::filesystem::path(book).stem().string() + ".xls";
    const std::string script =
        "import sys, xlrd\n"
        "book = xlrd.open_workbook(sys.argv[1])\n"
        "for sheet in book.sheets():\n"
        "    for r in range(sheet.nrows):\n"
        "        for c in range(sheet.ncols):\n"
        "            cell = sheet.cell(r, c)\n"
        "            if cell.ctype == xlrd.XL_CELL_NUMBER:\n"
        "                print('%s\\t%d\\t%d\\tnumber:%r' % (sheet.name, r, c, cell.value))\n"
        "            elif cell.ctype == xlrd.XL_CELL_DATE:\n"
        "                print('%s\\t%d\\t%d\\tdate:%r' % (sheet.name, r, c, cell.value))\n"
        "            elif cell.ctype == xlrd.XL_CELL_TEXT:\n"
        "                print('%s\\t%d\\t%d\\ttext:%s' % (sheet.name, r, c, cell.value))\n";
    const std::string command = "timeout 120 soffice --headless --norestore -env:UserInstallation=file://" +
                                dir.file("office-profile") +
                                (inFilter.empty() ? std::string() : " --infilter=" + shellQuoted(inFilter)) +
                                " --convert-to xls --outdir " + shellQuoted(out) + " " + shellQuoted(book) +
                                " >" + shellQuoted(log) + " 2>&1 </dev/null && " + "/usr/bin/python3 -c " +
                                shellQuoted(script) + " " + shellQuoted(xls) + " >" +
                                shellQuoted(dir.file("cells.txt")) + " 2>>" + shellQuoted(log);
    const int status = std::system(command.c_str());
    std::map<std::string, Grid> sheets;
    if (!succeeded(status)) {
        error = "LibreOffice or xlrd " + exitText(status) + ": " + fileText(log);
        return sheets;
    }
    std::istringstream lines(fileText(dir.file("cells.txt")));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string sheet, row, column, value;
        std::getline(fields, sheet, '\t');
        std::getline(fields, row, '\t');
        std::getline(fields, column, '\t');
        std::getline(fields, value);
        sheets[sheet][{static_cast<std::uint32_t>(std::stoul(row)),
                       static_cast<std::uint32_t>(std::stoul(column))}] = value;
    }
    return sheets;
}

} // namespace lumo::test
