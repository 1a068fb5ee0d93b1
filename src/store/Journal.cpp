#include "store/Journal.h"

#include "store/ErrorCode.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace lumo::store {
namespace {

// Journal layout. All integers little-endian.
//   header, 40 bytes: "LUMOJNL1", u32 version 1, u32 page size, u64 salt, u64 length of the
//                     records, u64 checksum of the 32 bytes before it
//   records, each:    u32 kind, u32 target (0 data, 1 memo), u64 offset, u32 n, u32 0, n bytes,
//                     u64 checksum of the 24 bytes and the n bytes, seeded with the salt
// Kind 1 (length): offset is the file's length before the change, n is 0. It comes before every
// record of bytes of its file. Kind 2 (bytes): the original n bytes at offset.
//
// The header is written, with the length of the records so far, just before each sync of the
// journal; the files change only after that sync. So a journal with a valid header holds the
// original bytes of everything the files may have changed. A journal whose header is not valid
// (all zeros after a finished change, or never written) says nothing is in flight. Records past
// the header's length, or whose checksum fails, are left from earlier changes or were never
// synced, and are not read.
constexpr char kMagic[8] = {'L', 'U', 'M', 'O', 'J', 'N', 'L', '1'};
constexpr std::size_t kHeaderSize = 40;
constexpr std::size_t kRecordHead = 24;
constexpr std::uint32_t kKindLength = 1;
constexpr std::uint32_t kKindBytes = 2;
constexpr std::uint32_t kPageSize = 4096;
constexpr std::size_t kJournalFlushBytes = 1u << 20;

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// A 64-bit checksum that catches torn and stale bytes; not a cryptographic hash.
struct Checksum
{
    explicit Checksum(std::uint64_t salt) : h(0x9E3779B97F4A7C15ULL ^ salt) {}
    void add(const std::uint8_t* p, std::size_t n)
    {
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ (w * 0x87c37b91114253d5ULL));
            h = ((h << 31) | (h >> 33)) * 0x4cf5ad432745937fULL;
        }
        for (; n > 0; ++p, --n)
            h = (h ^ *p) * 0x100000001b3ULL;
    }
    std::uint64_t value() const { return mix(h); }
    std::uint64_t h;
};

template <class T> void put(std::uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}
template <class T> T get(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void encodeHeader(std::uint64_t salt, std::uint64_t recordsLength, std::uint8_t* out)
{
    std::memcpy(out, kMagic, 8);
    put<std::uint32_t>(out + 8, 1);
    put<std::uint32_t>(out + 12, kPageSize);
    put<std::uint64_t>(out + 16, salt);
    put<std::uint64_t>(out + 24, recordsLength);
    Checksum c(0);
    c.add(out, 32);
    put<std::uint64_t>(out + 32, c.value());
}

// Reads a journal record by record. Ends at the end of the file or at the first damaged record.
class JournalReader
{
public:
    // 0 with valid() false when there is no journal or its header says nothing is in flight.
    int open(const std::string& path)
    {
        if (const int rc = m_file.open(path, PlatformFile::Mode::Read); rc != 0)
            return rc == err::FileNotFound ? 0 : rc;
        std::uint8_t h[kHeaderSize];
        std::size_t got = 0;
        if (const int rc = m_file.readAt(0, h, kHeaderSize, &got); rc != 0) return rc;
        if (got != kHeaderSize || std::memcmp(h, kMagic, 8) != 0 || get<std::uint32_t>(h + 8) != 1 ||
            get<std::uint32_t>(h + 12) != kPageSize)
            return 0;
        Checksum c(0);
        c.add(h, 32);
        if (c.value() != get<std::uint64_t>(h + 32)) return 0;
        m_salt = get<std::uint64_t>(h + 16);
        m_end = kHeaderSize + get<std::uint64_t>(h + 24);
        m_at = kHeaderSize;
        m_valid = true;
        return 0;
    }
    bool valid() const { return m_valid; }

    // The next record; false at the end.
    bool next(std::uint32_t& kind, int& target, std::uint64_t& offset, std::vector<std::uint8_t>& bytes)
    {
        std::uint8_t head[kRecordHead];
        std::size_t got = 0;
        if (m_at + kRecordHead > m_end) return false;
        if (m_file.readAt(m_at, head, kRecordHead, &got) != 0 || got != kRecordHead) return false;
        kind = get<std::uint32_t>(head);
        const std::uint32_t t = get<std::uint32_t>(head + 4);
        offset = get<std::uint64_t>(head + 8);
        const std::uint32_t n = get<std::uint32_t>(head + 16);
        if ((kind != kKindLength && kind != kKindBytes) || t > 1 || n > kPageSize ||
            (kind == kKindLength && n != 0) || m_at + kRecordHead + n + 8 > m_end)
            return false;
        bytes.resize(n + 8);
        if (m_file.readAt(m_at + kRecordHead, bytes.data(), bytes.size(), &got) != 0 || got != bytes.size())
            return false;
        Checksum c(m_salt);
        c.add(head, kRecordHead);
        c.add(bytes.data(), n);
        if (c.value() != get<std::uint64_t>(bytes.data() + n)) return false;
        bytes.resize(n);
        target = static_cast<int>(t);
        m_at += kRecordHead + n + 8;
        return true;
    }
    void close() { m_file.close(); }

private:
    PlatformFile m_file;
    std::uint64_t m_salt = 0;
    std::uint64_t m_at = 0;
    std::uint64_t m_end = 0;
    bool m_valid = false;
};

} // namespace

