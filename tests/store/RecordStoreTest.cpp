// The operations of the record store and their rules for the current file and record.

#include "StoreFixture.h"
#include "store/OleDate.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace lumo;
using namespace lumo::store;
using lumo::test::textField;
using lumo::test::typedField;
using lumo::text::gbk;

namespace {

class RecordStoreTest : public test::StoreTest
{
};

struct CreateCase
{
    const char* label;
    std::vector<FieldDef> fields;
    int expected;
};

} // namespace

TEST_F(RecordStoreTest, CreateChecksTheFieldList)
{
    const auto T = [](const char* utf8, int width = 20) { return textField(gbk(utf8), width); };
    const auto I = [](const char* utf8, std::int32_t type) { return FieldDef{gbk(utf8), type, 20}; };
    const std::vector<CreateCase> cases = {
        {"no fields", {}, err::NoFields},
        {"only an empty name", {T("")}, err::NoFields},
        {"digit first", {T("1a")}, err::BadFieldName},
        {"full-width digit first", {T("１号")}, err::BadFieldName},
        {"dot first", {T(".a")}, err::BadFieldName},
        {"space", {T("a b")}, err::BadFieldName},
        {"punctuation", {T("a-b")}, err::BadFieldName},
        {"full-width punctuation", {T("金额！")}, err::BadFieldName},
        {"17 bytes", {T("abcdefghijklmnopq")}, err::BadFieldName},
        {"16 bytes", {T("abcdefghijklmnop")}, 0},
        {"eight Chinese characters", {T("一二三四五六七八")}, 0},
        {"letters digits underscore kana full-width", {T("_a1"), T("ｂ２"), T("かカ")}, 0},
        {"type 0", {I("a", 0)}, err::BadFieldType},
        {"type 13", {I("a", 13)}, err::BadFieldType},
        {"text width 0", {T("a", 0)}, err::BadFieldWidth},
        {"text width 1025", {T("a", 1025)}, err::BadFieldWidth},
        {"text width 1024", {T("a", 1024)}, 0},
        {"same Chinese name", {T("金额"), T("金额")}, err::DuplicateFieldName},
        {"names differing in case", {T("Name"), T("name")}, err::DuplicateFieldName},
        {"full-width case differs", {T("ａ"), T("Ａ")}, 0},
    };
    for (const auto& c : cases) {
        const bool ok = store.create(dir.file("c.edb"), c.fields);
        EXPECT_EQ(ok, c.expected == 0) << c.label;
        EXPECT_EQ(store.lastError(), c.expected) << c.label;
    }
    EXPECT_FALSE(store.create("", {T("a")}));
    EXPECT_EQ(store.lastError(), err::FileNotFound);
}

TEST_F(RecordStoreTest, AnEmptyNameEndsTheFieldList)
{
    makeFile("t.edb", {textField("a", 5), textField("b", 5), textField("", 5), textField("c", 5)});
    EXPECT_EQ(store.current()->fields().size(), 2u);
    EXPECT_EQ(store.current()->recordSize(), 14);
}

TEST_F(RecordStoreTest, CreateNeitherOpensNorChangesTheCurrentFile)
{
    makeFile("a.edb", {textField("a", 5)});
    RecordFile* a = store.current();
    ASSERT_TRUE(store.create(dir.file("b.edb"), {textField("b", 5)}));
    EXPECT_EQ(store.current(), a);
    EXPECT_EQ(store.openFiles().size(), 1u);
}

TEST_F(RecordStoreTest, DefaultExtension)
{
    ASSERT_TRUE(store.create(dir.file("plain"), {textField("a", 5)}));
    ASSERT_TRUE(store.create(dir.file("dotted."), {textField("a", 5)}));
    std::filesystem::create_directory(dir.file("in.folder"));
    ASSERT_TRUE(store.create(dir.file("in.folder/x"), {textField("a", 5)}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("plain.EDB")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("dotted.EDB")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("in.folder/x.EDB")));
    EXPECT_TRUE(store.open(dir.file("plain")));
    EXPECT_EQ(store.current()->baseName(), "plain");
}

