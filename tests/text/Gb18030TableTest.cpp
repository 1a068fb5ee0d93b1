// Checks the table of what GB18030 holds beyond GBK against the system's own converters, for every
// character and every code: the table is what Windows builds convert with where the system has no
// GB18030 code page.

#include "text/Gb18030Table.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace lumo::text;

namespace {

// One iconv direction; converts a whole input or reports that it cannot.
class Iconv
{
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter");
    }
    ~Iconv() { iconv_close(m_cd); }

    std::optional<std::string> operator()(std::string in)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char out[16];
        char* inPtr = in.data();
        char* outPtr = out;
        std::size_t inLeft = in.size();
        std::size_t outLeft = sizeof out;
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return std::nullopt;
        return std::string(out, sizeof out - outLeft);
    }

private:
    iconv_t m_cd;
};

std::string utf32(char32_t c)
{
    return {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
            static_cast<char>((c >> 16) & 0xFF), '\0'};
}

std::optional<char32_t> fromUtf32(const std::optional<std::string>& s)
{
    if (!s || s->size() != 4) return std::nullopt;
    return static_cast<char32_t>(static_cast<unsigned char>((*s)[0]) |
                                 static_cast<unsigned char>((*s)[1]) << 8 |
                                 static_cast<unsigned char>((*s)[2]) << 16);
}

// Collects the first few disagreements instead of failing a million times.
struct Disagreements
{
    std::vector<std::string> seen;
    void add(std::string what)
    {
        if (seen.size() < 10) seen.push_back(std::move(what));
    }
};

std::string hexCode(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
    return buffer;
}

} // namespace

TEST(Gb18030Table, EveryCharacterGetsTheCodeIconvGivesIt)
{
    Iconv toGb18030("GB18030", "UTF-32LE");
    Iconv toCp936("CP936", "UTF-32LE");
    Disagreements wrong;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const auto gb = toGb18030(utf32(c));
        std::string code;
        const BeyondGbk found = appendCodeBeyondGbk(c, code);
        const BeyondGbk expected = !gb                       ? BeyondGbk::noCode
                                   : gb == toCp936(utf32(c)) ? BeyondGbk::sameInGbk
                                                             : BeyondGbk::written;
        if (found != expected || (found == BeyondGbk::written && code != *gb)) wrong.add("U+" + hexCode(c));
    }
    EXPECT_TRUE(wrong.seen.empty()) << ::testing::PrintToString(wrong.seen);
}

TEST(Gb18030Table, EveryCodeReadsAsIconvReadsIt)
{
    Iconv fromGb18030("UTF-32LE", "GB18030");
    Iconv fromCp936("UTF-32LE", "CP936");
    Disagreements wrong;
    const auto check = [&](const std::string& bytes) {
        std::size_t length = 0;
        const auto found = readCodeBeyondGbk(bytes, length);
        const auto gb = fromUtf32(fromGb18030(bytes));
        const bool agrees = found ? gb == found && length == bytes.size() : gb == fromUtf32(fromCp936(bytes));
        if (!agrees) {
            std::uint32_t value = 0;
            for (unsigned char b : bytes)
                value = value << 8 | b;
            wrong.add(hexCode(value));
        }
    };
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            check({static_cast<char>(lead), static_cast<char>(trail)});
        for (int second = 0x30; second <= 0x39; ++second)
            for (int third = 0x81; third <= 0xFE; ++third)
                for (int fourth = 0x30; fourth <= 0x39; ++fourth)
                    check({static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third),
                           static_cast<char>(fourth)});
    }
    EXPECT_TRUE(wrong.seen.empty()) << ::testing::PrintToString(wrong.seen);
}

TEST(Gb18030Table, CutOrBrokenCodesAreNotRead)
{
    for (std::string_view bytes :
         {"", "\x81", "\x81\x30", "\x81\x30\x81", "\x81\x30\x41\x30", "\x41\x30\x81\x30"}) {
        std::size_t length = 0;
        EXPECT_FALSE(readCodeBeyondGbk(bytes, length).has_value()) << bytes.size();
    }
}
