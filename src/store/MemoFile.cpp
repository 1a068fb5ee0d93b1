#include "store/MemoFile.h"

#include "store/ErrorCode.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace lumo::store {
using namespace format;

namespace {
// Changing blocks waits a little for another process that is changing them.
constexpr int kMemoLockWaitMs = 2000;
} // namespace

int MemoFile::create(const std::string& path, double created)
{
    PlatformFile f;
    if (f.open(path, PlatformFile::Mode::CreateWrite) != 0) return err::MemoCreateFailed;
    MemoHeader h;
    h.created = created;
    std::uint8_t block[kBlockSize];
    encodeMemoHeader(h, block);
    return f.writeAt(0, block, kBlockSize) == 0 && f.sync() == 0 ? 0 : err::MemoCreateFailed;
}

int MemoFile::open(const std::string& path, bool readOnly, std::string_view password,
                   std::int32_t dataVersion, std::int32_t* blocksLost)
{
    if (m_file.raw().open(path, readOnly ? PlatformFile::Mode::Read : PlatformFile::Mode::ReadWrite) != 0)
        return err::MemoOpenFailed;
    m_file.setPassword(password);
    std::uint8_t block[kBlockSize];
    MemoHeader h;
    if (m_file.readExact(0, block, kBlockSize, err::MemoOpenFailed) != 0 || !decodeMemoHeader(block, h))
        return err::MemoOpenFailed;
    if (h.version != dataVersion) return err::MemoVersionMismatch;
    std::uint64_t length = 0;
    if (m_file.size(&length) != 0) return err::MemoOpenFailed;
    const std::uint64_t present = length / kBlockSize;
    if (present < static_cast<std::uint64_t>(h.blockCount)) {
        if (readOnly) return err::MemoDamaged;
        if (blocksLost) *blocksLost = h.blockCount - static_cast<std::int32_t>(present);
        h.blockCount = static_cast<std::int32_t>(present);
        if (h.freeCount >= h.blockCount) h.freeCount = 0;
        if (h.firstFree >= h.blockCount) h.firstFree = 0;
        if (storeCounts(h) != 0) return err::MemoOpenFailed;
    }
    return 0;
}

int MemoFile::loadHeader(MemoHeader& h)
{
    std::uint8_t block[kOffFirstFree + 4];
    if (const int rc = m_file.readExact(0, block, sizeof block, err::MemoDamaged); rc != 0) return rc;
    h.blockCount = get<std::int32_t>(block + kOffBlockCount);
    h.freeCount = get<std::int32_t>(block + kOffFreeCount);
    h.firstFree = get<std::int32_t>(block + kOffFirstFree);
    if (h.blockCount < 1) return err::MemoDamaged;
    if (h.freeCount < 0 || h.freeCount >= h.blockCount || h.firstFree < 0 || h.firstFree >= h.blockCount) {
        // A damaged free list is dropped: its blocks stay unused rather than being handed out twice.
        h.freeCount = 0;
        h.firstFree = 0;
    }
    return 0;
}

int MemoFile::storeCounts(const MemoHeader& h)
{
    std::uint8_t counts[12];
    put(counts, h.blockCount);
    put(counts + 4, h.freeCount);
    put(counts + 8, h.firstFree);
    return m_file.write(kOffBlockCount, counts, sizeof counts);
}

int MemoFile::readBlock(std::int32_t number, Block& b)
{
    std::uint8_t raw[kBlockSize];
    const int rc =
        m_file.readExact(static_cast<std::uint64_t>(number) * kBlockSize, raw, kBlockSize, err::MemoDamaged);
    if (rc != 0) return rc;
    b.prev = get<std::int32_t>(raw + kOffBlockPrev);
    b.next = get<std::int32_t>(raw + kOffBlockNext);
    b.used = get<std::int32_t>(raw + kOffBlockUsed);
    std::memcpy(b.bytes, raw + kOffBlockBytes, kBlockData);
    return b.used < 0 || b.used > static_cast<std::int32_t>(kBlockData) ? err::MemoDamaged : 0;
}

