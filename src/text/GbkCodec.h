#pragma once

// Conversion between UTF-8 and the GBK texts held in the core.
//
// The core keeps every text as GBK bytes (code page 936). To make sure nothing is lost, the codec
// writes GB18030, which contains GBK and reaches every Unicode character (characters outside GBK,
// such as emoji, become four-byte sequences).

#include <optional>
#include <string>
#include <string_view>

namespace lumo::text {

// Converts UTF-8 to GBK/GB18030 bytes. Returns std::nullopt when the input is not valid UTF-8
// (bad or truncated sequences, overlong forms, surrogates, values above U+10FFFF). The few
// private-use characters that have no GB18030 code any more are written as '?'.
std::optional<std::string> utf8ToGbk(std::string_view utf8);

// Converts GBK/GB18030 bytes to UTF-8. Never fails: a byte that does not start a valid sequence
// (including a double-byte character cut off at the end) becomes U+FFFD and decoding goes on with
// the next byte. NUL bytes are kept.
std::string gbkToUtf8(std::string_view gbk);

// Converts one of the program's own UTF-8 literals (field names, fixed texts) to GBK.
// Throws std::invalid_argument when the literal is not valid UTF-8.
std::string gbk(std::string_view utf8);

} // namespace lumo::text