TEST_F(RecordStoreTest, OpeningAnOpenFileAgainFails)
{
    makeFile("same.edb", {textField("a", 5)});
    makeFile("other.edb", {textField("a", 5)});
    RecordFile* current = store.current();
    EXPECT_FALSE(store.open(dir.file("same.edb")));
    EXPECT_EQ(store.lastError(), err::AlreadyOpen);
    EXPECT_FALSE(store.open(dir.file("SAME.EDB"))); // paths compare without letter case
    EXPECT_EQ(store.lastError(), err::AlreadyOpen);
    EXPECT_FALSE(store.open(dir.str() + "/./same.edb"));
    EXPECT_EQ(store.lastError(), err::AlreadyOpen);
    EXPECT_EQ(store.current(), current);
    EXPECT_EQ(store.openFiles().size(), 2u);
}

TEST_F(RecordStoreTest, OpenFailuresLeaveTheStoreAsItWas)
{
    makeFile("a.edb", {textField("a", 5)});
    RecordFile* current = store.current();
    test::writeBytes(dir.file("junk.edb"), std::vector<unsigned char>(300, 'x'));
    test::writeBytes(dir.file("short.edb"), {'W', 'E', 'D', 'B', 0, 0});
    std::filesystem::create_directory(dir.file("folder.edb"));
    const std::vector<std::pair<std::string, int>> cases = {
        {"", err::FileNotFound},
        {dir.file("missing.edb"), err::FileNotFound},
        {dir.file("junk.edb"), err::NotRecordFile},
        {dir.file("short.edb"), err::NotRecordFile},
        {dir.file("folder.edb"), err::AccessDenied},
    };
    for (const auto& [name, code] : cases) {
        EXPECT_FALSE(store.open(name)) << name;
        EXPECT_EQ(store.lastError(), code) << name;
        EXPECT_EQ(store.current(), current);
        EXPECT_EQ(store.openFiles().size(), 1u);
    }
    OpenOptions badAlias;
    badAlias.alias = "1st";
    EXPECT_FALSE(store.open(dir.file("a2.edb"), badAlias));
    EXPECT_EQ(store.lastError(), err::BadAlias);
}

TEST_F(RecordStoreTest, VersionAboveTheKnownOneIsRefused)
{
    ASSERT_TRUE(store.create(dir.file("v.edb"), {textField("a", 5)}));
    auto bytes = test::readBytes(dir.file("v.edb"));
    const std::int32_t version = 0x10001;
    std::memcpy(bytes.data() + 4, &version, 4);
    test::writeBytes(dir.file("v.edb"), bytes);
    EXPECT_FALSE(store.open(dir.file("v.edb")));
    EXPECT_EQ(store.lastError(), err::VersionTooHigh);
}

TEST_F(RecordStoreTest, SelectAndCloseFindFilesByAliasBaseNameAndPath)
{
    std::filesystem::create_directories(dir.file("data"));
    std::filesystem::create_directories(dir.file("other"));
    for (const char* f : {"data/save1.edb", "data/save2.edb", "other/save1.edb"})
        ASSERT_TRUE(store.create(dir.file(f), {textField("a", 5)}));
    ASSERT_TRUE(store.open(dir.file("data/save1.edb")));
    RecordFile* save1 = store.current();
    ASSERT_TRUE(store.open(dir.file("data/save2.edb")));
    RecordFile* save2 = store.current();

    EXPECT_TRUE(store.select("save1"));
    EXPECT_EQ(store.current(), save1);
    EXPECT_TRUE(store.select("SAVE2"));
    EXPECT_EQ(store.current(), save2);
    EXPECT_TRUE(store.select(save1->fullPath()));
    EXPECT_EQ(store.current(), save1);
    EXPECT_FALSE(store.select("save3"));
    EXPECT_EQ(store.lastError(), err::NotOpenByName);
    EXPECT_EQ(store.current(), save1);
    EXPECT_FALSE(store.select(""));

    // The most recently opened file wins; an alias wins over a base name.
    ASSERT_TRUE(store.open(dir.file("other/save1.edb")));
    RecordFile* later = store.current();
    EXPECT_TRUE(store.select("save1"));
    EXPECT_EQ(store.current(), later);
    OpenOptions aliased;
    aliased.alias = "save1";
    store.close("save2");
    ASSERT_TRUE(store.open(dir.file("data/save2.edb"), aliased));
    RecordFile* alias = store.current();
    EXPECT_TRUE(store.select("save1"));
    EXPECT_EQ(store.current(), alias);
    // A file named by itself is that file, though a later one answers to the same name.
    EXPECT_TRUE(store.select(save1));
    EXPECT_EQ(store.current(), save1);

    // Closing a file before the current one keeps the current; closing the current leaves none.
    EXPECT_TRUE(store.select(later->fullPath()));
    store.close(save1->fullPath());
    EXPECT_EQ(store.current(), later);
    EXPECT_FALSE(store.select(save1)); // closed meanwhile
    EXPECT_EQ(store.lastError(), err::NotOpenByName);
    EXPECT_EQ(store.current(), later);
    store.close("no such file");
    EXPECT_EQ(store.openFiles().size(), 2u);
    store.close();
    EXPECT_EQ(store.current(), nullptr);
    EXPECT_EQ(store.recordCount(), 0);
    EXPECT_EQ(store.lastError(), err::NoCurrentFile);
    EXPECT_FALSE(store.addRecord({gbk("x")}));
    EXPECT_EQ(store.lastError(), err::NoCurrentFile);
}