int MemoFile::writeBlock(std::int32_t number, const Block& b)
{
    std::uint8_t raw[kBlockSize];
    put(raw + kOffBlockPrev, b.prev);
    put(raw + kOffBlockNext, b.next);
    put(raw + kOffBlockUsed, b.used);
    std::memcpy(raw + kOffBlockBytes, b.bytes, kBlockData);
    return m_file.write(static_cast<std::uint64_t>(number) * kBlockSize, raw, kBlockSize);
}

int MemoFile::setLink(std::int32_t number, std::size_t linkOffset, std::int32_t value)
{
    return m_file.writeInt32(static_cast<std::uint64_t>(number) * kBlockSize + linkOffset, value);
}

int MemoFile::chain(std::int32_t first, std::int32_t blockCount, bool strict,
                    std::vector<std::int32_t>& blocks)
{
    std::unordered_set<std::int32_t> seen;
    for (std::int32_t b = first; b != 0;) {
        if (b < 1 || b >= blockCount || !seen.insert(b).second) return strict ? err::MemoDamaged : 0;
        std::int32_t next = 0;
        const int rc = m_file.readInt32(static_cast<std::uint64_t>(b) * kBlockSize + kOffBlockNext, &next,
                                        err::MemoDamaged);
        if (rc != 0) return strict ? rc : 0;
        blocks.push_back(b);
        b = next;
    }
    return 0;
}

int MemoFile::read(std::int32_t first, std::string& value)
{
    value.clear();
    if (first == 0) return 0;
    MemoHeader h;
    if (const int rc = loadHeader(h); rc != 0) return rc;
    std::unordered_set<std::int32_t> seen;
    Block b;
    for (std::int32_t n = first; n != 0; n = b.next) {
        if (n < 1 || n >= h.blockCount || !seen.insert(n).second) return err::MemoDamaged;
        if (const int rc = readBlock(n, b); rc != 0) return rc;
        value.append(reinterpret_cast<const char*>(b.bytes), static_cast<std::size_t>(b.used));
    }
    return 0;
}

