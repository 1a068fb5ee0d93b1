#pragma once

#include "store/PlatformFile.h"
#include "store/cipher/PageCipher.h"

#include <optional>
#include <vector>

namespace lumo::store {

// A platform file whose bytes from offset 4 on are enciphered when the record file has a
// password: every read deciphers and every write enciphers, at any position and length.
class CipheredFile
{
public:
    PlatformFile& raw() { return m_file; }
    const PlatformFile& raw() const { return m_file; }

    void setPassword(std::string_view password); // empty: not enciphered
    const std::string& password() const { return m_password; }
    std::optional<PageCipher>& cipher() { return m_cipher; }

    // Reads up to n bytes; *got receives the number read.
    int read(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got);
    // Reads exactly n bytes; a short read gives shortReadError.
    int readExact(std::uint64_t offset, void* buffer, std::size_t n, int shortReadError);
    int write(std::uint64_t offset, const void* buffer, std::size_t n);

    int readInt32(std::uint64_t offset, std::int32_t* value, int shortReadError);
    int writeInt32(std::uint64_t offset, std::int32_t value);

private:
    PlatformFile m_file;
    std::string m_password;
    std::optional<PageCipher> m_cipher;
    std::vector<std::uint8_t> m_scratch;
};

} // namespace lumo::store
