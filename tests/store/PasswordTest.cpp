// File passwords: the check at open, changing them, and the memo file enciphered alongside.

#include "StoreFixture.h"
#include "store/cipher/PageCipher.h"

#include <cstring>

using namespace lumo;
using namespace lumo::store;
using lumo::test::textField;
using lumo::test::typedField;
using lumo::text::gbk;

namespace {

class PasswordTest : public test::StoreTest
{
protected:
    void SetUp() override
    {
        makeFile("p.edb", {textField(gbk("账号"), 20), typedField("memo", FieldType::Memo)});
        ASSERT_TRUE(store.addRecord({gbk("admin"), std::string(1200, 'm')}));
        ASSERT_TRUE(store.setPassword("739158"));
        store.close();
    }
    bool openWith(std::string_view password) { return store.open(dir.file("p.edb"), password); }
};

} // namespace

TEST_F(PasswordTest, OnlyTheRightPasswordOpens)
{
    for (const char* wrong : {"", "739159", "7391580", " 739158", "?"}) {
        EXPECT_FALSE(openWith(wrong)) << wrong;
        EXPECT_EQ(store.lastError(), err::WrongPassword) << wrong;
    }
    EXPECT_FALSE(openWith(std::string(300, 'x')));
    EXPECT_EQ(store.lastError(), err::WrongPassword);
    EXPECT_TRUE(store.openFiles().empty());

    ASSERT_TRUE(openWith("739158"));
    EXPECT_EQ(store.readField(gbk("账号")).text(), "admin");
    EXPECT_EQ(store.readField("memo").text(), std::string(1200, 'm'));
}

TEST_F(PasswordTest, AFileWithoutPasswordRefusesOne)
{
    ASSERT_TRUE(store.create(dir.file("plain.edb"), {textField("a", 5)}));
    EXPECT_FALSE(store.open(dir.file("plain.edb"), "739158"));
    EXPECT_EQ(store.lastError(), err::WrongPassword);
    EXPECT_TRUE(store.open(dir.file("plain.edb"), ""));
}

TEST_F(PasswordTest, TheStoredVerifierComparesWithoutLetterCase)
{
    auto bytes = test::readBytes(dir.file("p.edb"));
    PageCipher cipher("739158");
    cipher.apply(0, bytes.data(), bytes.size());
    for (std::size_t i = 28; i < 60; ++i)
        bytes[i] = static_cast<unsigned char>(std::toupper(bytes[i]));
    cipher.apply(0, bytes.data(), bytes.size());
    test::writeBytes(dir.file("p.edb"), bytes);
    EXPECT_TRUE(openWith("739158"));
}

TEST_F(PasswordTest, ChangingThePasswordReEnciphersBothFiles)
{
    ASSERT_TRUE(openWith("739158"));
    for (const std::string& bad : {std::string("?"), std::string(257, 'x')}) {
        EXPECT_FALSE(store.setPassword(bad));
        EXPECT_EQ(store.lastError(), err::BadPassword);
    }
    ASSERT_TRUE(store.setPassword("新的密码"));
    // The open file goes on working under the new password.
    ASSERT_TRUE(store.addRecord({gbk("second"), std::string(700, 'n')}));
    EXPECT_EQ(store.readField("memo").text(), std::string(700, 'n'));
    store.close();

    EXPECT_FALSE(openWith("739158"));
    ASSERT_TRUE(openWith("新的密码"));
    EXPECT_EQ(store.recordCount(), 2);
    EXPECT_EQ(store.readField("memo").text(), std::string(1200, 'm'));
    ASSERT_TRUE(store.goTo(2));
    EXPECT_EQ(store.readField(gbk("账号")).text(), gbk("second"));

    // Without a password the memo file is plain again: its text can be seen in the bytes.
    ASSERT_TRUE(store.setPassword(""));
    const auto memo = test::readBytes(dir.file("p.EDT"));
    const std::string text(500, 'm');
    EXPECT_NE(std::search(memo.begin(), memo.end(), text.begin(), text.end()), memo.end());
    store.close();
    EXPECT_TRUE(openWith(""));
}
