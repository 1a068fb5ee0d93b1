// The status bar's totals over the whole entry file.

#include "ledger/StatusTotals.h"
#include "common/EntryFile.h"

using namespace lumo;

TEST(StatusTotals, AnEmptyFileShowsZeros)
{
    test::EntryFile file;
    const auto texts = ledger::StatusTotals::of(file.store, data::DataFile::Entry).texts("admin");
    EXPECT_EQ(texts, (std::array<std::string, 5>{"登录用户:admin", "总计条数:0", "收入总额:0", "支出总额:0",
                                                 "剩余总额:0"}));
}

TEST(StatusTotals, EveryEntryCountsAndTheBalanceMayBeNegative)
{
    test::EntryFile file;
    file.add(2014, 1, 1, "收入", 1000);
    file.add(2014, 2, 1, "支出", 2000);
    file.add(2020, 2, 1, "收 入", 234.5); // not exactly income: an expense
    const auto texts = ledger::StatusTotals::of(file.store, data::DataFile::Entry).texts(text::gbk("李四"));
    EXPECT_EQ(texts, (std::array<std::string, 5>{"登录用户:李四", "总计条数:3", "收入总额:1,000",
                                                 "支出总额:2,234.5", "剩余总额:-1,234.5"}));
}

TEST(StatusTotals, CountTheEntryFileWhicheverFileIsCurrent)
{
    test::EntryFile file;
    file.add(2014, 1, 1, "收入", 1000);
    ASSERT_TRUE(data::createIfMissing(file.store, file.run.str(), data::DataFile::Category));
    ASSERT_TRUE(data::openDataFile(file.store, file.run.str(), data::DataFile::Category));
    store::RecordFile* category = file.store.current();
    EXPECT_EQ(ledger::StatusTotals::of(file.store, data::DataFile::Entry).count, 1);
    EXPECT_EQ(file.store.current(), category);
    EXPECT_EQ(ledger::StatusTotals::of(file.store, data::DataFile::Category), ledger::StatusTotals{});
}
