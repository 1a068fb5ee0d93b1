#pragma once

#include "store/CipheredFile.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace lumo::store {

// Reads a run of an enciphered file block after block, deciphered, for a walk over many records.
// Worker threads read the blocks ahead and decipher their pages while the caller works on the
// block it was handed; the caller, once it wants the next block, deciphers pages of it too instead
// of waiting. The caller sees the blocks in file order, byte for byte what one thread would read.
//
// The workers read the disk file straight: the pipeline is for walks outside a change, which must
// not write the file while it lives.
class BlockPipeline
{
public:
    // Bytes [offset, offset + length) in blocks of `blockBytes` (the last one may be shorter), with
    // `threads` threads in all, the caller among them (at least 2). Throws std::out_of_range when
    // the run lies beyond the last page a cipher can address.
    BlockPipeline(CipheredFile& file, std::uint64_t offset, std::uint64_t length, std::size_t blockBytes,
                  int threads);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // The next block, deciphered, valid until the next call; empty after the last one. A read error
    // (or a short read) ends the walk with its code.
    int next(std::span<std::uint8_t>* block);

private:
    // Blocks are read into a ring of slots: the workers fill the ones ahead while the caller holds
    // one. A slot's claim word holds the block it is filled with (high half) and the next chunk of
    // pages to decipher (low half), so a worker late for a block never takes chunks of a later one.
    struct Slot
    {
        std::vector<std::uint8_t> bytes;
        std::int64_t block = -1; // -1: not filled yet
        bool ready = false;      // read; its chunks may be claimed
        int error = 0;
        std::atomic<std::uint64_t> claim{0};
        std::atomic<std::size_t> done{0}; // chunks deciphered
    };
    static constexpr int kSlots = 3;

    std::uint64_t blockOffset(std::int64_t block) const;
    std::size_t blockLength(std::int64_t block) const;
    std::size_t chunksOf(std::int64_t block) const;
    // Claims and deciphers chunks of the block in the slot until none is left.
    void decipherChunks(Slot& slot, std::int64_t block);
    void work(bool reads);
    // Reads the block into the slot and makes it ready; the read's error code.
    int fill(Slot& slot, std::int64_t block);

    CipheredFile& m_file;
    const PageCipher& m_cipher;
    std::uint64_t m_offset;
    std::uint64_t m_length;
    std::size_t m_blockBytes;
    std::int64_t m_blocks;
    std::uint64_t m_firstPage;
    std::vector<std::uint32_t> m_words; // of every page of the run
    Slot m_slots[kSlots];

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_released = 0; // blocks the caller is done with
    std::int64_t m_current = -1; // the block the caller holds
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace lumo::store
