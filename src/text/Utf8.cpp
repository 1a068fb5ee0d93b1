#include "text/Utf8.h"

namespace lumo::text {

namespace {

unsigned char byteAt(std::string_view s, std::size_t pos)
{
    return static_cast<unsigned char>(s[pos]);
}

} // namespace

std::size_t validUtf8Length(std::string_view s, std::size_t pos)
{
    if (pos >= s.size()) return 0;
    const unsigned char lead = byteAt(s, pos);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() - pos < length) return 0;
    const unsigned char second = byteAt(s, pos + 1);
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        const unsigned char next = byteAt(s, pos + i);
        if (next < 0x80 || next > 0xBF) return 0;
    }
    return length;
}

bool isValidUtf8(std::string_view s)
{
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t length = validUtf8Length(s, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

char32_t nextCodePoint(std::string_view s, std::size_t& pos)
{
    const unsigned char lead = byteAt(s, pos++);
    if (lead < 0x80) return lead;
    std::size_t more = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = lead & (0x3F >> more);
    for (; more > 0; --more)
        c = (c << 6) | (byteAt(s, pos++) & 0x3F);
    return c;
}

void appendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace lumo::text
