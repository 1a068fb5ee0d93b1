// The report workbook read back by LibreOffice: every view on a sheet of its own with the report's
// own figures as numbers, a change without a value as "—", the trend by month, and the category
// shares as native charts.

#include "output/ReportWorkbook.h"

#include "OfficeReadback.h"
#include "common/EntryFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumo;
using namespace lumo::test;

// Builds four entries, runs a this-month report as of 2024-03-20, writes it as an .xlsx and has
// LibreOffice read the cells back, each as "text:" or "number:" followed by its value. The three
// March entries form the current period and the February one only the previous period, so every
// expected figure follows from these four amounts.
TEST(ReportWorkbookTest, EveryViewIsASheetOfNumbers)
{
    SKIP_WITHOUT_OFFICE_READERS();
    EntryFile file;
    file.add(2024, 3, 2, "支出", 1200.5, "张三", "餐饮", "超市");
    file.add(2024, 3, 9, "支出", 300, "李四", "交通", "加油站");
    file.add(2024, 3, 15, "收入", 8000, "张三", "工资", "公司");
    file.add(2024, 2, 10, "支出", 600.25, "张三", "餐饮", "超市");
    stats::ReportRequest request;
    request.period = stats::ReportPeriod{stats::ReportPeriodKind::ThisMonth};
    // March 20 puts this month at 2024-03-01 to 2024-03-31 and the previous period at February 1
    // to 29, since 2024 is a leap year, as the two heading rows assert.
    request.today = store::ole::fromCivil(2024, 3, 20);
    const stats::Report report = stats::runReport(file.store, data::DataFile::Entry, request);
    ASSERT_TRUE(report.complete);

    TempDir dir;
    const std::string path = dir.file("分析.xlsx");
    std::string error;
    ASSERT_TRUE(output::writeReportWorkbook(report, path, error)) << error;
    // An .xlsx is a zip whose entry names are stored uncompressed, so the second chart's name
    // shows up in the raw bytes.
    EXPECT_NE(fileText(path).find("xl/charts/chart2.xml"), std::string::npos) << "a doughnut for each flow";

    const auto sheets = readWorkbookCells(dir, path, error);
    ASSERT_TRUE(error.empty()) << error;
    std::vector<std::string> names;
    for (const auto& [name, cells] : sheets)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"按事项分类", "按姓名", "按收支对象", "趋势"}));

    const Grid& categories = sheets.at("按事项分类");
    EXPECT_EQ(categories.at({0, 0}), "text:收支分析 按事项分类  2024-03-01 至 2024-03-31  全部");
    EXPECT_EQ(categories.at({1, 0}), "text:上期: 2024-02-01 至 2024-02-29");
    // Income first: 工资; then expenses ranked: 餐饮 (against 600.25 in February), 交通 (new).
    const Grid expected = {
        {{4, 0}, "text:收入"},
        {{4, 1}, "text:工资"},
        {{4, 2}, "number:8000.0"},
        {{4, 3}, "number:1.0"},
        {{4, 4}, "number:1.0"},
        {{4, 5}, "number:0.0"},
        {{4, 6}, "text:—"},
        {{5, 0}, "text:支出"},
        {{5, 1}, "text:餐饮"},
        {{5, 2}, "number:1200.5"},
        {{5, 3}, "number:0.800066644451849"},
        {{5, 4}, "number:1.0"},
        {{5, 5}, "number:600.25"},
        {{5, 6}, "number:1.0"},
        {{6, 1}, "text:交通"},
        {{6, 2}, "number:300.0"},
        {{6, 6}, "text:—"},
    };
    // 餐饮's 0.800066644451849 is 1200.5 / 1500.5, its share of March expenses, and its change 1.0
    // is (1200.5 - 600.25) / 600.25; 工资 and 交通 had no February value, hence "—".
    for (const auto& [where, value] : expected) {
        const std::string got = categories.count(where) ? categories.at(where) : "(empty)";
        SCOPED_TRACE(std::to_string(where.first) + "," + std::to_string(where.second));
        // Numbers compare within 1e-12 because a double's printed digits can differ in the last
        // place; a text read where a number is expected still fails as a string mismatch.
        if (value.starts_with("number:") && got.starts_with("number:"))
            EXPECT_NEAR(std::stod(got.substr(7)), std::stod(value.substr(7)), 1e-12);
        else
            EXPECT_EQ(got, value);
    }
    EXPECT_EQ(categories.at({7, 0}), "text:收入合计");
    EXPECT_EQ(categories.at({8, 2}), "number:1500.5");

    const Grid& trend = sheets.at("趋势");
    // Rows 4 to 15 hold twelve months ending with the report's month, so row 14 is February 2024
    // and row 15 March, with income in column 1 and expenses in column 2.
    EXPECT_EQ(trend.at({4, 0}), "text:2023年4月");
    EXPECT_EQ(trend.at({14, 2}), "number:600.25"); // February 2024
    EXPECT_EQ(trend.at({15, 1}), "number:8000.0"); // March 2024
    EXPECT_EQ(trend.at({16, 0}), "text:月平均");
}
