// Reads of an enciphered file deciphered on several threads: the records, their order and what a
// change built on them writes are the same whatever the number of threads.

#include "StoreFixture.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace lumo;
using namespace lumo::store;
using lumo::test::textField;
using lumo::test::typedField;

namespace {

constexpr int kThreadCounts[] = {1, 2, 3, 4, 7};

// Record i holds a text that fills most of its field and two numbers, all made from i, so a record
// deciphered with the wrong page stream, or handed over out of place, shows.
std::string textOf(std::int64_t i)
{
    std::string text = "r" + std::to_string(i) + ":";
    while (text.size() < 290)
        text += static_cast<char>('a' + (i + static_cast<std::int64_t>(text.size())) % 26);
    return text;
}

std::string expectedRecord(std::int64_t i)
{
    return std::to_string(i) + "|" + std::to_string(i + 1) + "|" + textOf(i) + "|" + std::to_string(i * 7) +
           "|" + std::to_string(0.5 * static_cast<double>(i));
}

class ParallelScanTest : public test::StoreTest
{
protected:
    void TearDown() override { RecordStore::setDecipherThreads(0); }

    // An enciphered file of `count` records whose size does not divide a page, so
    // records cross page edges everywhere and the reading blocks start and end inside pages.
    void makeEnciphered(const std::string& name, std::int64_t count)
    {
        makeFile(name,
                 {textField("t", 301), typedField("n", FieldType::Int), typedField("d", FieldType::Double)});
        ASSERT_EQ(store.current()->recordSize() % 4096 != 0, true);
        std::vector<std::vector<Value>> rows;
        for (std::int64_t i = 0; i < count; ++i)
            rows.push_back({textOf(i), static_cast<std::int32_t>(i * 7), 0.5 * static_cast<double>(i)});
        if (!rows.empty()) {
            ASSERT_TRUE(store.addRecords(rows)) << store.lastError();
        }
        ASSERT_TRUE(store.setPassword("739158")) << store.lastError();
        store.close();
        ASSERT_TRUE(store.open(dir.file(name), "739158")) << store.lastError();
    }

    // Every record the scan hands over, as text, up to `stopAfter` records.
    std::vector<std::string> scanAll(std::int64_t stopAfter = -1)
    {
        std::vector<std::string> records;
        EXPECT_TRUE(store.scan([&](const RecordView& r) {
            records.push_back(std::to_string(r.index()) + "|" + std::to_string(r.id()) + "|" +
                              r.field(1).text() + "|" +
                              std::to_string(static_cast<std::int64_t>(r.field(2).toDouble())) + "|" +
                              std::to_string(store.readField("d").toDouble()));
            return static_cast<std::int64_t>(records.size()) != stopAfter;
        })) << store.lastError();
        return records;
    }
};

} // namespace

// From an empty file to one of many reading blocks (more than the reading ring holds), below and above the
// size where threads start, each record comes whole and in order, with any number of threads; a visitor that
// stops in the middle of a block sees exactly the records before.
TEST_F(ParallelScanTest, EveryThreadCountReadsTheSameRecords)
{
    for (const std::int64_t count : {0, 1, 13, 1500, 1700, 4000, 9001, 30001}) {
        const std::string name = "s" + std::to_string(count) + ".edb";
        makeEnciphered(name, count);
        std::vector<std::string> expected;
        for (std::int64_t i = 0; i < count; ++i)
            expected.push_back(expectedRecord(i));
        const double expectedSum = 7.0 * static_cast<double>(count) * static_cast<double>(count - 1) / 2;
        for (const int threads : kThreadCounts) {
            SCOPED_TRACE("records " + std::to_string(count) + ", threads " + std::to_string(threads));
            RecordStore::setDecipherThreads(threads);
            EXPECT_EQ(scanAll(), expected);
            EXPECT_DOUBLE_EQ(store.sum([&] { return store.readField("n"); }), expectedSum);
            const std::int64_t stop = count / 2 + 1;
            if (count > 0) {
                const std::vector<std::string> head(expected.begin(), expected.begin() + stop);
                EXPECT_EQ(scanAll(stop), head);
            }
        }
        store.close();
    }
}

