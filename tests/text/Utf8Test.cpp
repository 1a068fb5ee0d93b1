#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumo::text;

// Every Unicode scalar value is written as a sequence the validator accepts whole and is read back
// as the same value, so encoding and decoding agree with each other and with the validator.
TEST(Utf8, EveryCharacterIsWrittenAndReadBack)
{
    int wrong = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string bytes;
        appendUtf8(c, bytes);
        std::size_t pos = 0;
        if (validUtf8Length(bytes, 0) != bytes.size() || nextCodePoint(bytes, pos) != c ||
            pos != bytes.size())
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(std::string("\xE4\xB8\xAD"), [] {
        std::string s;
        appendUtf8(U'中', s);
        return s;
    }());
}
