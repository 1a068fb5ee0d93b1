#pragma once

#include "store/CipheredFile.h"
#include "store/FileFormat.h"
#include "store/LockTable.h"

#include <string>
#include <vector>

namespace lumo::store {

// The memo file beside a data file: Memo and Bytes values as chains of 512-byte blocks, each
// holding up to 500 bytes, with a free list of reusable blocks. Damaged chains (links outside the
// file, loops, impossible used counts) give MemoDamaged instead of being followed.
class MemoFile
{
public:
    static int create(const std::string& path, double created);

    // A header that counts more blocks than the file holds is lowered (unless read-only);
    // *blocksLost receives how many it lost.
    int open(const std::string& path, bool readOnly, std::string_view password, std::int32_t dataVersion,
             std::int32_t* blocksLost = nullptr);
    void close() { m_file.raw().close(); }
    CipheredFile& file() { return m_file; }

    int read(std::int32_t first, std::string& value);
    // Writes a value, reusing the blocks of the chain at oldFirst (0 for none); *newFirst receives
    // the first block of the value, 0 for an empty value.
    int write(std::int32_t oldFirst, std::string_view value, std::int32_t* newFirst);
    // Frees the chain at first (nothing for 0).
    int release(std::int32_t first) { return write(first, {}, nullptr); }

private:
    struct Block
    {
        std::int32_t prev = 0;
        std::int32_t next = 0;
        std::int32_t used = 0;
        std::uint8_t bytes[format::kBlockData] = {};
    };

    int loadHeader(format::MemoHeader& h);
    int storeCounts(const format::MemoHeader& h);
    int readBlock(std::int32_t number, Block& b);
    int writeBlock(std::int32_t number, const Block& b);
    int setLink(std::int32_t number, std::size_t linkOffset, std::int32_t value);
    // The blocks of the chain at first. Strict: any bad link is an error; otherwise the chain is
    // cut before the first bad link.
    int chain(std::int32_t first, std::int32_t blockCount, bool strict, std::vector<std::int32_t>& blocks);
    int trimFreeTail(format::MemoHeader& h);

    CipheredFile m_file;
    LockTable m_locks;
};

} // namespace lumo::store
