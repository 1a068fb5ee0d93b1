#include "store/BlockPipeline.h"

#include "store/ErrorCode.h"

#include <algorithm>

namespace lumo::store {

namespace {

// Pages deciphered per claim: small enough that the caller and the workers share a block evenly,
// large enough that claiming costs nothing beside deciphering.
constexpr std::size_t kChunkPages = 16;
constexpr std::size_t kChunkBytes = kChunkPages * PageCipher::kPageSize;

} // namespace

BlockPipeline::BlockPipeline(CipheredFile& file, std::uint64_t offset, std::uint64_t length,
                             std::size_t blockBytes, int threads)
    : m_file(file), m_cipher(*file.cipher()), m_offset(offset), m_length(length),
      m_blockBytes(std::max<std::size_t>(blockBytes, 1)),
      m_blocks(static_cast<std::int64_t>((length + m_blockBytes - 1) / m_blockBytes)),
      m_firstPage(offset / PageCipher::kPageSize)
{
    if (length > 0) {
        const std::uint64_t lastPage = (offset + length - 1) / PageCipher::kPageSize;
        // The page words come from one sequential stream: made here, on the caller's thread, so
        // that the workers only read them.
        m_words = file.cipher()->pageWords(m_firstPage, static_cast<std::size_t>(lastPage - m_firstPage + 1));
    }
    const int workers = std::max(threads, 2) - 1;
    for (int w = 0; w < workers && m_blocks > 0; ++w) {
        try {
            m_workers.emplace_back([this, w] { work(w == 0); });
        } catch (...) {
            if (w == 0) throw; // without the reading worker nothing is read
            break;             // fewer helpers: the others do their share
        }
    }
}

BlockPipeline::~BlockPipeline()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

std::uint64_t BlockPipeline::blockOffset(std::int64_t block) const
{
    return m_offset + static_cast<std::uint64_t>(block) * m_blockBytes;
}

std::size_t BlockPipeline::blockLength(std::int64_t block) const
{
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(m_blockBytes, m_length - static_cast<std::uint64_t>(block) * m_blockBytes));
}

std::size_t BlockPipeline::chunksOf(std::int64_t block) const
{
    // Chunks follow the pages of the file, so that each one deciphers whole pages but at the ends.
    const std::uint64_t begin = blockOffset(block);
    const std::uint64_t end = begin + blockLength(block);
    return static_cast<std::size_t>((end - 1) / kChunkBytes - begin / kChunkBytes + 1);
}

void BlockPipeline::decipherChunks(Slot& slot, std::int64_t block)
{
    const std::size_t chunks = chunksOf(block);
    const std::uint64_t begin = blockOffset(block);
    const std::uint64_t end = begin + blockLength(block);
    const std::uint64_t tag = static_cast<std::uint64_t>(block) << 32;
    std::uint64_t claim = slot.claim.load();
    for (;;) {
        if ((claim & ~std::uint64_t{0xFFFFFFFF}) != tag || (claim & 0xFFFFFFFF) >= chunks) return;
        if (!slot.claim.compare_exchange_weak(claim, claim + 1)) continue;
        const std::uint64_t chunk = begin / kChunkBytes + (claim & 0xFFFFFFFF);
        const std::uint64_t from = std::max(chunk * kChunkBytes, begin);
        const std::uint64_t to = std::min((chunk + 1) * kChunkBytes, end);
        m_cipher.applyWithWords(from, slot.bytes.data() + (from - begin), static_cast<std::size_t>(to - from),
                                m_words.data() + (from / PageCipher::kPageSize - m_firstPage));
        if (slot.done.fetch_add(1) + 1 == chunks) {
            // The last chunk: the caller may be waiting for it.
            const std::lock_guard lock(m_mutex);
            m_changed.notify_all();
        }
        claim = slot.claim.load();
    }
}

int BlockPipeline::fill(Slot& slot, std::int64_t block)
{
    const std::size_t length = blockLength(block);
    int error = 0;
    try {
        if (slot.bytes.size() < length) slot.bytes.resize(length);
        std::size_t got = 0;
        error = m_file.raw().readAt(blockOffset(block), slot.bytes.data(), length, &got);
        if (error == 0 && got != length) error = err::RecordReadFailed;
    } catch (const std::bad_alloc&) {
        error = err::OutOfMemory;
    }
    slot.done.store(0);
    slot.claim.store(static_cast<std::uint64_t>(block) << 32);
    const std::lock_guard lock(m_mutex);
    slot.block = block;
    slot.error = error;
    slot.ready = true;
    m_changed.notify_all();
    return error;
}

void BlockPipeline::work(bool reads)
{
    for (std::int64_t block = 0; block < m_blocks; ++block) {
        Slot& slot = m_slots[block % kSlots];
        if (reads) {
            {
                std::unique_lock lock(m_mutex);
                // The slot is free once the caller is done with the block it held before.
                m_changed.wait(lock, [&] { return m_stopping || block < m_released + kSlots; });
                if (m_stopping) return;
                slot.ready = false;
            }
            // A failed read ends the walk: the caller stops at this block.
            if (fill(slot, block) != 0) return;
        } else {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || (slot.ready && slot.block >= block); });
            if (m_stopping) return;
            if (slot.block > block || slot.error != 0) continue; // done without this worker, or failed
        }
        decipherChunks(slot, block);
    }
}

int BlockPipeline::next(std::span<std::uint8_t>* block)
{
    *block = {};
    std::unique_lock lock(m_mutex);
    if (m_current >= 0) {
        m_released = m_current + 1;
        m_changed.notify_all();
    }
    const std::int64_t wanted = ++m_current;
    if (wanted >= m_blocks) return 0;
    Slot& slot = m_slots[wanted % kSlots];
    m_changed.wait(lock, [&] { return slot.ready && slot.block == wanted; });
    if (slot.error != 0) return slot.error;
    lock.unlock();
    decipherChunks(slot, wanted);
    lock.lock();
    const std::size_t chunks = chunksOf(wanted);
    m_changed.wait(lock, [&] { return slot.done.load() == chunks; });
    *block = std::span<std::uint8_t>(slot.bytes.data(), blockLength(wanted));
    return 0;
}

} // namespace lumo::store
