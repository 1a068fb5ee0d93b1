#pragma once

#include <string>
#include <string_view>

namespace lumo::test {

// Shows bytes as hex ("D6 D0") so that failures with GBK bytes or broken UTF-8 are readable.
inline std::string hexBytes(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

} // namespace lumo::test
