// Records changed by id only while they still hold the values the caller expects of them, and the
// values and ids the changes hand back.

#include "StoreFixture.h"
#include "common/TempDir.h"

#include <algorithm>

using namespace lumo;
using namespace lumo::store;
using lumo::test::textField;
using lumo::test::typedField;

namespace {

class ExpectedValuesTest : public test::StoreTest
{
protected:
    void SetUp() override { makeFile("f.edb", fieldDefs()); }

    static std::vector<FieldDef> fieldDefs()
    {
        return {textField("name", 6), typedField("amount", FieldType::Double),
                typedField("day", FieldType::DateTime), typedField("note", FieldType::Memo)};
    }

    static std::vector<Value> row(int i)
    {
        return {Value("n" + std::to_string(i)), Value(i * 1.25), Value(DateTime{45000.0 + i}),
                Value("memo " + std::to_string(i))};
    }

    std::vector<std::vector<Value>> rows(RecordStore& s)
    {
        std::vector<std::vector<Value>> out;
        s.scan([&](const RecordView& r) {
            out.push_back({r.field(1), r.field(2), r.field(3), r.field(4)});
            return true;
        });
        return out;
    }
};

TEST_F(ExpectedValuesTest, AModifyWritesOnlyARecordThatHoldsTheExpectedValuesAndHandsBackWhatItHeld)
{
    std::vector<Value> longName = row(3);
    longName[0] = Value("n3-and-more"); // kept as "n3-and"
    ASSERT_TRUE(store.addRecords({row(1), row(2), longName}));
    const auto stored = rows(store);
    struct Case
    {
        const char* label;
        std::int32_t id;
        std::vector<Value> expected;
        bool written;
    };
    const Case cases[] = {
        {"all four as stored", 2, row(2), true},
        {"a text as its field keeps it, cut to the width", 3, {Value("n3-and-more"), Value(3.75)}, true},
        {"values not given match anything", 2, {Value(), Value(), Value(DateTime{45002.0})}, true},
        {"another amount", 2, {Value("n2"), Value(2.51)}, false},
        {"another date", 2, {Value(), Value(), Value(DateTime{45002.5})}, false},
        {"another memo text", 2, {Value(), Value(), Value(), Value("memo 3")}, false},
        {"a value of a type the field does not take", 2, {Value(2)}, false},
        {"an id no record has", 9, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<Value>& held = stored[static_cast<std::size_t>(std::min(c.id, 3) - 1)];
        std::vector<Value> before{Value("stale")};
        const bool written = store.modifyRecordWithId(c.id, {Value("m")}, &c.expected, &before);
        EXPECT_EQ(written, c.written);
        if (c.written) {
            EXPECT_EQ(before, held);
            EXPECT_EQ(rows(store)[static_cast<std::size_t>(c.id - 1)][0], Value("m"));
            // Put back for the next case.
            ASSERT_TRUE(store.modifyRecordWithId(c.id, held));
        } else {
            EXPECT_EQ(store.lastError(), err::NoCurrentRecord);
            EXPECT_TRUE(before.empty());
        }
        EXPECT_EQ(rows(store), stored);
    }
}

TEST_F(ExpectedValuesTest, ADeleteLeavesRecordsAnotherStoreChangedOrDeletedAndHandsBackTheValuesRemoved)
{
    // A few ids are found by halving, many by reading every record: both check the same way.
    for (const int total : {8, 200}) {
        SCOPED_TRACE(total);
        const std::string path = dir.file("d" + std::to_string(total) + ".edb");
        ASSERT_TRUE(store.create(path, fieldDefs()));
        ASSERT_TRUE(store.open(path));
        std::vector<std::vector<Value>> all;
        for (int i = 1; i <= total; ++i)
            all.push_back(row(i));
        std::vector<std::int32_t> ids;
        ASSERT_TRUE(store.addRecords(all, &ids));
        ASSERT_EQ(ids.front(), 1);
        ASSERT_EQ(ids.back(), total);

        // Another store on the same file changes the 2nd record and deletes the 3rd.
        RecordStore other;
        ASSERT_TRUE(other.open(path));
        ASSERT_TRUE(other.modifyRecordWithId(2, {Value("x")}));
        ASSERT_TRUE(other.deleteRecordsWithIds({3}));

        // All but the last record, each expected to hold what it was added with.
        std::vector<std::int32_t> asked(ids.begin(), ids.end() - 1);
        std::vector<std::vector<Value>> expected(all.begin(), all.end() - 1);
        std::vector<std::int32_t> gone, removed;
        std::vector<RemovedRecord> records;
        ASSERT_TRUE(store.deleteRecordsWithIds(asked, &gone, &removed, &expected, &records))
            << store.lastError();
        EXPECT_EQ(gone, (std::vector<std::int32_t>{2, 3}));
        std::vector<std::vector<Value>> left = {row(2), row(total)};
        left[0][0] = Value("x");
        EXPECT_EQ(rows(store), left);
        // The records removed with their values, in the order of their positions.
        ASSERT_EQ(records.size(), static_cast<std::size_t>(total - 3));
        EXPECT_EQ(records.front(), (RemovedRecord{1, row(1)}));
        EXPECT_EQ(records[1], (RemovedRecord{4, row(4)}));
        EXPECT_EQ(records.back(), (RemovedRecord{total - 1, row(total - 1)}));
        EXPECT_EQ(removed.size(), records.size());

        // Expected values must come one row per id.
        EXPECT_FALSE(store.deleteRecordsWithIds({1}, nullptr, nullptr, &expected));
        EXPECT_EQ(store.lastError(), err::TypeMismatch);
        store.close();
    }
}

TEST_F(ExpectedValuesTest, AddedRecordsHandBackTheirIdsWhichGoOnAfterDeletes)
{
    std::vector<std::int32_t> ids;
    ASSERT_TRUE(store.addRecords({row(1), row(2), row(3)}, &ids));
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3}));
    ASSERT_TRUE(store.deleteRecordsWithIds({3}));
    ASSERT_TRUE(store.addRecords({row(3), row(4)}, &ids));
    EXPECT_EQ(ids, (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(store.current()->lastAddedId(), 5);
    // A failed add hands back none.
    EXPECT_FALSE(store.addRecords({{Value(1)}}, &ids));
    EXPECT_TRUE(ids.empty());
}

} // namespace
