#include "store/cipher/PageCipher.h"

#include "store/cipher/Md5.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

namespace lumo::store {

namespace {

constexpr std::size_t kMagicSize = 4;
// Bytes of each page stream that are dropped before the one for page offset 0.
constexpr std::size_t kStreamLead = 36;
constexpr std::uint64_t kNoPage = std::numeric_limits<std::uint64_t>::max();
// Page numbers are 32-bit, so nothing at or past this file offset can be enciphered.
constexpr std::uint64_t kAddressableEnd = (std::uint64_t(1) << 32) * PageCipher::kPageSize;

std::string_view checkedPassword(std::string_view password)
{
    if (password.empty()) throw std::invalid_argument("a page cipher needs a non-empty password");
    return password;
}

void storeLittleEndian(char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Moves a range past the file's plain magic, which is never enciphered.
void skipMagic(std::uint64_t& offset, std::uint8_t*& data, std::size_t& remaining)
{
    if (offset >= kMagicSize) return;
    const std::size_t plain = std::min<std::size_t>(kMagicSize - offset, remaining);
    offset += plain;
    data += plain;
    remaining -= plain;
}

// data ^= stream, eight bytes at a time where possible.
void xorBytes(std::uint8_t* data, const std::uint8_t* stream, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, data + i, 8);
        std::memcpy(&b, stream + i, 8);
        a ^= b;
        std::memcpy(data + i, &a, 8);
    }
    for (; i < n; ++i)
        data[i] ^= stream[i];
}

} // namespace

std::string passwordVerifier(std::string_view password)
{
    if (password.empty()) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    const auto digest = md5(password);
    std::string text;
    text.reserve(2 * digest.size());
    for (auto it = digest.rbegin(); it != digest.rend(); ++it) {
        text += kHex[*it >> 4];
        text += kHex[*it & 0x0f];
    }
    return text;
}

PageCipher::PageCipher(std::string_view password)
    : m_base(checkedPassword(password)), m_cache(kCachedPages, CachedPage{kNoPage, 0, {}})
{
    const std::string verifier = passwordVerifier(password);
    std::copy(verifier.begin(), verifier.end(), m_pageKey.begin() + 4);
}

void PageCipher::apply(std::uint64_t fileOffset, std::uint8_t* data, std::size_t length)
{
    if (length == 0) return;
    if (fileOffset >= kAddressableEnd || length > kAddressableEnd - fileOffset)
        throw std::out_of_range("file range lies beyond the last addressable page");

    std::uint64_t offset = fileOffset;
    std::size_t remaining = length;
    skipMagic(offset, data, remaining);

    // A call larger than the whole cache is a bulk pass (a sequential read or write).
    // Its fully covered pages are unlikely to come back soon, and caching them as
    // most recent would push out the header and tail pages that small accesses keep
    // returning to, so they enter the cache as its oldest entry instead.
    const bool bulk = remaining > kCachedPages * kPageSize;

    while (remaining > 0) {
        const std::uint64_t page = offset / kPageSize;
        const std::size_t within = static_cast<std::size_t>(offset % kPageSize);
        const std::size_t n = std::min(kPageSize - within, remaining);
        const std::size_t firstEnciphered = page == 0 ? kMagicSize : 0;
        const bool wholePage = within == firstEnciphered && within + n == kPageSize;

        const std::uint8_t* stream = pageStream(page, bulk && wholePage);
        xorBytes(data, stream + within, n);

        offset += n;
        data += n;
        remaining -= n;
    }
}

void PageCipher::applyParallel(std::uint64_t fileOffset, std::uint8_t* data, std::size_t length, int threads)
{
    if (length == 0) return;
    if (fileOffset >= kAddressableEnd || length > kAddressableEnd - fileOffset)
        throw std::out_of_range("file range lies beyond the last addressable page");
    const std::uint64_t firstPage = fileOffset / kPageSize;
    const std::size_t pages = static_cast<std::size_t>((fileOffset + length - 1) / kPageSize - firstPage + 1);
    const std::vector<std::uint32_t> words = pageWords(firstPage, pages);

    // Deciphers pages [from, to) of the range.
    const auto run = [&](std::size_t from, std::size_t to) {
        if (from >= to) return;
        const std::uint64_t begin = std::max((firstPage + from) * kPageSize, fileOffset);
        const std::uint64_t end = std::min((firstPage + to) * kPageSize, fileOffset + length);
        applyWithWords(begin, data + (begin - fileOffset), static_cast<std::size_t>(end - begin),
                       words.data() + from);
    };

    const std::size_t parts =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1, pages);
    std::vector<std::thread> workers;
    workers.reserve(parts - 1);
    std::size_t handedOut = 0; // pages given to started threads; the calling thread does the rest
    for (std::size_t part = 1; part < parts; ++part) {
        const std::size_t from = pages * part / parts;
        const std::size_t to = pages * (part + 1) / parts;
        try {
            workers.emplace_back(run, from, to);
        } catch (...) { // no thread to be had: the calling thread does the rest
            break;
        }
        handedOut = to;
    }
    // Started threads hold [pages / parts, handedOut); the calling thread does the first share and
    // whatever no thread could be started for.
    run(0, pages / parts);
    if (handedOut < pages) run(std::max(handedOut, pages / parts), pages);
    for (std::thread& worker : workers)
        worker.join();
}

