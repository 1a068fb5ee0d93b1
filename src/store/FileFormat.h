#pragma once

#include "store/FieldDef.h"
#include "store/FieldType.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The bytes of record files: the data file (header, field descriptors, records) and the memo
// file (512-byte blocks). All integers are little-endian.
namespace lumo::store::format {

static_assert(std::endian::native == std::endian::little, "the file format is read by direct copies");

inline constexpr char kMagicPlain[4] = {'W', 'E', 'D', 'B'};
inline constexpr char kMagicCiphered[4] = {'W', 'C', 'D', 'B'};
inline constexpr char kMagicMemo[4] = {'W', 'E', 'D', 'T'};
inline constexpr std::int32_t kVersion = 0x10000;

// Data file header.
inline constexpr std::size_t kHeaderSize = 112;
inline constexpr std::uint64_t kOffVersion = 4;
inline constexpr std::uint64_t kOffCreated = 8;
inline constexpr std::uint64_t kOffCount = 16;
inline constexpr std::uint64_t kOffNextId = 20;
inline constexpr std::uint64_t kOffRecordSize = 24;
inline constexpr std::uint64_t kOffVerifier = 28;
inline constexpr std::size_t kVerifierArea = 36;
inline constexpr std::uint64_t kOffFieldCount = 112;
inline constexpr std::uint64_t kOffDescriptors = 116;
inline constexpr std::size_t kDescriptorSize = 72;
inline constexpr std::size_t kNameArea = 17;
inline constexpr std::size_t kMaxNameBytes = 16;

// Memo file.
inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kBlockData = 500;
inline constexpr std::uint64_t kOffBlockCount = 16;
inline constexpr std::uint64_t kOffFreeCount = 20;
inline constexpr std::uint64_t kOffFirstFree = 24;
inline constexpr std::size_t kOffBlockPrev = 0;
inline constexpr std::size_t kOffBlockNext = 4;
inline constexpr std::size_t kOffBlockUsed = 8;
inline constexpr std::size_t kOffBlockBytes = 12;

// Scans read and write records in batches of at most this many bytes (at least one record).
inline constexpr std::size_t kBatchBytes = 163840;
// The lock range that stands for the whole file.
inline constexpr std::uint64_t kWholeFileLength = 0x7FFFFFFF;

template <class T> T get(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void put(std::uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

constexpr std::uint64_t dataStart(std::int32_t fieldCount)
{
    return kOffDescriptors + kDescriptorSize * static_cast<std::uint64_t>(fieldCount);
}

struct Header
{
    std::array<char, 4> magic{};
    std::int32_t version = kVersion;
    double created = 0;
    std::int32_t count = 0;
    std::int32_t nextId = 1;
    std::int32_t recordSize = 0;
    std::array<char, kVerifierArea> verifier{};
};

void encodeHeader(const Header& h, std::uint8_t* out /* kHeaderSize bytes */);
Header decodeHeader(const std::uint8_t* in /* kHeaderSize bytes */);

// One field as the file describes it.
struct FieldInfo
{
    std::string name; // GBK
    FieldType type = FieldType::Text;
    std::int32_t offset = 0; // within the record
    std::int32_t width = 0;  // Text only; 0 for every other type
    std::int32_t size = 0;   // bytes within the record
};

void encodeDescriptor(const FieldInfo& f, std::uint8_t* out /* kDescriptorSize bytes */);

// Reads one descriptor; false when it cannot describe a field (no terminated, non-empty name,
// a type outside 1 to 12, a negative offset, a Text width outside 1 to 1024).
bool decodeDescriptor(const std::uint8_t* in, FieldInfo& out);

// Whether the fields tile the record exactly: each lies inside the record after the id, none
// overlap, and together they fill it. A file whose descriptors break this is not trusted.
bool fieldsFitRecord(const std::vector<FieldInfo>& fields, std::int32_t recordSize);

// The field table of a new file: offsets packed one after another from byte 4, no alignment.
// (The definitions must already be valid.)
std::vector<FieldInfo> layoutFields(const std::vector<FieldDef>& defs, std::int32_t& recordSize);

struct MemoHeader
{
    std::int32_t version = kVersion;
    double created = 0;
    std::int32_t blockCount = 1;
    std::int32_t freeCount = 0;
    std::int32_t firstFree = 0;
};

void encodeMemoHeader(const MemoHeader& h, std::uint8_t* out /* kBlockSize bytes */);
// False when the magic is wrong or the counts cannot be right.
bool decodeMemoHeader(const std::uint8_t* in, MemoHeader& out);

} // namespace lumo::store::format