TEST_F(RecordStoreTest, GoToClampsToTheRecords)
{
    makeFile("t.edb", {typedField("n", FieldType::Int)});
    EXPECT_TRUE(store.goTo(0));
    EXPECT_TRUE(store.goTo(5));
    EXPECT_EQ(store.current()->currentRecord(), 0);
    EXPECT_TRUE(store.isAfterLast());
    EXPECT_TRUE(store.isBeforeFirst());

    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(store.addRecord({i * 10}));
    EXPECT_FALSE(store.isAfterLast());
    EXPECT_FALSE(store.isBeforeFirst());
    const std::vector<std::pair<std::int64_t, int>> cases = {{0, 10}, {-7, 10}, {1, 10},
                                                             {2, 20}, {3, 30},  {8, 30}};
    for (const auto& [n, value] : cases) {
        EXPECT_TRUE(store.goTo(n));
        EXPECT_EQ(*store.readField(1).getIf<std::int32_t>(), value) << n;
    }
    store.goFirst();
    EXPECT_EQ(store.current()->currentRecord(), 0);
}

TEST_F(RecordStoreTest, EveryFieldTypeRoundTrips)
{
    makeFile("all.edb", {typedField("byte", FieldType::Byte), typedField("short", FieldType::Short),
                         typedField("int", FieldType::Int), typedField("long", FieldType::Long),
                         typedField("float", FieldType::Float), typedField("double", FieldType::Double),
                         typedField("bool", FieldType::Bool), typedField("when", FieldType::DateTime),
                         typedField("routine", FieldType::SubPointer), textField(gbk("文本"), 10),
                         typedField("bytes", FieldType::Bytes), typedField("memo", FieldType::Memo)});
    const std::vector<Value> values = {std::uint8_t{200},
                                       std::int16_t{-12345},
                                       std::int32_t{-2000000000},
                                       std::int64_t{9000000000000000000},
                                       1.5f,
                                       -0.1,
                                       true,
                                       DateTime{45000.75},
                                       SubPointer{0x1234},
                                       gbk("中文abc"),
                                       ByteString{std::string("\0\1\2\xff", 4)},
                                       gbk("备忘")};
    ASSERT_TRUE(store.addRecord(values));
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        EXPECT_EQ(store.readField(i + 1), values[i]) << i;
    EXPECT_TRUE(fatals.empty());
}

TEST_F(RecordStoreTest, ValuesMustFitTheirFields)
{
    makeFile("t.edb",
             {typedField("n", FieldType::Int), typedField("d", FieldType::Double), textField("t", 10),
              typedField("b", FieldType::Bool), typedField("w", FieldType::DateTime)});
    const std::vector<std::vector<Value>> refused = {{gbk("12")},
                                                     {Value(), true},
                                                     {Value(), Value(), 5},
                                                     {Value(), Value(), Value(), 1},
                                                     {Value(), 1.0, Value(), Value(), 45000.0},
                                                     {DateTime{1}}};
    for (const auto& values : refused) {
        EXPECT_FALSE(store.addRecord(values));
        EXPECT_EQ(store.lastError(), err::TypeMismatch);
    }
    EXPECT_EQ(store.recordCount(), 0);

    // Any number fits any numeric field; values past the last field are ignored.
    ASSERT_TRUE(store.addRecord({7.9, 3, gbk("x"), false, DateTime{2}, gbk("surplus"), 42}));
    EXPECT_EQ(*store.readField(1).getIf<std::int32_t>(), 7);
    EXPECT_EQ(*store.readField(2).getIf<double>(), 3.0);
    ASSERT_TRUE(store.addRecord({1e12}));
    EXPECT_EQ(*store.readField(1).getIf<std::int32_t>(), INT32_MAX);
}