std::string journalPath(const std::string& dataPath)
{
    return dataPath + "-journal";
}

bool journalInFlight(const std::string& journal)
{
    JournalReader reader;
    return reader.open(journal) != 0 || reader.valid();
}

// ---- the transaction ---------------------------------------------------------------------------

Transaction::Transaction(std::string journal, PlatformFile& data, PlatformFile* memo, std::string memoPath)
    : m_journal(std::move(journal)), m_memoPath(std::move(memoPath))
{
    m_targets[kData].file = &data;
    m_targets[kMemo].file = memo;
    thread_local std::mt19937_64 random(std::random_device{}());
    m_salt = random();
}

Transaction::~Transaction()
{
    if (m_committed || !m_headerWritten) return; // nothing reached the files
    m_journalFile.close();
    rollBack(m_journal, *m_targets[kData].file, m_targets[kMemo].file, m_memoPath);
}

int Transaction::prepare(int target)
{
    Target& t = m_targets[static_cast<std::size_t>(target)];
    if (t.ready) return 0;
    if (!t.file || !t.file->isOpen()) return fail(err::InvalidHandle);
    if (const int rc = t.file->size(&t.original); rc != 0) return fail(rc);
    t.length = t.onDisk = t.original;
    t.ready = true;
    return 0;
}

int Transaction::read(int target, std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got)
{
    *got = 0;
    if (m_error != 0) return m_error;
    if (const int rc = prepare(target); rc != 0) return rc;
    Target& t = m_targets[static_cast<std::size_t>(target)];
    if (offset >= t.length) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, t.length - offset));
    auto* out = static_cast<std::uint8_t*>(buffer);

    // What the disk holds of the range, zeros where the change cut or has not yet written.
    const std::uint64_t diskEnd = std::min(t.onDisk, t.staleFrom);
    std::size_t fromDisk = 0;
    if (offset < diskEnd) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, diskEnd - offset));
        if (const int rc = t.file->readAt(offset, out, want, &fromDisk); rc != 0) return fail(rc);
    }
    std::memset(out + fromDisk, 0, n - fromDisk);

    // The changed pages over it.
    const std::uint64_t end = offset + n;
    for (auto it = t.pages.lower_bound(offset / kPage); it != t.pages.end() && it->first * kPage < end;
         ++it) {
        const std::uint64_t start = it->first * kPage;
        const std::uint64_t from = std::max(start, offset);
        const std::uint64_t to = std::min(start + kPage, end);
        std::memcpy(out + (from - offset), it->second->data() + (from - start),
                    static_cast<std::size_t>(to - from));
    }
    *got = n;
    return 0;
}

int Transaction::size(int target, std::uint64_t* length)
{
    if (m_error != 0) return m_error;
    if (const int rc = prepare(target); rc != 0) return rc;
    *length = m_targets[static_cast<std::size_t>(target)].length;
    return 0;
}

