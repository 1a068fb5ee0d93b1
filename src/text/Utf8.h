#pragma once

// Reading and writing UTF-8 one character at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumo::text {

// The length of the valid UTF-8 sequence at pos, or 0 when the bytes there are not one: a stray
// continuation byte, a sequence cut off or broken, an overlong form, a surrogate, a value above
// U+10FFFF, or pos at or past the end.
std::size_t validUtf8Length(std::string_view s, std::size_t pos);

// Whether all of s is valid UTF-8 (see validUtf8Length).
bool isValidUtf8(std::string_view s);

// The character at pos of text known to be valid UTF-8; pos moves past it.
char32_t nextCodePoint(std::string_view s, std::size_t& pos);

// Appends the UTF-8 form of c, a Unicode scalar value.
void appendUtf8(char32_t c, std::string& out);

} // namespace lumo::text
