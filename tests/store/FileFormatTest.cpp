// The bytes of new record files, field by field.

#include "store/FileFormat.h"
#include "common/TempDir.h"
#include "store/RecordStore.h"
#include "store/cipher/PageCipher.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lumo;
using namespace lumo::store;
using lumo::text::gbk;

namespace {

std::int32_t i32(const std::vector<unsigned char>& b, std::size_t at)
{
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

FieldDef textField(const char* utf8, std::int32_t width)
{
    return {gbk(utf8), static_cast<std::int32_t>(FieldType::Text), width};
}

FieldDef field(const char* name, FieldType type)
{
    return {name, static_cast<std::int32_t>(type), 20};
}

} // namespace

TEST(FileFormat, NewUserFileHasExactLayout)
{
    test::TempDir dir;
    RecordStore store;
    ASSERT_TRUE(store.create(dir.file("user.edb"), {textField("账号", 20), textField("密码", 20)}));
    const auto b = test::readBytes(dir.file("user.edb"));
    ASSERT_EQ(b.size(), 260u);

    std::vector<unsigned char> expected(260, 0);
    std::memcpy(expected.data(), "WEDB", 4);
    const std::int32_t head[] = {0x10000};
    std::memcpy(expected.data() + 4, head, 4);
    std::memcpy(expected.data() + 8, b.data() + 8, 8); // creation time: any
    const std::int32_t counts[] = {0, 1, 44};
    std::memcpy(expected.data() + 16, counts, 12);
    const std::int32_t fieldCount = 2;
    std::memcpy(expected.data() + 112, &fieldCount, 4);
    const unsigned char account[] = {0xD5, 0xCB, 0xBA, 0xC5};
    const unsigned char password[] = {0xC3, 0xDC, 0xC2, 0xEB};
    const std::int32_t first[] = {10, 4, 20};
    const std::int32_t second[] = {10, 24, 20};
    std::memcpy(expected.data() + 116, account, 4);
    std::memcpy(expected.data() + 116 + 20, first, 12);
    std::memcpy(expected.data() + 188, password, 4);
    std::memcpy(expected.data() + 188 + 20, second, 12);
    EXPECT_EQ(b, expected);

    double created;
    std::memcpy(&created, b.data() + 8, 8);
    EXPECT_GT(created, 40000.0); // a real date after the year 2009
}

TEST(FileFormat, FieldsArePackedWithoutAlignment)
{
    test::TempDir dir;
    RecordStore store;
    ASSERT_TRUE(store.create(dir.file("t.edb"), {field("b", FieldType::Bool), field("d", FieldType::Double),
                                                 field("s", FieldType::Short), field("m", FieldType::Memo)}));
    const auto b = test::readBytes(dir.file("t.edb"));
    EXPECT_EQ(i32(b, 24), 4 + 1 + 8 + 2 + 4);
    EXPECT_EQ(i32(b, 116 + 24), 4);
    EXPECT_EQ(i32(b, 116 + 72 + 24), 5); // the double starts at an odd offset
    EXPECT_EQ(i32(b, 116 + 144 + 24), 13);
    EXPECT_EQ(i32(b, 116 + 216 + 24), 15);
    EXPECT_EQ(i32(b, 116 + 72 + 28), 0); // width is 0 for every type but Text

    const auto memo = test::readBytes(dir.file("t.EDT"));
    ASSERT_EQ(memo.size(), 512u);
    EXPECT_EQ(std::memcmp(memo.data(), "WEDT", 4), 0);
    EXPECT_EQ(i32(memo, 4), 0x10000);
    EXPECT_EQ(i32(memo, 16), 1);
    EXPECT_EQ(i32(memo, 20), 0);
    EXPECT_EQ(i32(memo, 24), 0);
}

TEST(FileFormat, RecordBytesFollowTheFieldTable)
{
    test::TempDir dir;
    RecordStore store;
    ASSERT_TRUE(store.create(
        dir.file("t.edb"), {field("b", FieldType::Bool), field("d", FieldType::Double), textField("名", 4)}));
    ASSERT_TRUE(store.open(dir.file("t.edb")));
    ASSERT_TRUE(store.addRecord({true, 2.5, gbk("张")}));
    ASSERT_TRUE(store.addRecord({false, -1.0, gbk("张三")})); // exactly the width: no terminator
    const auto b = test::readBytes(dir.file("t.edb"));
    const std::size_t start = 116 + 3 * 72, size = 4 + 1 + 8 + 4;
    ASSERT_EQ(b.size(), start + 2 * size);
    EXPECT_EQ(i32(b, 16), 2);
    EXPECT_EQ(i32(b, 20), 3);
    EXPECT_EQ(i32(b, start), 1);
    EXPECT_EQ(b[start + 4], 1);
    double d;
    std::memcpy(&d, b.data() + start + 5, 8);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(std::string(b.begin() + start + 13, b.begin() + start + 16), gbk("张") + '\0');
    EXPECT_EQ(i32(b, start + size), 2);
    EXPECT_EQ(std::string(b.begin() + start + size + 13, b.begin() + start + size + 17), gbk("张三"));
}

TEST(FileFormat, PasswordEnciphersEverythingAfterTheMagic)
{
    test::TempDir dir;
    RecordStore store;
    ASSERT_TRUE(store.create(dir.file("u.edb"), {textField("账号", 20), textField("密码", 20)}));
    ASSERT_TRUE(store.open(dir.file("u.edb")));
    ASSERT_TRUE(store.addRecord({gbk("admin"), gbk("ormib")}));
    const auto plain = test::readBytes(dir.file("u.edb"));
    ASSERT_TRUE(store.setPassword("739158"));
    auto ciphered = test::readBytes(dir.file("u.edb"));
    ASSERT_EQ(ciphered.size(), plain.size());
    EXPECT_EQ(std::memcmp(ciphered.data(), "WCDB", 4), 0);

    PageCipher cipher("739158");
    cipher.apply(0, ciphered.data(), ciphered.size());
    auto expected = plain;
    std::memcpy(expected.data(), "WCDB", 4);
    const std::string verifier = passwordVerifier("739158");
    std::memcpy(expected.data() + 28, verifier.data(), 32);
    EXPECT_EQ(ciphered, expected);

    // Back to no password: exactly the plain layout again.
    ASSERT_TRUE(store.setPassword(""));
    EXPECT_EQ(test::readBytes(dir.file("u.edb")), plain);
}

TEST(FileFormat, SamePasswordAndContentsGiveTheSameBytes)
{
    test::TempDir dir;
    const std::vector<FieldDef> fields = {textField("名称", 20), field("n", FieldType::Int)};
    for (const char* name : {"a.edb", "b.edb"}) {
        RecordStore store;
        ASSERT_TRUE(store.create(dir.file(name), fields));
        ASSERT_TRUE(store.open(dir.file(name)));
        for (int i = 0; i < 600; ++i)
            ASSERT_TRUE(store.addRecord({gbk("同样的内容"), i}));
        ASSERT_TRUE(store.setPassword("739158"));
    }
    // Only the creation times differ: put the same plain time into both and encipher again.
    auto sameTime = [](std::vector<unsigned char> bytes) {
        PageCipher cipher("739158");
        cipher.apply(0, bytes.data(), bytes.size());
        std::memset(bytes.data() + 8, 0, 8);
        cipher.apply(0, bytes.data(), bytes.size());
        return bytes;
    };
    const auto a = sameTime(test::readBytes(dir.file("a.edb")));
    const auto b = sameTime(test::readBytes(dir.file("b.edb")));
    ASSERT_GT(a.size(), 3 * 4096u);
    EXPECT_EQ(a, b);
}
