/*
 * Tests the import command on bill files. The fixture makes a data folder with init, adds the
 * person the imports name, and writes raw bill bytes to files. It runs import for that person and
 * counts imported entries from the list output. One test previews a bill, imports it, then imports
 * it again to see every new row reported as a duplicate. The other feeds inputs that must be
 * refused and checks that each exits with 1 and adds nothing.
 */
#include "CliRun.h"

#include "common/SampleBills.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace lumo::test {
namespace {

class CliImport : public ::testing::Test
{
protected:
    // Registering the person is a precondition of a successful import. The case for an
    // unregistered person relies on only this name being known.
    void SetUp() override
    {
        ASSERT_EQ(runCli({"init", dir.str()}).code, 0);
        ASSERT_EQ(runCli({"people", "--data", dir.str(), "add", "张三"}).code, 0);
    }

    // Binary mode writes the bytes unchanged, with no newline translation, so encodings and CRLF
    // survive.
    std::string bill(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
        return dir.file(name);
    }

    CliRun import(const std::string& file, std::vector<std::string> more = {}) const
    {
        std::vector<std::string> args = {"import", "--data", dir.str(), file, "--person", "张三"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    }

    // Counts list lines that begin with a 2024 date. All bill rows are from 2024, and the caption,
    // totals and status lines never start that way.
    std::size_t entries() const
    {
        const CliRun run = runCli({"list", "--data", dir.str(), "--view", "all"});
        std::size_t rows = 0;
        for (const std::string& line : linesOf(run.out))
            rows += line.starts_with("2024-") ? 1 : 0;
        return rows;
    }

    TempDir dir;
};

// One expense, one refund that counts as neither income nor expense, and one income whose amount
// has a thousands separator.
const std::vector<BillLine> kLines = {
    {"2024/5/7 18:05", "快餐店", "午饭", "支出", "32.00", "交易成功", "2024050700001", "餐饮美食"},
    {"2024/5/8 8:00", "快餐店", "午饭退款", "不计收支", "32.00", "退款成功", "2024050800002", "退款"},
    {"2024/5/9 20:00", "基金公司", "收益", "收入", "1,000.00", "交易成功", "2024050900003", "投资理财"},
};

TEST_F(CliImport, PreviewsImportsAndKnowsTheBillAgain)
{
    // The second app's bill as GB18030, as that app writes it.
    const std::string file = bill("bill.csv", text::gbk(secondAppBill(kLines)));
    CliRun run = import(file, {"--dry-run"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    // Six lines: the detected format, the row lines, and the summary last.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[0], "账单格式\t支付宝账单");
    // A new row keeps the bill's category and puts its order number into the note. The refund row
    // is skipped with its kind as the reason.
    EXPECT_EQ(lines[2], "12\t新增\t2024-05-07\t支出\t32.00\t餐饮美食\t快餐店\t午饭 单号:2024050700001");
    EXPECT_EQ(lines[3], "13\t跳过\t2024-05-08\t支出\t32.00\t\t快餐店\t不计收支");
    EXPECT_EQ(lines[5], "预览 (未导入): 新增 2 条, 跳过 1 条, 重复 0 条");
    EXPECT_EQ(entries(), 0u) << "a dry run adds nothing";

    run = import(file);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(linesOf(run.out).back(), "导入完成: 新增 2 条, 跳过 1 条, 重复 0 条");
    EXPECT_EQ(entries(), 2u);

    // The second real import of the same file finds both rows already imported, so it adds none.
    run = import(file, {"--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"verdict\": \"重复\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"added\": 0,"), std::string::npos);
    EXPECT_NE(run.out.find("\"duplicates\": 2"), std::string::npos);
    EXPECT_EQ(entries(), 2u) << "the same bill twice adds nothing the second time";
}

TEST_F(CliImport, RefusesWhatItCannotImport)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string good = bill("good.csv", secondAppBill(kLines));
    // Each case fails for a different cause: an unreadable file, a file with no bill header, a
    // damaged .xlsx, a person not set up, and a missing data folder.
    const std::vector<Case> cases = {
        {{"import", "--data", dir.str(), dir.file("missing.csv"), "--person", "张三"}, "无法读取文件"},
        {{"import", "--data", dir.str(), bill("plain.csv", "名称,数量\n苹果,3\n"), "--person", "张三"},
         "没有找到账单的表头"},
        {{"import", "--data", dir.str(), bill("broken.xlsx", "PK\x03\x04garbage"), "--person", "张三"},
         ".xlsx"},
        {{"import", "--data", dir.str(), good, "--person", "王五"}, "请先设置当事人姓名"},
        {{"import", "--data", dir.file("nowhere"), good, "--person", "张三"}, "no data folder"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.args);
        // args[3] is the file argument, used only to name the failing case.
        EXPECT_EQ(run.code, 1) << c.args[3];
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args[3] << ": " << run.err;
    }
    EXPECT_EQ(entries(), 0u);
}

} // namespace
} // namespace lumo::test