int Transaction::appendJournal(std::uint32_t kind, int target, std::uint64_t offset,
                               const std::uint8_t* bytes, std::size_t n)
{
    std::uint8_t head[kRecordHead];
    put<std::uint32_t>(head, kind);
    put<std::uint32_t>(head + 4, static_cast<std::uint32_t>(target));
    put<std::uint64_t>(head + 8, offset);
    put<std::uint32_t>(head + 16, static_cast<std::uint32_t>(n));
    put<std::uint32_t>(head + 20, 0);
    Checksum c(m_salt);
    c.add(head, kRecordHead);
    c.add(bytes, n);
    std::uint8_t sum[8];
    put<std::uint64_t>(sum, c.value());
    m_journalBuffer.insert(m_journalBuffer.end(), head, head + kRecordHead);
    m_journalBuffer.insert(m_journalBuffer.end(), bytes, bytes + n);
    m_journalBuffer.insert(m_journalBuffer.end(), sum, sum + 8);
    m_journalSynced = false;
    return m_journalBuffer.size() >= kJournalFlushBytes ? flushJournal(false) : 0;
}

int Transaction::flushJournal(bool sync)
{
    if (!m_journalFile.isOpen()) {
        // The journal file of an earlier change is used again: overwriting it costs less than
        // making and removing a file for every change.
        int rc = m_journalFile.open(m_journal, PlatformFile::Mode::ReadWrite);
        if (rc == err::FileNotFound) {
            rc = m_journalFile.open(m_journal, PlatformFile::Mode::CreateWrite);
            m_journalIsNew = true;
        }
        if (rc != 0) return fail(rc);
        m_journalLength = kHeaderSize;
    }
    if (!m_journalBuffer.empty()) {
        if (const int rc =
                m_journalFile.writeAt(m_journalLength, m_journalBuffer.data(), m_journalBuffer.size());
            rc != 0)
            return fail(rc);
        m_journalLength += m_journalBuffer.size();
        m_journalBuffer.clear();
    }
    if (sync && !m_journalSynced) {
        std::uint8_t h[kHeaderSize];
        encodeHeader(m_salt, m_journalLength - kHeaderSize, h);
        m_headerWritten = true;
        if (const int rc = m_journalFile.writeAt(0, h, kHeaderSize); rc != 0) return fail(rc);
        if (const int rc = m_journalFile.sync(); rc != 0) return fail(rc);
        // A journal made just now: its name must be on the disk too before the files change.
        if (m_journalIsNew)
            if (const int rc = syncFolder(folderOf(m_journal)); rc != 0) return fail(rc);
        m_journalIsNew = false;
        m_journalSynced = true;
    }
    return 0;
}

int Transaction::journalPage(Target& t, int target, std::uint64_t number)
{
    if (number < t.journaled.size() && t.journaled[number]) return 0;
    const std::uint64_t start = number * kPage;
    if (start >= t.original) return 0; // beyond the original end: the rollback cuts it off
    if (t.journaled.size() <= number) t.journaled.resize(static_cast<std::size_t>(number) + 1, false);
    // Not journaled means not yet changed on the disk: the disk holds the original bytes.
    Page original;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPage, t.original - start));
    std::size_t got = 0;
    if (const int rc = t.file->readAt(start, original.data(), n, &got); rc != 0) return fail(rc);
    if (got != n) return fail(err::RecordReadFailed);
    t.journaled[static_cast<std::size_t>(number)] = true;
    return appendJournal(kKindBytes, target, start, original.data(), n);
}

int Transaction::page(Target& t, int target, std::uint64_t number, Page** out)
{
    auto it = t.pages.find(number);
    if (it != t.pages.end()) {
        *out = it->second.get();
        return 0;
    }
    if (const int rc = journalPage(t, target, number); rc != 0) return rc;
    auto fresh = std::make_unique<Page>();
    const std::uint64_t start = number * kPage;
    std::size_t got = 0;
    const std::uint64_t valid = std::min(t.length, start + kPage);
    if (valid > start)
        if (const int rc = read(target, start, fresh->data(), static_cast<std::size_t>(valid - start), &got);
            rc != 0)
            return rc;
    std::memset(fresh->data() + got, 0, kPage - got);
    *out = fresh.get();
    t.pages.emplace(number, std::move(fresh));
    ++m_heldPages;
    return 0;
}

