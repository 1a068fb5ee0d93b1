#pragma once

// Byte-level helpers for GBK/GB18030 texts. They only look at the byte structure of the encoding and
// never convert, so they are cheap enough for the hot paths of reading and writing records.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumo::text {

// Length of the character that starts at pos: 4 for a four-byte sequence, 2 for a double-byte
// character, otherwise 1 (ASCII, a lone or invalid lead byte, a sequence cut off at the end).
// Returns 0 when pos is at or past the end.
std::size_t charLength(std::string_view s, std::size_t pos);

// The largest length <= width that does not split a character.
std::size_t cutPoint(std::string_view s, std::size_t width);

// The prefix of s of length cutPoint(s, width).
std::string_view cutToWidth(std::string_view s, std::size_t width);

// Removes leading and trailing blanks: the ASCII space and the full-width space A1 A1 (only where
// it is a whole character).
std::string_view trimBlanks(std::string_view s);

// Removes every blank (see trimBlanks) wherever it stands.
std::string removeBlanks(std::string_view s);

// Replaces the full-width forms A3 A1..A3 FE by the ASCII bytes 21..7E and the full-width space
// A1 A1 by an ASCII space. Every other character is kept as it is.
std::string fullWidthToAscii(std::string_view s);

// Byte-wise equality where ASCII letters compare without regard to case. Bytes of multi-byte
// characters are compared exactly, even where a trail byte happens to be an ASCII letter.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

} // namespace lumo::text