std::vector<std::uint32_t> PageCipher::pageWords(std::uint64_t firstPage, std::size_t count)
{
    if (count == 0) return {};
    if (firstPage >= kAddressableEnd / kPageSize || count > kAddressableEnd / kPageSize - firstPage)
        throw std::out_of_range("file range lies beyond the last addressable page");
    std::vector<std::uint32_t> words(count);
    for (std::size_t i = 0; i < count; ++i)
        words[i] = baseWord(static_cast<std::uint32_t>(firstPage + i));
    return words;
}

void PageCipher::applyWithWords(std::uint64_t fileOffset, std::uint8_t* data, std::size_t length,
                                const std::uint32_t* words) const
{
    const std::uint64_t firstPage = fileOffset / kPageSize;
    std::uint64_t offset = fileOffset;
    std::size_t remaining = length;
    skipMagic(offset, data, remaining);
    while (remaining > 0) {
        const std::uint64_t page = offset / kPageSize;
        const std::size_t within = static_cast<std::size_t>(offset % kPageSize);
        const std::size_t n = std::min(kPageSize - within, remaining);
        applyPage(static_cast<std::uint32_t>(page), words[page - firstPage], within, data, n);
        offset += n;
        data += n;
        remaining -= n;
    }
}

void PageCipher::applyPage(std::uint32_t page, std::uint32_t word, std::size_t within, std::uint8_t* data,
                           std::size_t n) const
{
    std::array<char, 40> key = m_pageKey;
    storeLittleEndian(key.data(), word);
    storeLittleEndian(key.data() + 36, word ^ page);
    Rc4 rc4(std::string_view(key.data(), key.size()));
    rc4.skip(kStreamLead + within);
    std::array<std::uint8_t, kPageSize> stream;
    rc4.generate(stream.data(), n);
    xorBytes(data, stream.data(), n);
}

const std::uint8_t* PageCipher::pageStream(std::uint64_t page, bool insertAsOldest)
{
    for (CachedPage& entry : m_cache) {
        if (entry.page == page) {
            entry.lastUse = ++m_clock;
            return entry.stream.data();
        }
    }

    // Least recently used entry; unused entries and bulk pages have lastUse 0.
    CachedPage* victim = &m_cache.front();
    for (CachedPage& entry : m_cache)
        if (entry.lastUse < victim->lastUse) victim = &entry;

    // Mark the entry empty first so an exception below cannot leave a half-filled
    // stream labelled with a page number.
    victim->page = kNoPage;
    fillPageStream(static_cast<std::uint32_t>(page), victim->stream.data());
    victim->page = page;
    victim->lastUse = insertAsOldest ? 0 : ++m_clock;
    return victim->stream.data();
}

void PageCipher::fillPageStream(std::uint32_t page, std::uint8_t* out)
{
    // The ends of the key are set in a copy: the object's key stays as made, for applyPage on
    // other threads.
    const std::uint32_t word = baseWord(page);
    std::array<char, 40> key = m_pageKey;
    storeLittleEndian(key.data(), word);
    storeLittleEndian(key.data() + 36, word ^ page);

    Rc4 rc4(std::string_view(key.data(), key.size()));
    rc4.skip(kStreamLead);
    rc4.generate(out, kPageSize);
}

std::uint32_t PageCipher::baseWord(std::uint32_t page)
{
    const std::size_t end = (std::size_t(page) + 1) * 4;
    if (m_baseStream.size() < end) {
        // Generate what is needed plus a margin of 1024 pages, so that a sequential pass extends
        // the stream only now and then, without working far past the end of the file (the
        // vector's own capacity growth keeps the copying cheap).
        const std::size_t oldSize = m_baseStream.size();
        const std::size_t newSize = end + 4096;
        m_baseStream.resize(newSize);
        m_base.generate(m_baseStream.data() + oldSize, newSize - oldSize);
    }
    const std::uint8_t* p = m_baseStream.data() + std::size_t(page) * 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace lumo::store