TEST_F(RecordStoreTest, MissingValuesStayEmptyAndOmittedValuesUnchanged)
{
    makeFile("t.edb", {textField("a", 10), typedField("n", FieldType::Double), textField("c", 10)});
    ASSERT_TRUE(store.addRecord({gbk("first")}));
    EXPECT_EQ(text("a"), "first");
    EXPECT_EQ(*store.readField("n").getIf<double>(), 0.0);
    EXPECT_EQ(text("c"), "");

    ASSERT_TRUE(store.modifyRecord({Value(), 2.5, gbk("x")}));
    EXPECT_EQ(text("a"), "first");
    EXPECT_EQ(*store.readField("N").getIf<double>(), 2.5); // field names match without letter case
    ASSERT_TRUE(store.modifyRecord({gbk("ab")}));          // a shorter text reads back alone
    EXPECT_EQ(text("a"), "ab");
    EXPECT_EQ(text("c"), "x");
    EXPECT_EQ(store.recordCount(), 1);
}

TEST_F(RecordStoreTest, TextIsCutToTheWidthAtACharacterBoundary)
{
    makeFile("t.edb", {textField("t", 20)});
    const std::string ascii25 = "abcdefghijklmnopqrstuvwxy";
    const std::string chinese = gbk("一二三四五六七八九十");     // 20 bytes exactly
    const std::string split = "a" + gbk("一二三四五六七八九十"); // 21 bytes: the 20th byte is a lead byte
    const std::vector<std::pair<std::string, std::string>> cases = {
        {ascii25, ascii25.substr(0, 20)},
        {chinese, chinese},
        {split, split.substr(0, 19)},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        ASSERT_TRUE(store.addRecord({in}));
        EXPECT_EQ(text("t"), out);
    }
}

TEST_F(RecordStoreTest, AStoredSplitCharacterStillReads)
{
    makeFile("t.edb", {textField("t", 4)});
    ASSERT_TRUE(store.addRecord({gbk("ab")}));
    store.close();
    auto bytes = test::readBytes(dir.file("t.edb"));
    const std::size_t at = 116 + 72 + 4;
    const unsigned char raw[] = {'a', 0xD6, 0xD0, 0xD6}; // "a中" and half a character
    std::memcpy(bytes.data() + at, raw, 4);
    test::writeBytes(dir.file("t.edb"), bytes);
    ASSERT_TRUE(store.open(dir.file("t.edb")));
    EXPECT_EQ(text("t"), std::string(reinterpret_cast<const char*>(raw), 4));
    EXPECT_EQ(store.lastError(), 0);
}

TEST_F(RecordStoreTest, DateTimesAreClampedWhenRead)
{
    makeFile("t.edb", {typedField("w", FieldType::DateTime)});
    for (const auto& [in, out] : std::vector<std::pair<double, double>>{
             {-1e9, ole::kMinDay}, {1e9, ole::kMaxDay}, {45000.5, 45000.5}, {-657434, -657434}}) {
        ASSERT_TRUE(store.addRecord({DateTime{in}}));
        EXPECT_EQ(store.readField(1).getIf<DateTime>()->days, out);
    }
}