int MemoFile::write(std::int32_t oldFirst, std::string_view value, std::int32_t* newFirst)
{
    ScopedLock lock;
    if (m_file.raw().isWritable()) {
        if (const int rc = m_locks.lock(m_file.raw(), kOffBlockCount, 1, kMemoLockWaitMs); rc != 0) return rc;
        lock = ScopedLock(&m_locks, &m_file.raw(), kOffBlockCount, 1);
    }
    MemoHeader h;
    if (const int rc = loadHeader(h); rc != 0) return rc;

    // The blocks of the old value are reused first; a damaged tail of the old chain is left alone.
    std::vector<std::int32_t> old;
    chain(oldFirst, h.blockCount, false, old);

    const std::size_t need = (value.size() + kBlockData - 1) / kBlockData;
    std::vector<std::int32_t> blocks(old.begin(),
                                     old.begin() + static_cast<std::ptrdiff_t>(std::min(need, old.size())));
    // Every block this write touches, so that a damaged free list (one that loops, or leads into
    // the old chain) never hands out a block twice.
    std::unordered_set<std::int32_t> inUse(old.begin(), old.end());
    while (blocks.size() < need) {
        std::int32_t taken = 0;
        if (h.freeCount > 0 && h.firstFree > 0) {
            std::int32_t next = 0;
            if (!inUse.contains(h.firstFree) &&
                m_file.readInt32(static_cast<std::uint64_t>(h.firstFree) * kBlockSize + kOffBlockNext, &next,
                                 err::MemoDamaged) == 0 &&
                next >= 0 && next < h.blockCount) {
                taken = h.firstFree;
                h.firstFree = next;
                --h.freeCount;
                if (next == 0) h.freeCount = 0;
            } else {
                h.freeCount = 0;
                h.firstFree = 0;
            }
        }
        if (taken == 0) {
            if (h.blockCount == INT32_MAX) return err::DiskFull;
            taken = h.blockCount++;
        }
        inUse.insert(taken);
        blocks.push_back(taken);
    }

    Block b;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t from = i * kBlockData;
        const std::size_t n = std::min(kBlockData, value.size() - from);
        b.prev = i == 0 ? 0 : blocks[i - 1];
        b.next = i + 1 < blocks.size() ? blocks[i + 1] : 0;
        b.used = static_cast<std::int32_t>(n);
        std::memcpy(b.bytes, value.data() + from, n);
        std::memset(b.bytes + n, 0, kBlockData - n);
        if (const int rc = writeBlock(blocks[i], b); rc != 0) return rc;
    }
    if (h.freeCount == 0) h.firstFree = 0;

    // The blocks of the old chain that are no longer needed go to the head of the free list, in
    // their order.
    if (old.size() > need) {
        const std::size_t spare = old.size() - need;
        for (std::size_t i = need; i < old.size(); ++i) {
            b.prev = i == need ? 0 : old[i - 1];
            b.next = i + 1 < old.size() ? old[i + 1] : (h.freeCount > 0 ? h.firstFree : 0);
            b.used = 0;
            std::memset(b.bytes, 0, kBlockData);
            if (const int rc = writeBlock(old[i], b); rc != 0) return rc;
        }
        if (h.freeCount > 0 && h.firstFree > 0)
            if (const int rc = setLink(h.firstFree, kOffBlockPrev, old.back()); rc != 0) return rc;
        h.firstFree = old[need];
        h.freeCount += static_cast<std::int32_t>(spare);
    }
    if (h.freeCount > 0 && h.firstFree > 0)
        if (const int rc = setLink(h.firstFree, kOffBlockPrev, 0); rc != 0) return rc;

    if (const int rc = trimFreeTail(h); rc != 0) return rc;
    if (const int rc = storeCounts(h); rc != 0) return rc;
    if (newFirst) *newFirst = blocks.empty() ? 0 : blocks.front();
    return 0;
}

int MemoFile::trimFreeTail(MemoHeader& h)
{
    if (h.freeCount == 0) return 0;
    std::vector<std::int32_t> freeBlocks;
    if (chain(h.firstFree, h.blockCount, true, freeBlocks) != 0) return 0; // leave a damaged list alone
    struct Links
    {
        std::int32_t prev, next;
    };
    std::unordered_map<std::int32_t, Links> links;
    for (std::size_t i = 0; i < freeBlocks.size(); ++i)
        links[freeBlocks[i]] = {i == 0 ? 0 : freeBlocks[i - 1],
                                i + 1 < freeBlocks.size() ? freeBlocks[i + 1] : 0};

    const std::int32_t oldCount = h.blockCount;
    while (h.blockCount > 1) {
        auto it = links.find(h.blockCount - 1);
        if (it == links.end()) break;
        const Links l = it->second;
        if (l.prev != 0) {
            links[l.prev].next = l.next;
            if (const int rc = setLink(l.prev, kOffBlockNext, l.next); rc != 0) return rc;
        } else {
            h.firstFree = l.next;
        }
        if (l.next != 0) {
            links[l.next].prev = l.prev;
            if (const int rc = setLink(l.next, kOffBlockPrev, l.prev); rc != 0) return rc;
        }
        links.erase(it);
        --h.freeCount;
        --h.blockCount;
    }
    h.freeCount = static_cast<std::int32_t>(links.size());
    if (h.freeCount == 0) h.firstFree = 0;
    if (h.blockCount != oldCount)
        return m_file.truncate(static_cast<std::uint64_t>(h.blockCount) * kBlockSize);
    return 0;
}

} // namespace lumo::store
