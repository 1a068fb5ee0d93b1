#include "text/GbkCodec.h"
#include "text/GbkText.h"
#include "text/Utf8.h"

#include "common/HexBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace lumo::text;
using lumo::test::hexBytes;

TEST(GbkCodec, EncodesKnownCharactersToTheirGbkBytes)
{
    const struct
    {
        std::string_view utf8;
        std::string_view gbk;
    } cases[] = {
        {"", ""},
        {"Amount 12.50", "Amount 12.50"},
        {"中", "\xD6\xD0"},
        {"账号", "\xD5\xCB\xBA\xC5"},
        {"　", "\xA1\xA1"},                     // full-width space
        {"１．－", "\xA3\xB1\xA3\xAE\xA3\xAD"}, // full-width digit, full stop, hyphen
        {"€", "\xA2\xE3"},
        {"😀", "\x94\x39\xFC\x36"}, // outside GBK: a four-byte sequence
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexBytes(c.utf8));
        const auto encoded = utf8ToGbk(c.utf8);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(hexBytes(*encoded), hexBytes(c.gbk));
        EXPECT_EQ(hexBytes(gbk(c.utf8)), hexBytes(c.gbk));
        EXPECT_EQ(hexBytes(gbkToUtf8(c.gbk)), hexBytes(c.utf8));
    }
}

TEST(GbkCodec, RoundTripsMixedTexts)
{
    const std::string_view texts[] = {
        "家庭账本 2024年3月 电费 ¥ 128.50",
        "ＡＢＣ１２３，。！　（全角）",
        "Groceries 😀🎉 €5 — naïve café",
        "繁體字與简体字、①②③",
    };
    for (auto text : texts) {
        SCOPED_TRACE(text);
        const auto encoded = utf8ToGbk(text);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(gbkToUtf8(*encoded), text);
    }
}

TEST(GbkCodec, EveryUnicodeCharacterConverts)
{
    // Private-use characters are left out of the round trip: the system tables disagree on a few
    // of them, and such characters do not come up in a household ledger.
    std::string all;
    std::string roundTrippable;
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string utf8;
        appendUtf8(c, utf8);
        all += utf8;
        const bool privateUse = (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
        if (!privateUse) roundTrippable += utf8;
    }
    EXPECT_TRUE(utf8ToGbk(all).has_value());

    const auto encoded = utf8ToGbk(roundTrippable);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_TRUE(gbkToUtf8(*encoded) == roundTrippable);
}

TEST(GbkCodec, RejectsInvalidUtf8)
{
    const std::string_view cases[] = {
        "\x80",                 // stray continuation byte
        "abc\xC3",              // truncated two-byte sequence
        "\xE4\xB8",             // truncated three-byte sequence
        "\xC0\xAF",             // overlong '/'
        "\xE0\x80\xAF",         // overlong '/'
        "\xED\xA0\x80",         // surrogate
        "\xF4\x90\x80\x80",     // above U+10FFFF
        "\xFF",                 // never valid
        "\xE4\xB8\xAD\xE4\x41", // valid character, then a broken one
    };
    for (auto c : cases) {
        SCOPED_TRACE(hexBytes(c));
        EXPECT_FALSE(utf8ToGbk(c).has_value());
        EXPECT_THROW(gbk(c), std::invalid_argument);
    }
}

TEST(GbkCodec, DecodesDamagedBytesWithReplacementCharacters)
{
    const struct
    {
        std::string_view gbk;
        std::string_view utf8;
    } cases[] = {
        {"\xD6\xD0\xD6", "中\uFFFD"},      // cut inside a double-byte character
        {"\xD5\xCB\xBA", "账\uFFFD"},      // the same inside a longer text
        {"\xD6 x", "\uFFFD x"},            // lead byte followed by a byte that cannot be a trail
        {"\x80\xFF", "€\uFFFD"},           // the Windows euro byte; a byte that never starts a character
        {"\x81\x30\x81", "\uFFFD0\uFFFD"}, // cut inside a four-byte sequence
        {"\x81\x30\x41\x41", "\uFFFD0AA"}, // broken four-byte sequence: goes on after its first byte
        {"a\xFF\xD6\xD0z", "a\uFFFD中z"},  // decoding resumes with the next character
        {std::string_view("\0\xFF\0", 3), std::string_view("\0\uFFFD\0", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexBytes(c.gbk));
        EXPECT_EQ(hexBytes(gbkToUtf8(c.gbk)), hexBytes(c.utf8));
    }
}

TEST(GbkCodec, TextCutToWidthStillDecodes)
{
    // A field cut by byte width may end inside a character; the cut prefix decodes cleanly, the raw
    // cut yields a replacement character instead of failing.
    const std::string text = gbk("账号余额");
    EXPECT_EQ(gbkToUtf8(text.substr(0, 5)), "账号\uFFFD");
    EXPECT_EQ(gbkToUtf8(cutToWidth(text, 5)), "账号");
}

TEST(GbkCodec, ConvertsConcurrentlyFromSeveralThreads)
{
    const std::string utf8 = "月度预算 Budget 😀 €";
    const std::string expected = gbk(utf8);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const auto encoded = utf8ToGbk(utf8);
                if (!encoded || *encoded != expected || gbkToUtf8(*encoded) != utf8) ++failures[t];
                if (gbkToUtf8("\xD6\xD0\xD6") != "中\uFFFD") ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int failed : failures)
        EXPECT_EQ(failed, 0);
}