// Deleting by id looks the records up and purges through the same reads: the file it leaves is
// byte for byte the same with one thread and with several.
TEST_F(ParallelScanTest, DeletingGivesTheSameFileWhateverTheThreads)
{
    makeEnciphered("base.edb", 9001);
    store.close();
    const std::vector<std::int32_t> ids = {1, 2, 400, 3310, 3311, 6620, 9000, 9001, 12000};
    std::vector<std::vector<unsigned char>> results;
    for (const int threads : kThreadCounts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        RecordStore::setDecipherThreads(threads);
        const std::string name = "d" + std::to_string(threads) + ".edb";
        std::filesystem::copy_file(dir.file("base.edb"), dir.file(name));
        ASSERT_TRUE(store.open(dir.file(name), "739158")) << store.lastError();
        std::vector<std::int32_t> gone, removed;
        ASSERT_TRUE(store.deleteRecordsWithIds(ids, &gone, &removed)) << store.lastError();
        EXPECT_EQ(gone, std::vector<std::int32_t>{12000});
        EXPECT_EQ(removed, (std::vector<std::int32_t>{1, 2, 400, 3310, 3311, 6620, 9000, 9001}));
        EXPECT_EQ(store.recordCount(), 9001 - 8);
        const std::vector<std::string> records = scanAll();
        ASSERT_EQ(records.size(), 9001u - 8);
        EXPECT_EQ(records.front().substr(0, 4), "0|3|");
        EXPECT_EQ(records.back().substr(0, 10), "8992|8999|");
        store.close();
        results.push_back(test::readBytes(dir.file(name)));
    }
    for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_TRUE(results[i] == results[0]) << "threads " << kThreadCounts[i];
}

// Records are found by their ids by halving the file, since ids grow in file order; a file whose
// ids are out of order (swapped by hand here) is read record by record and finds them all the same.
TEST_F(ParallelScanTest, RecordsAreFoundByIdInOrderedAndUnorderedFiles)
{
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "ids out of order" : "ids in order");
        const std::string name = swapped ? "swapped.edb" : "ordered.edb";
        makeFile(name,
                 {textField("t", 301), typedField("n", FieldType::Int), typedField("d", FieldType::Double)});
        std::vector<std::vector<Value>> rows;
        for (std::int64_t i = 0; i < 3000; ++i)
            rows.push_back({textOf(i), static_cast<std::int32_t>(i * 7), 0.5 * static_cast<double>(i)});
        ASSERT_TRUE(store.addRecords(rows)) << store.lastError();
        ASSERT_TRUE(store.goTo(1000));
        ASSERT_TRUE(store.deleteRecord()); // a mark among the ids: the id is negated
        const std::uint64_t first = store.current()->dataStart();
        const std::uint64_t size = static_cast<std::uint64_t>(store.current()->recordSize());
        store.close();
        if (swapped) {
            // Record 11 (id 12) and record 2801 (id 2802) trade their id words.
            auto bytes = test::readBytes(dir.file(name));
            for (std::size_t b = 0; b < 4; ++b)
                std::swap(bytes[first + 11 * size + b], bytes[first + 2801 * size + b]);
            test::writeBytes(dir.file(name), bytes);
        }
        ASSERT_TRUE(store.open(dir.file(name))) << store.lastError();
        struct Case
        {
            std::int32_t id;
            std::int64_t record; // -1: not found
        };
        const std::vector<Case> cases =
            swapped ? std::vector<Case>{{12, 2801}, {2802, 11}, {3000, 2999}, {1000, -1}}
                    : std::vector<Case>{{1, 0},     {12, 11},     {2802, 2801}, {3000, 2999},
                                        {999, 998}, {1001, 1000}, {1000, -1},   {4000, -1}};
        for (const Case& c : cases) {
            SCOPED_TRACE("id " + std::to_string(c.id));
            std::int64_t record = -1;
            const bool found = store.readRecordWithId(c.id, [&](const RecordView& r) {
                record = r.index();
                return true;
            });
            EXPECT_EQ(found, c.record >= 0);
            EXPECT_EQ(record, c.record);
        }
        const std::int32_t movedId = swapped ? 2802 : 12;
        ASSERT_TRUE(store.modifyRecordWithId(movedId, {std::string("changed"), 1, 2.0})) << store.lastError();
        EXPECT_EQ(text("t"), "changed");
        std::vector<std::int32_t> gone, removed;
        // An id given twice is one id: deleted once, and not reported gone.
        ASSERT_TRUE(store.deleteRecordsWithIds({movedId, 3000, 1000, 3000}, &gone, &removed))
            << store.lastError();
        EXPECT_EQ(gone, std::vector<std::int32_t>{1000});
        EXPECT_EQ(removed, (std::vector<std::int32_t>{12, 3000}));
        EXPECT_EQ(store.recordCount(), 3000 - 3) << "the two deleted and the one marked before are purged";
        store.close();
    }
}
