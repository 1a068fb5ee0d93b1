#pragma once

#include "store/PlatformFile.h"
#include "store/cipher/PageCipher.h"

#include <optional>
#include <vector>

namespace lumo::store {

class Transaction;

// A platform file whose bytes from offset 4 on are enciphered when the record file has a
// password: every read deciphers and every write enciphers, at any position and length. While a
// transaction is attached, reads, writes, the length and truncation go through it instead of
// straight to the disk.
class CipheredFile
{
public:
    PlatformFile& raw() { return m_file; }
    const PlatformFile& raw() const { return m_file; }

    void setPassword(std::string_view password); // empty: not enciphered
    const std::string& password() const { return m_password; }
    std::optional<PageCipher>& cipher() { return m_cipher; }

    void attach(Transaction* transaction, int target)
    {
        m_transaction = transaction;
        m_target = target;
    }
    // Whether a change is under way: reads then see its writes.
    bool inChange() const { return m_transaction != nullptr; }

    // Reads up to n bytes; *got receives the number read.
    int read(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got);
    // Reads exactly n bytes; a short read gives shortReadError.
    int readExact(std::uint64_t offset, void* buffer, std::size_t n, int shortReadError);
    int write(std::uint64_t offset, const void* buffer, std::size_t n);
    // Reads and writes bytes as they are on the disk, without the cipher (the plain magic, or
    // bytes re-enciphered by the caller).
    int readPlain(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got);
    int writePlain(std::uint64_t offset, const void* buffer, std::size_t n);
    int size(std::uint64_t* length);
    int truncate(std::uint64_t length);

    int readInt32(std::uint64_t offset, std::int32_t* value, int shortReadError);
    int writeInt32(std::uint64_t offset, std::int32_t value);

    // Enciphers or deciphers bytes of the file held in memory; SeekFailed for a range beyond what
    // the cipher can address.
    int applyCipher(std::uint64_t offset, std::uint8_t* bytes, std::size_t n);

private:
    PlatformFile m_file;
    std::string m_password;
    std::optional<PageCipher> m_cipher;
    std::vector<std::uint8_t> m_scratch;
    Transaction* m_transaction = nullptr;
    int m_target = 0;
};

} // namespace lumo::store
