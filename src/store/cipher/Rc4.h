#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumo::store {

// The RC4 stream cipher: a key schedule followed by a keystream generator.
class Rc4
{
public:
    // Runs the key schedule. The key is 1 to 256 raw bytes; anything else throws
    // std::invalid_argument.
    explicit Rc4(std::string_view key);

    // The next keystream byte.
    std::uint8_t next();

    // Writes the next n keystream bytes to out. This is the fast path for bulk use.
    void generate(std::uint8_t* out, std::size_t n);

    // Advances the keystream by n bytes without producing them.
    void skip(std::size_t n);

private:
    // The permutation of 0..255, held in 32-bit cells: byte cells make the compiler
    // emit narrow loads and stores that slow the generator down by about a quarter.
    std::array<std::uint32_t, 256> m_state;
    std::uint32_t m_i = 0;
    std::uint32_t m_j = 0;
};

} // namespace lumo::store
