#include "CliRun.h"

#include "common/EntryFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace lumo::test {
namespace {

const std::vector<std::string> kHeader = {"发生日期", "姓名", "类别", "金额", "事项分类", "收支对象", "备注"};

// The text of each page of a PDF as pdftotext reads it, blanks and line breaks removed, so that a
// text wrapped over several lines of a cell is found whole.
std::vector<std::string> pagesOf(const std::string& pdf)
{
    TempDir io;
    const std::string out = io.file("text");
    const std::string command = "pdftotext -raw " + shellQuoted(pdf) + " " + shellQuoted(out);
    EXPECT_EQ(std::system(command.c_str()), 0) << "pdftotext (poppler-utils, installed by tools/setup)";
    const auto bytes = readBytes(out);
    std::vector<std::string> pages(1);
    for (const unsigned char c : bytes) {
        if (c == '\f')
            pages.emplace_back();
        else if (!std::isspace(c))
            pages.back() += static_cast<char>(c);
    }
    while (!pages.empty() && pages.back().empty())
        pages.pop_back();
    return pages;
}

bool holds(const std::string& page, const std::string& text)
{
    return page.find(text) != std::string::npos;
}

// A hundred entries over several pages: the title on the first, the header row on every page, and
// every entry's texts somewhere.
TEST(CliPrint, HundredRowsWithTheHeaderOnEveryPage)
{
    EntryFile file;
    for (int i = 1; i <= 100; ++i) {
        const std::string counterparty = "对象" + std::to_string(i) + "号";
        const std::string note = "备注" + std::to_string(i) + "条";
        file.add(2024, 1, i % 28 + 1, i % 3 ? "支出" : "收入", 1000 + i, "张三", "餐饮", counterparty.c_str(),
                 note.c_str());
    }
    file.store.close();
    const std::string pdf = file.run.file("详情.pdf");
    const CliRun run = runCli({"print", "--data", file.run.str(), "--pdf", pdf, "--today", "2024-01-31"});
    ASSERT_EQ(run.code, 0) << run.err;

    const std::vector<std::string> pages = pagesOf(pdf);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(run.out, std::to_string(pages.size()) + " pages\n");
    EXPECT_TRUE(holds(pages[0], "收入支出详情表"));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::string header;
        for (const std::string& title : kHeader)
            header += title;
        EXPECT_TRUE(holds(pages[p], header)) << "page " << p + 1;
    }
    std::string all;
    for (const std::string& page : pages)
        all += page;
    for (int i = 1; i <= 100; ++i) {
        const std::string amount = "1," + std::to_string(i + 1000).substr(1) + ".00";
        const std::string date =
            "2024-01-" + std::string(i % 28 + 1 < 10 ? "0" : "") + std::to_string(i % 28 + 1);
        EXPECT_TRUE(holds(all, date + "张三" + (i % 3 ? "支出" : "收入") + amount + "餐饮" + "对象" +
                                   std::to_string(i) + "号" + "备注" + std::to_string(i) + "条"))
            << "entry " << i;
    }
}

// A note far wider than the page is printed whole: its column takes the width the others leave and
// wraps it.
TEST(CliPrint, WideNotesReachThePaper)
{
    EntryFile file;
    std::string longNote;
    for (int k = 0; k < 40; ++k)
        longNote += "第" + std::to_string(k) + "段说明";
    file.add(2024, 1, 10, "支出", 5, "张三", "交通", "公交", longNote.c_str());
    file.add(2024, 1, 11, "支出", 6, "李四", "交通", "地铁", "短");
    file.store.close();
    const std::string pdf = file.run.file("wide.pdf");
    const CliRun run = runCli({"print", "--data", file.run.str(), "--pdf", pdf, "--today", "2024-01-31"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string all;
    for (const std::string& page : pagesOf(pdf))
        all += page;
    EXPECT_TRUE(holds(all, longNote));
    EXPECT_TRUE(holds(all, "地铁"));
    EXPECT_TRUE(holds(all, "6.00"));
}

// The empty list prints the title and the header row; a query selects what is printed; problems
// are reported, never a file that is not there.
TEST(CliPrint, EmptyListQueryAndFailures)
{
    EntryFile file;
    file.add(2024, 1, 10, "支出", 5, "张三", "交通", "公交", "");
    file.add(2024, 1, 11, "收入", 6, "李四", "工资", "公司", "");
    file.store.close();
    const std::string empty = file.run.file("empty.pdf");
    ASSERT_EQ(runCli({"print", "--data", file.run.str(), "--pdf", empty, "--today", "2030-05-01"}).code, 0);
    const auto emptyPages = pagesOf(empty);
    ASSERT_EQ(emptyPages.size(), 1u);
    EXPECT_TRUE(holds(emptyPages[0], "收入支出详情表发生日期姓名类别金额事项分类收支对象备注"));
    EXPECT_FALSE(holds(emptyPages[0], "2024"));

    const std::string query = file.run.file("query.pdf");
    const CliRun q = runCli({"print", "--data", file.run.str(), "--pdf", query, "--from", "2024-01-01",
                             "--to", "2024-02-01", "--person", "李四"});
    ASSERT_EQ(q.code, 0) << q.err;
    const auto queryPages = pagesOf(query);
    ASSERT_EQ(queryPages.size(), 1u);
    EXPECT_TRUE(holds(queryPages[0], "李四"));
    EXPECT_FALSE(holds(queryPages[0], "张三"));

    const CliRun unwritable =
        runCli({"print", "--data", file.run.str(), "--pdf", file.run.file("no/such/folder/x.pdf")});
    EXPECT_NE(unwritable.code, 0);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
    const CliRun mixed = runCli({"print", "--data", file.run.str(), "--pdf", query, "--view", "all", "--from",
                                 "2024-01-01", "--to", "2024-02-01"});
    EXPECT_NE(mixed.code, 0);
    const CliRun reversed = runCli(
        {"print", "--data", file.run.str(), "--pdf", query, "--from", "2024-02-01", "--to", "2024-01-01"});
    EXPECT_NE(reversed.code, 0);
}

} // namespace
} // namespace lumo::test
