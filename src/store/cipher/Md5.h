#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lumo::store {

// The 16-byte MD5 digest of the given bytes (RFC 1321).
std::array<std::uint8_t, 16> md5(std::string_view bytes);

} // namespace lumo::store
