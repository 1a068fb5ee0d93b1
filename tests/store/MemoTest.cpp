// Memo and Bytes values: block chains in the memo file, the free list and its reuse.

#include "StoreFixture.h"

#include <cstring>
#include <filesystem>

using namespace lumo;
using namespace lumo::store;
using lumo::test::textField;
using lumo::test::typedField;

namespace {

std::int32_t at(const std::vector<unsigned char>& b, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

struct Block
{
    std::int32_t prev, next, used;
};

class MemoTest : public test::StoreTest
{
protected:
    void SetUp() override
    {
        makeFile("m.edb", {typedField("n", FieldType::Int), typedField("memo", FieldType::Memo),
                           typedField("bytes", FieldType::Bytes)});
    }
    std::vector<unsigned char> memoBytes() { return test::readBytes(dir.file("m.EDT")); }
    std::int32_t blockCount() { return at(memoBytes(), 16); }
    std::int32_t freeCount() { return at(memoBytes(), 20); }
    std::int32_t firstFree() { return at(memoBytes(), 24); }
    Block block(std::int32_t n)
    {
        const auto b = memoBytes();
        return {at(b, 512 * n), at(b, 512 * n + 4), at(b, 512 * n + 8)};
    }
    std::string memo() { return store.readField("memo").text(); }
    static std::string pattern(std::size_t n)
    {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>('a' + i % 26);
        return s;
    }
};

} // namespace

TEST_F(MemoTest, ValuesRoundTripInChainsOf500Bytes)
{
    struct Case
    {
        std::size_t size;
        std::int32_t blocks;
    };
    std::int32_t expectedCount = 1;
    for (const Case c : {Case{0, 0}, Case{500, 1}, Case{501, 2}, Case{3000, 6}}) {
        ASSERT_TRUE(store.addRecord({1, pattern(c.size)}));
        EXPECT_EQ(memo(), pattern(c.size)) << c.size;
        expectedCount += c.blocks;
        EXPECT_EQ(blockCount(), expectedCount) << c.size;
        EXPECT_EQ(memoBytes().size(), 512u * static_cast<std::size_t>(expectedCount));
    }
    // The 501-byte value: two chained blocks, the second holding one byte.
    EXPECT_EQ(block(2).prev, 0);
    EXPECT_EQ(block(2).next, 3);
    EXPECT_EQ(block(2).used, 500);
    EXPECT_EQ(block(3).prev, 2);
    EXPECT_EQ(block(3).next, 0);
    EXPECT_EQ(block(3).used, 1);

    const ByteString binary{std::string("\0\xff\0zero\0", 8)};
    ASSERT_TRUE(store.addRecord({2, Value(), binary}));
    EXPECT_EQ(*store.readField("bytes").getIf<ByteString>(), binary);
    EXPECT_EQ(memo(), "");
}

TEST_F(MemoTest, ShorterValuesFreeBlocksThatLongerValuesReuse)
{
    ASSERT_TRUE(store.addRecord({1, pattern(2400)})); // blocks 1-5
    ASSERT_TRUE(store.addRecord({2, pattern(600)}));  // blocks 6-7
    ASSERT_TRUE(store.goTo(1));
    ASSERT_TRUE(store.modifyRecord({Value(), pattern(700)}));
    EXPECT_EQ(memo(), pattern(700));
    EXPECT_EQ(blockCount(), 8);
    EXPECT_EQ(freeCount(), 3);
    EXPECT_EQ(firstFree(), 3); // the spare blocks 3, 4, 5 head the free list in their order
    EXPECT_EQ(block(3).next, 4);
    EXPECT_EQ(block(5).next, 0);
    EXPECT_EQ(block(4).prev, 3);

    // A new value takes the free blocks first instead of growing the file.
    ASSERT_TRUE(store.addRecord({3, pattern(1400)}));
    EXPECT_EQ(memo(), pattern(1400));
    EXPECT_EQ(blockCount(), 8);
    EXPECT_EQ(freeCount(), 0);
    EXPECT_EQ(firstFree(), 0);
    ASSERT_TRUE(store.goTo(1));
    EXPECT_EQ(memo(), pattern(700));
    ASSERT_TRUE(store.goTo(2));
    EXPECT_EQ(memo(), pattern(600));
}

TEST_F(MemoTest, FreeBlocksAtTheEndAreCutOff)
{
    ASSERT_TRUE(store.addRecord({1, pattern(1000)})); // blocks 1-2
    ASSERT_TRUE(store.addRecord({2, pattern(1500)})); // blocks 3-5
    ASSERT_TRUE(store.modifyRecord({Value(), ""}));   // frees 3-5, all at the end
    EXPECT_EQ(memo(), "");
    EXPECT_EQ(blockCount(), 3);
    EXPECT_EQ(freeCount(), 0);
    EXPECT_EQ(memoBytes().size(), 3u * 512);

    ASSERT_TRUE(store.goTo(1));
    ASSERT_TRUE(store.modifyRecord({Value(), pattern(10)})); // frees block 2, the last one
    EXPECT_EQ(blockCount(), 2);
    EXPECT_EQ(memo(), pattern(10));
}

TEST_F(MemoTest, PurgeFreesTheChainsOfRemovedRecords)
{
    ASSERT_TRUE(store.addRecord({1, pattern(900), ByteString{pattern(20)}})); // blocks 1-2, 3
    ASSERT_TRUE(store.addRecord({2, pattern(600)}));                          // blocks 4-5
    ASSERT_TRUE(store.goTo(1));
    ASSERT_TRUE(store.deleteRecord());
    ASSERT_TRUE(store.purgeDeleted());
    EXPECT_EQ(store.recordCount(), 1);
    EXPECT_EQ(freeCount(), 3);
    EXPECT_EQ(memo(), pattern(600));
    ASSERT_TRUE(store.addRecord({3, pattern(1200)}));
    EXPECT_EQ(blockCount(), 6);
    EXPECT_EQ(freeCount(), 0);
    EXPECT_EQ(memo(), pattern(1200));
}

TEST_F(MemoTest, MemoFileProblemsAtOpen)
{
    ASSERT_TRUE(store.addRecord({1, pattern(1200)}));
    store.close();
    const std::string data = dir.file("m.edb"), memoPath = dir.file("m.EDT");
    const auto good = test::readBytes(memoPath);
    OpenOptions readOnly;
    readOnly.readOnly = 1;

    std::filesystem::remove(memoPath);
    EXPECT_FALSE(store.open(data));
    EXPECT_EQ(store.lastError(), err::MemoOpenFailed);

    auto bad = good;
    bad[0] = 'X';
    test::writeBytes(memoPath, bad);
    EXPECT_FALSE(store.open(data));
    EXPECT_EQ(store.lastError(), err::MemoOpenFailed);

    bad = good;
    bad[4] = 2; // version differs from the data file's
    test::writeBytes(memoPath, bad);
    EXPECT_FALSE(store.open(data));
    EXPECT_EQ(store.lastError(), err::MemoVersionMismatch);

    // Fewer blocks than the header says: refused read-only, the count repaired otherwise.
    bad = good;
    bad.resize(2 * 512);
    test::writeBytes(memoPath, bad);
    EXPECT_FALSE(store.open(data, readOnly));
    EXPECT_EQ(store.lastError(), err::MemoDamaged);
    ASSERT_TRUE(store.open(data));
    EXPECT_EQ(blockCount(), 2);
    EXPECT_EQ(memo(), ""); // the chain now runs past the end: an error, not a crash
    EXPECT_EQ(store.lastError(), err::MemoDamaged);
    ASSERT_TRUE(store.modifyRecord({Value(), pattern(800)}));
    EXPECT_EQ(memo(), pattern(800));
}

TEST_F(MemoTest, ALoopingChainIsAnError)
{
    ASSERT_TRUE(store.addRecord({1, pattern(1200)})); // blocks 1-3
    store.close();
    auto b = memoBytes();
    const std::int32_t one = 1;
    std::memcpy(b.data() + 3 * 512 + 4, &one, 4); // block 3 leads back to block 1
    test::writeBytes(dir.file("m.EDT"), b);
    ASSERT_TRUE(store.open(dir.file("m.edb")));
    EXPECT_EQ(memo(), "");
    EXPECT_EQ(store.lastError(), err::MemoDamaged);
    ASSERT_TRUE(store.modifyRecord({Value(), pattern(2000)})); // rewriting repairs the value
    EXPECT_EQ(memo(), pattern(2000));
}
