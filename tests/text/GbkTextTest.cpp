#include "text/GbkText.h"

#include "common/HexBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace lumo::text;
using lumo::test::hexBytes;

TEST(GbkText, CharLengthFollowsTheByteStructure)
{
    const struct
    {
        std::string_view s;
        std::size_t pos;
        std::size_t length;
    } cases[] = {
        {"a", 0, 1},
        {"\xD6\xD0", 0, 2},
        {"\x81\x40", 0, 2}, // lowest trail byte
        {"\xFE\x7E", 0, 2}, // highest trail byte below DEL
        {"\xFE\xFE", 0, 2},
        {"\x81\x7F", 0, 1}, // DEL is no trail byte
        {"\x81\xFF", 0, 1},
        {"\xD6 ", 0, 1},
        {"\xD6", 0, 1},     // cut off at the end
        {"\x80\x40", 0, 1}, // 80 is no lead byte
        {"\xFF\x40", 0, 1},
        {"\x94\x39\xFC\x36", 0, 4},
        {"\x81\x30\x81\x30", 0, 4},
        {"\xFE\x39\xFE\x39", 0, 4},
        {"\x81\x30\x81", 0, 1}, // four-byte sequence cut off
        {"\x81\x30", 0, 1},
        {"\x81\x30\xFF\x30", 0, 1}, // third byte out of range
        {"\x81\x30\x81\x41", 0, 1}, // fourth byte out of range
        {"a\xD6\xD0", 1, 2},
        {"a\xD6\xD0\xD6\xD0", 2, 2}, // the caller decides where characters start: D0 D6
        {"ab", 2, 0},                // at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexBytes(c.s) + " at " + std::to_string(c.pos));
        EXPECT_EQ(charLength(c.s, c.pos), c.length);
    }
}

TEST(GbkText, CutPointNeverSplitsACharacter)
{
    // a | D6 D0 | b | 94 39 FC 36 | c   -> character starts at 0, 1, 3, 4, 8; 9 bytes in all
    const std::string_view text = "a\xD6\xD0"
                                  "b\x94\x39\xFC\x36"
                                  "c";
    const struct
    {
        std::size_t width;
        std::size_t cut;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 8}, {9, 9}, {100, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        EXPECT_EQ(cutPoint(text, c.width), c.cut);
        const std::string_view prefix = cutToWidth(text, c.width);
        EXPECT_EQ(prefix.data(), text.data());
        EXPECT_EQ(prefix.size(), c.cut);
    }

    // A lone lead byte at the end is one character of its own.
    EXPECT_EQ(cutPoint("ab\xD6", 3), 3u);
    EXPECT_EQ(cutPoint("ab\xD6\xD0", 3), 2u);
    EXPECT_EQ(cutPoint("", 0), 0u);
}

TEST(GbkText, BlanksAreWholeCharactersOnly)
{
    const struct
    {
        std::string_view s;
        std::string_view trimmed;
        std::string_view removed;
    } cases[] = {
        {"", "", ""},
        {"   ", "", ""},
        {"\xA1\xA1 \xA1\xA1", "", ""},
        {" a b ", "a b", "ab"},
        {"\xA1\xA1\xD6\xD0\xA1\xA1\xD6\xD0\xA1\xA1", "\xD6\xD0\xA1\xA1\xD6\xD0", "\xD6\xD0\xD6\xD0"},
        {" \xA1\xA1x\xA1\xA1 ", "x", "x"},
        // B0A1 then A1A1: the second character is a full-width space.
        {"\xB0\xA1\xA1\xA1", "\xB0\xA1", "\xB0\xA1"},
        // B0A1 then a lone A1: there is no full-width space, though the last two bytes are A1 A1.
        {"\xB0\xA1\xA1", "\xB0\xA1\xA1", "\xB0\xA1\xA1"},
        // B0A1 then A1B0: A1 A1 only across the character boundary.
        {"\xB0\xA1\xA1\xB0", "\xB0\xA1\xA1\xB0", "\xB0\xA1\xA1\xB0"},
        // A1A1 then A1B0.
        {"\xA1\xA1\xA1\xB0", "\xA1\xB0", "\xA1\xB0"},
        // A four-byte character is no blank, whatever its bytes.
        {" \x81\x30\x81\x30 ", "\x81\x30\x81\x30", "\x81\x30\x81\x30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexBytes(c.s));
        EXPECT_EQ(hexBytes(trimBlanks(c.s)), hexBytes(c.trimmed));
        EXPECT_EQ(hexBytes(removeBlanks(c.s)), hexBytes(c.removed));
    }
}

TEST(GbkText, FullWidthFormsBecomeAscii)
{
    const struct
    {
        std::string_view s;
        std::string_view ascii;
    } cases[] = {
        {"", ""},
        {"12.5", "12.5"},
        {"\xA3\xB1\xA3\xB2\xA3\xAE\xA3\xB5", "12.5"}, // "１２．５"
        {"\xA3\xAD\xA3\xB3", "-3"},                   // "－３"
        {"\xA3\xC1\xA3\xE2", "Ab"},                   // "Ａｂ"
        {"\xA3\xA1\xA3\xFE", "!~"},                   // first and last of the block
        {"\xA1\xA1", " "},                            // full-width space
        {"\xD6\xD0\xA3\xB1", "\xD6\xD0"
                             "1"},
        {"\xA3\xA0", "\xA3\xA0"},         // below the block: kept
        {"\xA3", "\xA3"},                 // lone lead byte at the end
        {"\xB0\xA3\xB1", "\xB0\xA3\xB1"}, // A3 as a trail byte: B0A3 then a lone B1
        {"\x81\xA3\xA3\xB1", "\x81\xA3"
                             "1"}, // trail A3, then a real "１"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexBytes(c.s));
        EXPECT_EQ(hexBytes(fullWidthToAscii(c.s)), hexBytes(c.ascii));
    }
}

TEST(GbkText, EqualsIgnoreAsciiCaseFoldsOnlyAsciiLetters)
{
    const struct
    {
        std::string_view a;
        std::string_view b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {"Amount", "aMOUNT", true},
        {"Amount", "Amounts", false},
        {"abc", "abd", false},
        {"@[", "`{", false},                    // differ by 0x20 but are no letters
        {"\xC1", "\xE1", false},                // high bytes differing by 0x20
        {"\xD6\xD0name", "\xD6\xD0NAME", true}, // letters after a double-byte character
        {"\x81\x41", "\x81\x61", false},        // trail bytes that look like letters are kept apart
        {"\xD6\xD0", "\xD6\xD1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hexBytes(c.a) + " / " + hexBytes(c.b));
        EXPECT_EQ(equalsIgnoreAsciiCase(c.a, c.b), c.equal);
        EXPECT_EQ(equalsIgnoreAsciiCase(c.b, c.a), c.equal);
    }
}
