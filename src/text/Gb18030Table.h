#pragma once

// What GB18030 holds beyond GBK as Windows converts it (code page 936): the four-byte codes, and
// the two-byte codes whose character differs there (the euro sign, the user-defined areas, the
// characters added to GB18030 since). With it, a system that converts only GBK converts GB18030.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumo::text {

enum class BeyondGbk
{
    sameInGbk, // code page 936 converts the character as GB18030 does
    written,   // its GB18030 code was appended
    noCode,    // GB18030 has no code for it
};

// Looks up the character c and appends its GB18030 code when code page 936 lacks it or gives it
// another code.
BeyondGbk appendCodeBeyondGbk(char32_t c, std::string& out);

// The character of the code at the start of s when code page 936 lacks that code or reads it
// otherwise; length is set to the code's length (2 or 4). std::nullopt when s starts with a code
// that code page 936 reads as GB18030 does, or with none at all.
std::optional<char32_t> readCodeBeyondGbk(std::string_view s, std::size_t& length);

} // namespace lumo::text
