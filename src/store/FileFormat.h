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
// The cipher's key schedule takes at most this many bytes, so no file carries a longer password.
inline constexpr std::size_t kMaxPasswordBytes = 256;

// Data file header: the header proper, then the field count, then the field descriptors.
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
// Within a descriptor: the zero-terminated name, then the type code, offset and Text width.
inline constexpr std::size_t kNameArea = 17;
inline constexpr std::size_t kMaxNameBytes = 16;
inline constexpr std::size_t kOffFieldType = 20;
inline constexpr std::size_t kOffFieldOffset = 24;
inline constexpr std::size_t kOffFieldWidth = 28;
// Every record starts with its id; the fields follow it.
inline constexpr std::int32_t kRecordIdSize = 4;

// Memo file.
inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kBlockData = 500;
inline constexpr std::uint64_t kOffMemoVersion = 4;
inline constexpr std::uint64_t kOffMemoCreated = 8;
inline constexpr std::uint64_t kOffBlockCount = 16;
inline constexpr std::uint64_t kOffFreeCount = 20;
inline constexpr std::uint64_t kOffFirstFree = 24;
inline constexpr std::size_t kOffBlockPrev = 0;
inline constexpr std::size_t kOffBlockNext = 4;
inline constexpr std::size_t kOffBlockUsed = 8;
inline constexpr std::size_t kOffBlockBytes = 12;

// Scans read and write records in batches of at most this many bytes (at least one record).
inline constexpr std::size_t kBatchBytes = 163840;
// Records are read and deciphered on several threads in blocks of about this many bytes, when the
// file is enciphered and the read is at least kParallelReadBytes long: below that, starting threads
// costs more than it saves.
inline constexpr std::size_t kParallelBlockBytes = std::size_t(1) << 20;
inline constexpr std::uint64_t kParallelReadBytes = 512u << 10;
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

// The first kOffDescriptors bytes of a data file: the header proper and the field count.
struct Header
{
    std::array<char, 4> magic{};
    std::int32_t version = kVersion;
    double created = 0;
    std::int32_t count = 0;
    std::int32_t nextId = 1;
    std::int32_t recordSize = 0;
    std::array<char, kVerifierArea> verifier{};
    std::int32_t fieldCount = 0;

    // Whether the magic is WCDB, the one of files with a password.
    bool ciphered() const { return std::memcmp(magic.data(), kMagicCiphered, 4) == 0; }
    std::uint64_t dataStart() const { return format::dataStart(fieldCount); }
};

void encodeHeader(const Header& h, std::uint8_t* out /* kOffDescriptors bytes */);
Header decodeHeader(const std::uint8_t* in /* kOffDescriptors bytes */);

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

// Why a descriptor cannot describe a field, with the stored value at fault: the type code, the
// offset or the Text width (0 for the faults of the name).
struct DescriptorFault
{
    enum class Kind
    {
        None,
        NameNotTerminated, // no zero byte within kNameArea bytes
        NameEmpty,
        TypeOutOfRange, // not 1 to 12
        NegativeOffset,
        TextWidthOutOfRange, // not 1 to kMaxTextWidth
    };
    Kind kind = Kind::None;
    std::int32_t value = 0;

    explicit operator bool() const { return kind != Kind::None; }
};

// Reads one descriptor (kDescriptorSize bytes). The rules are looked at in the order the fault
// kinds are listed, and the first one broken is given back; out is of no use then.
DescriptorFault decodeDescriptor(const std::uint8_t* in, FieldInfo& out);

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