int Transaction::write(int target, std::uint64_t offset, const void* buffer, std::size_t n)
{
    if (m_error != 0) return m_error;
    if (const int rc = prepare(target); rc != 0) return rc;
    if (n == 0) return 0;
    Target& t = m_targets[static_cast<std::size_t>(target)];
    if (!t.changed) {
        t.changed = true;
        if (const int rc = appendJournal(kKindLength, target, t.original, nullptr, 0); rc != 0) return rc;
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    const std::uint64_t end = offset + n;
    for (std::uint64_t number = offset / kPage; number * kPage < end; ++number) {
        Page* p = nullptr;
        if (const int rc = page(t, target, number, &p); rc != 0) return rc;
        const std::uint64_t start = number * kPage;
        const std::uint64_t from = std::max(start, offset);
        const std::uint64_t to = std::min(start + kPage, end);
        std::memcpy(p->data() + (from - start), in + (from - offset), static_cast<std::size_t>(to - from));
    }
    t.length = std::max(t.length, end);
    if (m_heldPages * kPage >= s_stepBytes) return writeStep();
    return 0;
}

int Transaction::truncate(int target, std::uint64_t length)
{
    if (m_error != 0) return m_error;
    if (const int rc = prepare(target); rc != 0) return rc;
    Target& t = m_targets[static_cast<std::size_t>(target)];
    if (length == t.length) return 0;
    if (!t.changed) {
        t.changed = true;
        if (const int rc = appendJournal(kKindLength, target, t.original, nullptr, 0); rc != 0) return rc;
    }
    if (length > t.length) {
        // Growing: the new bytes read as zeros.
        const std::uint64_t old = t.length;
        t.length = length;
        if (old % kPage != 0)
            if (auto it = t.pages.find(old / kPage); it != t.pages.end())
                std::memset(it->second->data() + old % kPage, 0, kPage - old % kPage);
        t.staleFrom = std::min(t.staleFrom, old);
        return 0;
    }
    // The original bytes that the cut removes go to the journal first.
    for (std::uint64_t number = length / kPage; number * kPage < std::min(t.length, t.original); ++number)
        if (const int rc = journalPage(t, target, number); rc != 0) return rc;
    t.pages.erase(t.pages.lower_bound((length + kPage - 1) / kPage), t.pages.end());
    m_heldPages = m_targets[0].pages.size() + m_targets[1].pages.size();
    if (length % kPage != 0)
        if (auto it = t.pages.find(length / kPage); it != t.pages.end())
            std::memset(it->second->data() + length % kPage, 0, kPage - length % kPage);
    t.length = length;
    t.staleFrom = std::min(t.staleFrom, length);
    return 0;
}

int Transaction::writeStep()
{
    if (const int rc = flushJournal(true); rc != 0) return rc;
    for (Target& t : m_targets) {
        if (!t.changed) continue;
        if (t.staleFrom < t.onDisk) {
            if (const int rc = t.file->truncate(t.staleFrom); rc != 0) return fail(rc);
            t.onDisk = t.staleFrom;
        }
        t.staleFrom = UINT64_MAX;
        for (const auto& [number, p] : t.pages) {
            const std::uint64_t start = number * kPage;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPage, t.length - start));
            if (const int rc = t.file->writeAt(start, p->data(), n); rc != 0) return fail(rc);
            t.onDisk = std::max(t.onDisk, start + n);
        }
        t.pages.clear();
    }
    m_heldPages = 0;
    return 0;
}

int Transaction::commit()
{
    if (m_error != 0) return m_error;
    if (!m_targets[kData].changed && !m_targets[kMemo].changed) {
        m_committed = true;
        return 0;
    }
    if (const int rc = writeStep(); rc != 0) return rc;
    for (Target& t : m_targets) {
        if (!t.changed) continue;
        if (t.onDisk != t.length)
            if (const int rc = t.file->truncate(t.length); rc != 0) return fail(rc);
        t.onDisk = t.length;
        if (const int rc = t.file->sync(); rc != 0) return fail(rc);
    }
    // Voiding the header is the moment the change takes effect; the file stays for the next one.
    const std::uint8_t none[kHeaderSize] = {};
    if (const int rc = m_journalFile.writeAt(0, none, kHeaderSize); rc != 0) return fail(rc);
    m_journalFile.close();
    m_committed = true;
    return 0;
}

