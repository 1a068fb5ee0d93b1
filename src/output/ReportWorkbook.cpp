/*
 * Lays out an analysis report as an .xlsx book through XlsxBook. writeView adds one sheet per
 * report field, writeTrend adds the monthly trend sheet last, and save writes the file. Every
 * sheet starts with the same two heading rows from writeHeading, and its table begins at the row
 * that function returns. Group names, the person and the trend category come as GBK and are
 * converted to UTF-8 before they are written.
 */
#include "output/ReportWorkbook.h"

#include "output/XlsxBook.h"
#include "text/GbkCodec.h"

#include <array>
#include <cmath>

namespace lumo::output {

namespace {

using stats::Flow;
using stats::ReportField;
using Style = XlsxBook::Style;

// The columns of a view's table.
enum Column
{
    // The values double as column indices; kColumns is their count and sizes the title and width
    // arrays.
    kFlow,
    kName,
    kAmount,
    kShare,
    kCount,
    kPrevious,
    kChange,
    kColumns
};

std::string sheetName(ReportField field)
{
    return "按" + stats::fieldName(field);
}

std::string personText(const stats::Report& report)
{
    // Without a person in the request the heading shows “全部”.
    return report.request.person ? text::gbkToUtf8(*report.request.person) : "全部";
}

// The title and the periods above a table; the row after them.
int writeHeading(XlsxBook& book, int sheet, const stats::Report& report, const std::string& what)
{
    // Row 0 holds the title and row 1 the previous period, while row 2 stays empty; the returned 3
    // is the row for the table's titles.
    book.text(sheet, 0, 0,
              "收支分析 " + what + "  " + stats::dayRangeText(report.span.current) + "  " +
                  personText(report),
              Style::Heading);
    book.text(sheet, 1, 0, "上期: " + stats::dayRangeText(report.span.previous));
    return 3;
}

// A fraction for a percentage cell, or the dash of a figure that has none.
void percentCell(XlsxBook& book, int sheet, int row, int column, const std::optional<double>& percent)
{
    // The Percent style takes a fraction, so 12.5 is stored as 0.125; an absent, NaN or infinite
    // value gets the dash as text.
    if (percent && std::isfinite(*percent))
        book.number(sheet, row, column, *percent / 100, Style::Percent);
    else
        book.text(sheet, row, column, "—");
}

void figuresCells(XlsxBook& book, int sheet, int row, const stats::Figures& f,
                  const std::optional<double>& share)
{
    book.number(sheet, row, kAmount, f.amount, Style::Amount);
    percentCell(book, sheet, row, kShare, share);
    book.number(sheet, row, kCount, static_cast<double>(f.count), Style::Count);
    book.number(sheet, row, kPrevious, f.previousAmount, Style::Amount);
    percentCell(book, sheet, row, kChange, f.change);
}

void writeView(XlsxBook& book, const stats::Report& report, ReportField field)
{
    const int sheet = book.addSheet(sheetName(field));
    int row = writeHeading(book, sheet, report, sheetName(field));
    const std::array<std::string, kColumns> titles = {
        "类别", stats::fieldName(field), "金额", "占比", "笔数", "上期金额", "变化"};
    for (int c = 0; c < kColumns; ++c)
        book.text(sheet, row, c, titles[static_cast<std::size_t>(c)], Style::Bold);
    const std::array<double, kColumns> widths = {8, 24, 16, 10, 8, 16, 10};
    for (int c = 0; c < kColumns; ++c)
        book.columnWidth(sheet, c, widths[static_cast<std::size_t>(c)]);
    ++row;
    const stats::ReportView& view = report.view(field);
    // Indexed by the flow's value, so each flow of kFlows must be 0 or 1; a flow with no groups
    // ends with last = first − 1.
    std::array<std::pair<int, int>, 2> rowsOf{}; // first and last row of each flow's groups
    for (const Flow flow : stats::kFlows) {
        const int first = row;
        for (const stats::GroupRow& group : view.rows(flow)) {
            book.text(sheet, row, kFlow, stats::flowName(flow));
            book.text(sheet, row, kName, text::gbkToUtf8(group.name));
            figuresCells(book, sheet, row, group.figures, group.share);
            ++row;
        }
        rowsOf[static_cast<std::size_t>(flow)] = {first, row - 1};
    }
    for (const Flow flow : stats::kFlows) {
        book.text(sheet, row, kFlow, stats::flowName(flow) + "合计", Style::Bold);
        const stats::Figures& total = report.total(flow);
        // A flow's total row shows a share of 100 % (stored as 1) when the flow has entries,
        // otherwise the dash.
        figuresCells(book, sheet, row, total, total.count > 0 ? std::optional<double>(100) : std::nullopt);
        ++row;
    }
    if (field != ReportField::Category) return;
    // The shares of each flow as a doughnut, beside the table.
    int chartRow = 3;
    // Charts start level with the table's title row and sit one column right of the table (column
    // 8, leaving column 7 empty). A flow without rows gets no chart, and each chart moves the next
    // one 16 rows down.
    for (const Flow flow : {Flow::Expense, Flow::Income}) {
        const auto [first, last] = rowsOf[static_cast<std::size_t>(flow)];
        if (last < first) continue;
        book.doughnut(sheet, stats::flowName(flow) + "分类占比", first, last, kName, kAmount, chartRow,
                      kColumns + 1);
        chartRow += 16;
    }
}

void writeTrend(XlsxBook& book, const stats::Report& report)
{
    const int sheet = book.addSheet("趋势");
    const std::string category =
        report.trend.category ? text::gbkToUtf8(*report.trend.category) : std::string("全部事项分类");
    int row = writeHeading(book, sheet, report, "趋势 " + category);
    book.text(sheet, row, 0, "月份", Style::Bold);
    book.text(sheet, row, 1, "收入", Style::Bold);
    book.text(sheet, row, 2, "支出", Style::Bold);
    for (int c = 0; c < 3; ++c)
        book.columnWidth(sheet, c, c == 0 ? 12 : 16);
    ++row;
    // Row 3 holds the titles, the rows from 4 hold the kTrendMonths months, and the row after them
    // holds the monthly averages.
    for (int m = 0; m < stats::kTrendMonths; ++m, ++row) {
        const stats::YearMonth& month = report.trend.months[static_cast<std::size_t>(m)];
        book.text(sheet, row, 0, std::to_string(month.year) + "年" + std::to_string(month.month) + "月");
        book.number(sheet, row, 1, report.trend.income[static_cast<std::size_t>(m)], Style::Amount);
        book.number(sheet, row, 2, report.trend.expense[static_cast<std::size_t>(m)], Style::Amount);
    }
    book.text(sheet, row, 0, "月平均", Style::Bold);
    book.number(sheet, row, 1, report.trend.averageIncome, Style::Amount);
    book.number(sheet, row, 2, report.trend.averageExpense, Style::Amount);
}

} // namespace

bool writeReportWorkbook(const stats::Report& report, const std::filesystem::path& path, std::string& error)
{
    // The sheets follow the order of kReportFields, with the trend last; only save touches the
    // disk, and its result is this function's result.
    XlsxBook book(path);
    for (const ReportField field : stats::kReportFields)
        writeView(book, report, field);
    writeTrend(book, report);
    return book.save(error);
}

} // namespace lumo::output
