#include "store/CipheredFile.h"

#include <cstring>

namespace lumo::store {

void CipheredFile::setPassword(std::string_view password)
{
    m_password = password;
    if (password.empty())
        m_cipher.reset();
    else
        m_cipher.emplace(password);
}

int CipheredFile::read(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got)
{
    const int rc = m_file.readAt(offset, buffer, n, got);
    if (rc == 0 && m_cipher && *got > 0) m_cipher->apply(offset, static_cast<std::uint8_t*>(buffer), *got);
    return rc;
}

int CipheredFile::readExact(std::uint64_t offset, void* buffer, std::size_t n, int shortReadError)
{
    std::size_t got = 0;
    const int rc = read(offset, buffer, n, &got);
    if (rc != 0) return rc;
    return got == n ? 0 : shortReadError;
}

int CipheredFile::write(std::uint64_t offset, const void* buffer, std::size_t n)
{
    if (!m_cipher) return m_file.writeAt(offset, buffer, n);
    if (m_scratch.size() < n) m_scratch.resize(n);
    std::memcpy(m_scratch.data(), buffer, n);
    m_cipher->apply(offset, m_scratch.data(), n);
    return m_file.writeAt(offset, m_scratch.data(), n);
}

int CipheredFile::readInt32(std::uint64_t offset, std::int32_t* value, int shortReadError)
{
    std::uint8_t b[4];
    const int rc = readExact(offset, b, 4, shortReadError);
    if (rc == 0) std::memcpy(value, b, 4);
    return rc;
}

int CipheredFile::writeInt32(std::uint64_t offset, std::int32_t value)
{
    std::uint8_t b[4];
    std::memcpy(b, &value, 4);
    return write(offset, b, 4);
}

} // namespace lumo::store