// ---- reading and rolling back a journal --------------------------------------------------------

int readJournal(const std::string& journal, JournalContents& out)
{
    out = JournalContents{};
    JournalReader reader;
    if (const int rc = reader.open(journal); rc != 0) return rc;
    if (!reader.valid()) return 0;
    out.present = true;
    std::uint32_t kind = 0;
    int target = 0;
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
    while (reader.next(kind, target, offset, bytes)) {
        if (kind == kKindLength)
            out.original[static_cast<std::size_t>(target)] = offset;
        else if (out.original[static_cast<std::size_t>(target)] != UINT64_MAX)
            out.pieces.push_back({target, offset, bytes});
    }
    return 0;
}

RolledBackView::RolledBackView(PlatformFile& file, const JournalContents& journal, int target)
    : m_file(file), m_original(journal.original[static_cast<std::size_t>(target)])
{
    for (const auto& piece : journal.pieces)
        if (piece.target == target) m_pieces[piece.offset] = &piece.bytes;
}

int RolledBackView::size(std::uint64_t* length)
{
    if (m_original == UINT64_MAX) return m_file.size(length);
    *length = m_original;
    return 0;
}

int RolledBackView::readAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got)
{
    if (m_original == UINT64_MAX) return m_file.readAt(offset, buffer, n, got);
    *got = 0;
    if (offset >= m_original) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_original - offset));
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t fromFile = 0;
    if (const int rc = m_file.readAt(offset, out, n, &fromFile); rc != 0) return rc;
    std::memset(out + fromFile, 0, n - fromFile);
    // Pieces are at most a page long, so one that starts a page before the range may reach in.
    const std::uint64_t end = offset + n;
    auto it = m_pieces.lower_bound(offset >= kPageSize ? offset - kPageSize : 0);
    for (; it != m_pieces.end() && it->first < end; ++it) {
        const std::uint64_t from = std::max(it->first, offset);
        const std::uint64_t to = std::min(it->first + it->second->size(), end);
        if (from < to)
            std::memcpy(out + (from - offset), it->second->data() + (from - it->first),
                        static_cast<std::size_t>(to - from));
    }
    *got = n;
    return 0;
}

int rollBack(const std::string& journal, PlatformFile& data, PlatformFile* memo, const std::string& memoPath)
{
    JournalReader reader;
    if (const int rc = reader.open(journal); rc != 0) return rc;
    // No journal, or one that says nothing is in flight.
    if (!reader.valid()) return 0;

    PlatformFile ownMemo;
    std::array<PlatformFile*, 2> files{&data, memo && memo->isOpen() && memo->isWritable() ? memo : nullptr};
    std::array<std::uint64_t, 2> original{UINT64_MAX, UINT64_MAX};
    std::uint32_t kind = 0;
    int target = 0;
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
    while (reader.next(kind, target, offset, bytes)) {
        const auto t = static_cast<std::size_t>(target);
        if (kind == kKindLength) {
            original[t] = offset;
            if (!files[t]) {
                if (const int rc = ownMemo.open(memoPath, PlatformFile::Mode::ReadWrite); rc != 0)
                    return err::MemoOpenFailed;
                files[t] = &ownMemo;
            }
            continue;
        }
        if (original[t] == UINT64_MAX) continue; // bytes of a file whose length was never recorded
        if (const int rc = files[t]->writeAt(offset, bytes.data(), bytes.size()); rc != 0) return rc;
    }
    reader.close();
    for (std::size_t t = 0; t < files.size(); ++t) {
        if (original[t] == UINT64_MAX) continue;
        std::uint64_t length = 0;
        if (const int rc = files[t]->size(&length); rc != 0) return rc;
        if (length != original[t])
            if (const int rc = files[t]->truncate(original[t]); rc != 0) return rc;
        if (const int rc = files[t]->sync(); rc != 0) return rc;
    }
    return removeFile(journal);
}

} // namespace lumo::store