TEST_F(RecordStoreTest, DeletedRecordsStayUntilPurged)
{
    makeFile("t.edb", {typedField("n", FieldType::Int)});
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(store.addRecord({i}));
    for (int n : {2, 4, 4}) {
        ASSERT_TRUE(store.goTo(n));
        ASSERT_TRUE(store.deleteRecord());
    }
    EXPECT_EQ(store.recordCount(), 5);
    ASSERT_TRUE(store.goTo(2));
    EXPECT_EQ(*store.readField(1).getIf<std::int32_t>(), 2);
    store.goFirst();
    EXPECT_TRUE(store.find([&] { return *store.readField(1).getIf<std::int32_t>() == 4; }));

    std::vector<std::int32_t> ids;
    store.scan([&](const RecordView& r) { return ids.push_back(r.id()), true; });
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, -2, 3, -4, 5}));

    ASSERT_TRUE(store.purgeDeleted());
    EXPECT_EQ(store.current()->currentRecord(), 0);
    EXPECT_EQ(store.recordCount(), 3);
    ids.clear();
    store.scan([&](const RecordView& r) { return ids.push_back(r.id()), true; });
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 3, 5}));
    EXPECT_EQ(std::filesystem::file_size(dir.file("t.edb")), 116u + 72 + 3 * 8);

    // Ids are never reused.
    ASSERT_TRUE(store.addRecord({6}));
    EXPECT_EQ(store.current()->currentRecord(), 3);
    ids.clear();
    store.scan([&](const RecordView& r) { return ids.push_back(r.id()), true; });
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 3, 5, 6}));
}

TEST_F(RecordStoreTest, PurgeMovesRecordsAcrossBatches)
{
    makeFile("t.edb", {typedField("n", FieldType::Int), textField("pad", 1000)});
    const int total = 700; // about four batches
    for (int i = 0; i < total; ++i)
        ASSERT_TRUE(store.addRecord({i, std::to_string(i)}));
    for (int i = 0; i < total; ++i) {
        if (i % 3 == 0 || (i > 150 && i < 330)) {
            ASSERT_TRUE(store.goTo(i + 1));
            ASSERT_TRUE(store.deleteRecord());
        }
    }
    ASSERT_TRUE(store.purgeDeleted());
    std::vector<int> left;
    ASSERT_TRUE(store.scan([&](const RecordView& r) {
        const int n = *r.field(1).getIf<std::int32_t>();
        EXPECT_EQ(r.field(2).text(), std::to_string(n));
        EXPECT_EQ(r.id(), n + 1);
        left.push_back(n);
        return true;
    }));
    std::vector<int> expected;
    for (int i = 0; i < total; ++i)
        if (!(i % 3 == 0 || (i > 150 && i < 330))) expected.push_back(i);
    EXPECT_EQ(left, expected);
    EXPECT_EQ(store.recordCount(), static_cast<std::int32_t>(expected.size()));
}

TEST_F(RecordStoreTest, FindStartsAtTheCurrentRecordAndKeepsItWhenNothingMatches)
{
    makeFile("t.edb", {typedField("n", FieldType::Int)});
    for (int i : {5, 7, 5, 9})
        ASSERT_TRUE(store.addRecord({i}));
    const auto is = [&](int v) {
        return [this, v] { return *store.readField(1).getIf<std::int32_t>() == v; };
    };
    ASSERT_TRUE(store.goTo(2));
    EXPECT_FALSE(store.find(is(42)));
    EXPECT_EQ(store.current()->currentRecord(), 1);
    EXPECT_TRUE(store.find(is(5)));
    EXPECT_EQ(store.current()->currentRecord(), 2);
    store.goFirst();
    EXPECT_TRUE(store.find(is(5)));
    EXPECT_EQ(store.current()->currentRecord(), 0);
    EXPECT_TRUE(store.find(true));
    EXPECT_FALSE(store.find(false));
}

TEST_F(RecordStoreTest, SumAddsTheExpressionOverMatchingRecords)
{
    makeFile("t.edb", {textField(gbk("类别"), 20), typedField("amount", FieldType::Double)});
    const std::string income = gbk("收入"), expense = gbk("支出");
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(store.addRecord({i % 2 ? income : expense, i * 0.5}));
    ASSERT_TRUE(store.goTo(17));
    const double incomeTotal = store.sum([&] { return store.readField("amount"); },
                                         [&] { return store.readField(gbk("类别")).text() == income; });
    EXPECT_DOUBLE_EQ(incomeTotal, 0.5 * (200.0 * 200.0));
    EXPECT_DOUBLE_EQ(store.sum([&] { return store.readField(2); }), 0.5 * (399.0 * 400.0 / 2));
    EXPECT_EQ(store.sum([] { return Value(1); }, false), 0.0);
    EXPECT_EQ(store.current()->currentRecord(), 16);
    EXPECT_TRUE(fatals.empty());
}

