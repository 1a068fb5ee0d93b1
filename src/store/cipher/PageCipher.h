#pragma once

#include "store/cipher/Rc4.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::store {

// The password check value stored in a protected record file: the MD5 digest of the
// password's bytes, its bytes taken from last to first, each as two lower-case hex
// digits (32 characters). An empty password gives an empty string.
std::string passwordVerifier(std::string_view password);

// Enciphers and deciphers the bytes of a password-protected record file.
//
// The file is split into 4096-byte pages, each XORed with its own RC4 stream whose
// key is derived from the password and the page number, so any byte range can be
// processed on its own. The first four bytes of the file (its magic) stay plain.
// Enciphering and deciphering are the same operation.
//
// Not thread-safe; copy the object to use it from several threads.
class PageCipher
{
public:
    static constexpr std::size_t kPageSize = 4096;

    // The password is taken as raw bytes; it must be 1 to 256 bytes long, otherwise
    // std::invalid_argument is thrown.
    explicit PageCipher(std::string_view password);

    // Enciphers or deciphers in place the bytes that sit in the file at
    // fileOffset .. fileOffset + length - 1. Throws std::out_of_range when the range
    // reaches past the last page a 32-bit page number can address.
    void apply(std::uint64_t fileOffset, std::uint8_t* data, std::size_t length);

    // Does what apply does, spread over up to `threads` threads (the calling one among them).
    // Only the four-byte page words come from one sequential stream: they are produced first on
    // the calling thread, and the pages are then deciphered independently, each thread a run of
    // whole pages. The bytes come out exactly as apply gives them, whatever the thread count.
    // Leaves the page cache alone; a thread that cannot be started leaves its pages to the
    // calling thread.
    void applyParallel(std::uint64_t fileOffset, std::uint8_t* data, std::size_t length, int threads);

    // The words of pages [firstPage, firstPage + count) of the sequential stream, for
    // applyWithWords. Throws std::out_of_range past the last addressable page.
    std::vector<std::uint32_t> pageWords(std::uint64_t firstPage, std::size_t count);
    // Does what apply does for a range whose page words are given (words[0] is the word of the
    // page holding fileOffset). Reads nothing of the object but its fixed page key, so threads may
    // call it at once, also while another thread uses the object otherwise.
    void applyWithWords(std::uint64_t fileOffset, std::uint8_t* data, std::size_t length,
                        const std::uint32_t* words) const;

private:
    static constexpr std::size_t kCachedPages = 8;

    struct CachedPage
    {
        std::uint64_t page;
        std::uint64_t lastUse;
        // Stream bytes from 36 on, so index o serves the byte at offset o of the page.
        std::array<std::uint8_t, kPageSize> stream;
    };

    const std::uint8_t* pageStream(std::uint64_t page, bool insertAsOldest);
    void fillPageStream(std::uint32_t page, std::uint8_t* out);
    std::uint32_t baseWord(std::uint32_t page);
    // XORs the stream of a page, whose word is given, over n bytes from offset `within` of the
    // page. Reads only the fixed middle of the page key, so threads may call it at once.
    void applyPage(std::uint32_t page, std::uint32_t word, std::size_t within, std::uint8_t* data,
                   std::size_t n) const;

    // Keystream of the password's own key schedule, continued on demand; the bytes
    // produced so far are kept in m_baseStream (4 per page).
    Rc4 m_base;
    std::vector<std::uint8_t> m_baseStream;
    // Page key: 4 bytes of page word, the 32 verifier characters, 4 bytes of page
    // word XOR page number. Only the two ends change from page to page.
    std::array<char, 40> m_pageKey{};
    std::vector<CachedPage> m_cache;
    std::uint64_t m_clock = 0;
};

} // namespace lumo::store
