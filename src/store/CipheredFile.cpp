#include "store/CipheredFile.h"

#include "store/ErrorCode.h"
#include "store/Journal.h"

#include <cstring>
#include <stdexcept>

namespace lumo::store {

void CipheredFile::setPassword(std::string_view password)
{
    m_password = password;
    if (password.empty())
        m_cipher.reset();
    else
        m_cipher.emplace(password);
}

int CipheredFile::applyCipher(std::uint64_t offset, std::uint8_t* bytes, std::size_t n)
{
    if (!m_cipher || n == 0) return 0;
    try {
        m_cipher->apply(offset, bytes, n);
    } catch (const std::out_of_range&) {
        return err::SeekFailed;
    }
    return 0;
}

int CipheredFile::readPlain(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got)
{
    return m_transaction ? m_transaction->read(m_target, offset, buffer, n, got)
                         : m_file.readAt(offset, buffer, n, got);
}

int CipheredFile::read(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got)
{
    const int rc = readPlain(offset, buffer, n, got);
    if (rc != 0) return rc;
    return applyCipher(offset, static_cast<std::uint8_t*>(buffer), *got);
}

int CipheredFile::readExact(std::uint64_t offset, void* buffer, std::size_t n, int shortReadError)
{
    std::size_t got = 0;
    const int rc = read(offset, buffer, n, &got);
    if (rc != 0) return rc;
    return got == n ? 0 : shortReadError;
}

int CipheredFile::writePlain(std::uint64_t offset, const void* buffer, std::size_t n)
{
    return m_transaction ? m_transaction->write(m_target, offset, buffer, n)
                         : m_file.writeAt(offset, buffer, n);
}

int CipheredFile::write(std::uint64_t offset, const void* buffer, std::size_t n)
{
    if (!m_cipher) return writePlain(offset, buffer, n);
    if (m_scratch.size() < n) m_scratch.resize(n);
    std::memcpy(m_scratch.data(), buffer, n);
    if (const int rc = applyCipher(offset, m_scratch.data(), n); rc != 0) return rc;
    return writePlain(offset, m_scratch.data(), n);
}

int CipheredFile::size(std::uint64_t* length)
{
    return m_transaction ? m_transaction->size(m_target, length) : m_file.size(length);
}

int CipheredFile::truncate(std::uint64_t length)
{
    return m_transaction ? m_transaction->truncate(m_target, length) : m_file.truncate(length);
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