TEST_F(RecordStoreTest, ScanReadsEveryRecordAndCanStop)
{
    makeFile("t.edb", {typedField("n", FieldType::Int), textField("t", 8)});
    for (int i = 1; i <= 250; ++i)
        ASSERT_TRUE(store.addRecord({i, "r" + std::to_string(i)}));
    ASSERT_TRUE(store.goTo(100));
    long total = 0;
    ASSERT_TRUE(store.scan([&](const RecordView& r) {
        // readField inside the visitor reads the visited record, as inside a condition.
        EXPECT_EQ(store.readField("t").text(), "r" + std::to_string(r.index() + 1));
        total += *r.field(1).getIf<std::int32_t>();
        return true;
    }));
    EXPECT_EQ(total, 250 * 251 / 2);
    int seen = 0;
    ASSERT_TRUE(store.scan([&](const RecordView&) { return ++seen < 10; }));
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(store.current()->currentRecord(), 99);
    EXPECT_EQ(store.readField("t").text(), "r100");
}

TEST_F(RecordStoreTest, MisuseIsAFatalError)
{
    // Each misuse on a store of its own, with a file open: the first fatal error stops a store.
    struct Misuse
    {
        const char* label;
        std::function<void(RecordStore&)> use;
        std::optional<int> code;
        const char* message;
    };
    const Misuse misuses[] = {
        {"a field with no current file",
         [](RecordStore& s) {
             s.close();
             s.readField("t");
         },
         std::nullopt, "运行时出错!\n\n错误信息：未指定当前数据库或者指定数据库未打开\n"},
        {"a field name that does not exist",
         [](RecordStore& s) { EXPECT_FALSE(s.readField("nope").isGiven()); }, std::nullopt,
         "运行时出错!\n\n错误信息：指定字段不存在\n"},
        {"a field number past the last", [](RecordStore& s) { EXPECT_FALSE(s.readField(3).isGiven()); },
         std::nullopt, "运行时出错!\n\n错误信息：指定字段不存在\n"},
        {"a field named by a truth value", [](RecordStore& s) { s.readFieldBy(Value(true)); }, 11,
         "运行时出错!\n\n错误代码：11\n\n错误信息：所提供参数的数据类型不符合要求\n"},
        {"a sum of texts", [](RecordStore& s) { s.sum([] { return Value("text"); }); }, 11,
         "运行时出错!\n\n错误代码：11\n\n错误信息：所提供参数的数据类型不符合要求\n"},
    };
    for (const Misuse& m : misuses) {
        SCOPED_TRACE(m.label);
        std::vector<FatalError> raised;
        RecordStore s([&](const FatalError& e) { raised.push_back(e); });
        const std::string path = dir.file(std::string("m") + std::to_string(&m - misuses) + ".edb");
        ASSERT_TRUE(s.create(path, {typedField("n", FieldType::Int), textField("t", 8)}));
        ASSERT_TRUE(s.open(path));
        ASSERT_TRUE(s.addRecord({1, "a"}));
        m.use(s);
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0].code, m.code);
        EXPECT_EQ(raised[0].message(), m.message);
    }

    // Fields named by a value: texts are names, numbers are field numbers.
    makeFile("t.edb", {typedField("n", FieldType::Int), textField("t", 8)});
    ASSERT_TRUE(store.addRecord({1, "a"}));
    EXPECT_EQ(store.readFieldBy(Value("t")).text(), "a");
    EXPECT_EQ(*store.readFieldBy(Value(1.9)).getIf<std::int32_t>(), 1);
}

