#include "store/cipher/Rc4.h"

#include <stdexcept>
#include <utility>

namespace lumo::store {

Rc4::Rc4(std::string_view key)
{
    if (key.empty() || key.size() > 256) throw std::invalid_argument("RC4 key must be 1 to 256 bytes long");

    for (std::uint32_t i = 0; i < 256; ++i)
        m_state[i] = i;

    const auto* k = reinterpret_cast<const std::uint8_t*>(key.data());
    const std::size_t keySize = key.size();
    std::uint32_t j = 0;
    std::size_t keyPos = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        j = (j + m_state[i] + k[keyPos]) & 0xff;
        std::swap(m_state[i], m_state[j]);
        // Walk the key cyclically without a division per step.
        if (++keyPos == keySize) keyPos = 0;
    }
}

std::uint8_t Rc4::next()
{
    std::uint8_t byte;
    generate(&byte, 1);
    return byte;
}

void Rc4::generate(std::uint8_t* out, std::size_t n)
{
    // Work on locals so the indices stay in registers for the whole run.
    std::uint32_t* s = m_state.data();
    std::uint32_t i = m_i;
    std::uint32_t j = m_j;
    for (std::size_t pos = 0; pos < n; ++pos) {
        i = (i + 1) & 0xff;
        const std::uint32_t si = s[i];
        j = (j + si) & 0xff;
        const std::uint32_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        out[pos] = static_cast<std::uint8_t>(s[(si + sj) & 0xff]);
    }
    m_i = i;
    m_j = j;
}

void Rc4::skip(std::size_t n)
{
    std::uint32_t* s = m_state.data();
    std::uint32_t i = m_i;
    std::uint32_t j = m_j;
    for (std::size_t pos = 0; pos < n; ++pos) {
        i = (i + 1) & 0xff;
        const std::uint32_t si = s[i];
        j = (j + si) & 0xff;
        s[i] = s[j];
        s[j] = si;
    }
    m_i = i;
    m_j = j;
}

} // namespace lumo::store
