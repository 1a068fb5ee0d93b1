#include "text/GbkText.h"

namespace lumo::text {

namespace {

unsigned char byteAt(std::string_view s, std::size_t pos)
{
    return static_cast<unsigned char>(s[pos]);
}

bool isLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

bool isDigitByte(unsigned char b)
{
    return b >= 0x30 && b <= 0x39;
}

bool isTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}

// True when the character of length len at pos is a blank.
bool isBlank(std::string_view s, std::size_t pos, std::size_t len)
{
    if (len == 1) return s[pos] == ' ';
    return len == 2 && byteAt(s, pos) == 0xA1 && byteAt(s, pos + 1) == 0xA1;
}

unsigned char asciiLower(unsigned char b)
{
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

} // namespace

std::size_t charLength(std::string_view s, std::size_t pos)
{
    if (pos >= s.size()) return 0;
    if (!isLeadByte(byteAt(s, pos)) || pos + 1 >= s.size()) return 1;
    const unsigned char second = byteAt(s, pos + 1);
    if (isTrailByte(second)) return 2;
    if (isDigitByte(second) && pos + 3 < s.size() && isLeadByte(byteAt(s, pos + 2)) &&
        isDigitByte(byteAt(s, pos + 3)))
        return 4;
    return 1;
}

std::size_t cutPoint(std::string_view s, std::size_t width)
{
    if (s.size() <= width) return s.size();
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t len = charLength(s, pos);
        if (pos + len > width) break;
        pos += len;
    }
    return pos;
}

std::string_view cutToWidth(std::string_view s, std::size_t width)
{
    return s.substr(0, cutPoint(s, width));
}

std::string_view trimBlanks(std::string_view s)
{
    std::size_t begin = s.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t len = charLength(s, pos);
        if (!isBlank(s, pos, len)) {
            if (begin == s.size()) begin = pos;
            end = pos + len;
        }
        pos += len;
    }
    if (begin == s.size()) return s.substr(s.size());
    return s.substr(begin, end - begin);
}

std::string removeBlanks(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t len = charLength(s, pos);
        if (!isBlank(s, pos, len)) out.append(s, pos, len);
        pos += len;
    }
    return out;
}

std::string fullWidthToAscii(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t len = charLength(s, pos);
        if (len == 2 && byteAt(s, pos) == 0xA3 && byteAt(s, pos + 1) >= 0xA1) {
            out.push_back(static_cast<char>(byteAt(s, pos + 1) - 0x80));
        } else if (isBlank(s, pos, len)) {
            out.push_back(' ');
        } else {
            out.append(s, pos, len);
        }
        pos += len;
    }
    return out;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    // Walking the characters of a is enough: wherever b matches, it has the same characters.
    for (std::size_t pos = 0; pos < a.size();) {
        const std::size_t len = charLength(a, pos);
        if (len == 1) {
            if (asciiLower(byteAt(a, pos)) != asciiLower(byteAt(b, pos))) return false;
        } else if (a.substr(pos, len) != b.substr(pos, len)) {
            return false;
        }
        pos += len;
    }
    return true;
}

} // namespace lumo::text