// A handler that comes back (the tests' own) must not let the work go on: the operation that
// raised the error ends, the files are closed before the handler hears of it, and nothing after
// it reads or writes a file.
TEST_F(RecordStoreTest, AFatalErrorStopsTheStoreForGood)
{
    const std::string path = dir.file("t.edb");
    std::vector<std::size_t> openWhenTold;
    RecordStore s([&](const FatalError& e) {
        fatals.push_back(e);
        openWhenTold.push_back(s.openFiles().size());
    });
    ASSERT_TRUE(s.create(path, {typedField("n", FieldType::Int), textField("t", 8)}));
    ASSERT_TRUE(s.open(path));
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(s.addRecord({i, "a"}));
    const auto bytes = [&] {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();

    // A visitor that misreads at the second record: the scan stops there.
    int visited = 0;
    EXPECT_FALSE(s.scan([&](const RecordView& r) {
        ++visited;
        if (visited == 2) r.field(9);
        return true;
    }));
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(s.lastError(), err::NotOpen);
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0].text, "指定字段不存在");
    EXPECT_EQ(openWhenTold, std::vector<std::size_t>{0});
    EXPECT_TRUE(s.stopped());

    // What the caller would go on with fails without a word and without a write.
    EXPECT_FALSE(s.open(path));
    EXPECT_EQ(s.lastError(), err::NotOpen);
    EXPECT_FALSE(s.addRecord({6, "b"}));
    EXPECT_FALSE(s.readField("t").isGiven());
    EXPECT_EQ(s.recordCount(), 0);
    EXPECT_EQ(fatals.size(), 1u);
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST_F(RecordStoreTest, TornFilesAreRepairedWhenOpenedForWriting)
{
    makeFile("t.edb", {typedField("n", FieldType::Int), textField("t", 8)});
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(store.addRecord({i, "x"}));
    store.close();
    const std::string path = dir.file("t.edb");
    const std::size_t start = 116 + 2 * 72, size = 16;

    // The last record half written: the count still says 4.
    std::filesystem::resize_file(path, start + 3 * size + 5);
    OpenOptions readOnly;
    readOnly.readOnly = 1;
    EXPECT_FALSE(store.open(path, readOnly));
    EXPECT_EQ(store.lastError(), err::FileSizeError);
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.recordCount(), 3);
    EXPECT_EQ(store.current()->header().count, 3); // the header as open left it
    EXPECT_EQ(std::filesystem::file_size(path), start + 3 * size);
    ASSERT_TRUE(store.addRecord({9, "y"}));
    ASSERT_TRUE(store.goTo(4));
    EXPECT_EQ(*store.readField(1).getIf<std::int32_t>(), 9);
    store.close();

    // A surplus tail beyond the counted records goes when the file is opened for writing.
    std::filesystem::resize_file(path, start + 4 * size + 100);
    ASSERT_TRUE(store.open(path, readOnly));
    EXPECT_EQ(store.recordCount(), 4);
    EXPECT_EQ(std::filesystem::file_size(path), start + 4 * size + 100);
    store.close();
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(std::filesystem::file_size(path), start + 4 * size);
}

TEST_F(RecordStoreTest, ReadOnlyFilesRefuseWrites)
{
    makeFile("t.edb", {typedField("n", FieldType::Int)});
    ASSERT_TRUE(store.addRecord({1}));
    store.close();
    OpenOptions readOnly;
    readOnly.readOnly = 1;
    ASSERT_TRUE(store.open(dir.file("t.edb"), readOnly));
    EXPECT_FALSE(store.addRecord({2}));
    EXPECT_LT(store.lastError(), 0);
    EXPECT_EQ(store.recordCount(), 1);
    EXPECT_EQ(*store.readField(1).getIf<std::int32_t>(), 1);
}

TEST_F(RecordStoreTest, AnotherHandleSeesNewRecordsAndMeetsLocks)
{
    makeFile("t.edb", {typedField("n", FieldType::Int)});
    RecordStore other;
    ASSERT_TRUE(other.open(dir.file("t.edb")));
    ASSERT_TRUE(store.addRecord({1}));
    ASSERT_TRUE(other.addRecord({2}));
    EXPECT_EQ(store.recordCount(), 2);
    EXPECT_EQ(other.recordCount(), 2);

    // While one handle scans under its whole-file lock, an add through the other fails at once.
    bool added = true;
    int error = 0;
    ASSERT_TRUE(store.scan([&](const RecordView&) {
        added = other.addRecord({3});
        error = other.lastError();
        return false;
    }));
    EXPECT_FALSE(added);
    EXPECT_EQ(error, err::LockViolation);
    EXPECT_TRUE(other.addRecord({3}));
    EXPECT_EQ(store.recordCount(), 3);
}
