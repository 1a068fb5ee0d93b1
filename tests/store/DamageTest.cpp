// Damaged record files: headers, field tables, records and memo chains changed by thousands of
// deterministic mutations. Opening such a file either fails with an error code or gives a file on
// which every operation stays inside its buffers, ends, and keeps the record count straight. The
// sanitizer build turns any stray read or write into a failure.

#include "common/TempDir.h"
#include "store/ErrorCode.h"
#include "store/FileCheck.h"
#include "store/FileFormat.h"
#include "store/RecordStore.h"
#include "store/cipher/PageCipher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

// A case that runs longer than this is taken as hung.
constexpr unsigned kCaseSeconds = 20;

// The case being run, named in the messages of the watchdog and of crashes.
char g_case[400] = "(none)";

void writeCaseName(const char* why)
{
    const char* parts[] = {"\ndamage test: ", why, " in case: ", g_case, "\n"};
    for (const char* p : parts)
        if (write(STDERR_FILENO, p, std::strlen(p)) < 0) return;
}

extern "C" void onAlarm(int)
{
    writeCaseName("hang");
    _exit(3);
}

// Names a case for the messages above and ends the test if the case does not finish in time.
class CaseWatch
{
public:
    explicit CaseWatch(const std::string& name)
    {
        std::snprintf(g_case, sizeof g_case, "%s", name.c_str());
#ifdef SIGALRM
        alarm(kCaseSeconds);
#endif
    }
    ~CaseWatch()
    {
#ifdef SIGALRM
        alarm(0);
#endif
    }
    CaseWatch(const CaseWatch&) = delete;
    CaseWatch& operator=(const CaseWatch&) = delete;
};

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// In the sanitizer build no single allocation may exceed 64 MB: a damaged count must never turn
// into a huge buffer. An allocation above it is reported as allocation-size-too-big, and the
// report names the case.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=64";
}
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
namespace {
void onSanitizerDeath()
{
    writeCaseName("sanitizer report");
}
} // namespace
#else
namespace {
extern "C" void onCrash(int signal)
{
    writeCaseName("crash");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
} // namespace
#endif

namespace lumo::store {
namespace {

using Bytes = std::vector<unsigned char>;
using namespace format;

std::int32_t getInt(const Bytes& b, std::uint64_t at)
{
    return at + 4 <= b.size() ? get<std::int32_t>(b.data() + at) : 0;
}

void putInt(Bytes& b, std::uint64_t at, std::int32_t v)
{
    if (at + 4 <= b.size()) put(b.data() + at, v);
}

// The files of one record file with their bytes deciphered, so that mutations can aim at fields.
struct Image
{
    Bytes data;
    Bytes memo;
    bool hasMemo = false;
};

void applyCipher(Bytes& bytes, const std::string& password)
{
    if (password.empty() || bytes.size() <= 4) return;
    PageCipher cipher(password);
    cipher.apply(4, bytes.data() + 4, bytes.size() - 4);
}

Image loadImage(const std::string& dataPath, const std::string& password)
{
    Image image;
    image.data = test::readBytes(dataPath);
    applyCipher(image.data, password);
    const std::string memoPath = dataPath.substr(0, dataPath.rfind('.')) + ".EDT";
    if (std::filesystem::exists(memoPath)) {
        image.memo = test::readBytes(memoPath);
        image.hasMemo = true;
        applyCipher(image.memo, password);
    }
    return image;
}

void saveImage(Image image, const std::string& dataPath, const std::string& password)
{
    // Fresh files rather than emptied ones: emptying a file that has just been written makes some
    // file systems flush it to disk first, which slows thousands of cases down a lot.
    const std::string memoPath = dataPath.substr(0, dataPath.rfind('.')) + ".EDT";
    std::filesystem::remove(dataPath);
    std::filesystem::remove(memoPath);
    applyCipher(image.data, password);
    test::writeBytes(dataPath, image.data);
    if (image.hasMemo) {
        applyCipher(image.memo, password);
        test::writeBytes(memoPath, image.memo);
    }
}

// What mutations aim at, read once from a valid image.
struct Layout
{
    std::int32_t recordSize = 0;
    std::int32_t count = 0;
    std::uint64_t dataStart = 0;
    std::vector<FieldInfo> fields;
    std::vector<std::size_t> memoFields; // indexes into fields
    std::int32_t blocks = 0;             // blocks of the memo file
    std::vector<std::int32_t> heads;     // first blocks of the stored memo values
    std::vector<std::int32_t> freeList;  // in order

    explicit Layout(const Image& image)
    {
        const Header h = decodeHeader(image.data.data());
        recordSize = h.recordSize;
        count = h.count;
        const std::int32_t fieldCount = getInt(image.data, kOffFieldCount);
        dataStart = format::dataStart(fieldCount);
        fields.resize(static_cast<std::size_t>(fieldCount));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            decodeDescriptor(image.data.data() + kOffDescriptors + i * kDescriptorSize, fields[i]);
            if (isMemoField(fields[i].type)) memoFields.push_back(i);
        }
        if (!image.hasMemo) return;
        const Bytes& memo = image.memo;
        blocks = getInt(memo, kOffBlockCount);
        for (std::int32_t r = 0; r < count; ++r)
            for (std::size_t f : memoFields)
                if (const std::int32_t head = getInt(image.data, fieldAt(r, f)); head > 0)
                    heads.push_back(head);
        for (std::int32_t b = getInt(memo, kOffFirstFree); b > 0 && freeList.size() < 1000; b = next(memo, b))
            freeList.push_back(b);
    }

    std::uint64_t recordAt(std::int32_t r) const
    {
        return dataStart + static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(recordSize);
    }
    std::uint64_t fieldAt(std::int32_t r, std::size_t f) const
    {
        return recordAt(r) + static_cast<std::uint64_t>(fields[f].offset);
    }
    static std::uint64_t blockAt(std::int32_t b) { return static_cast<std::uint64_t>(b) * kBlockSize; }
    static std::int32_t next(const Bytes& memo, std::int32_t b)
    {
        return getInt(memo, blockAt(b) + kOffBlockNext);
    }
    // The blocks of the chain at head, as the valid file links them.
    std::vector<std::int32_t> chain(const Bytes& memo, std::int32_t head) const
    {
        std::vector<std::int32_t> out;
        for (std::int32_t b = head; b > 0 && b < blocks && out.size() < 100; b = next(memo, b))
            out.push_back(b);
        return out;
    }
};

// Applies deterministic pseudo-random damage to an image.
class Mutator
{
public:
    Mutator(const Layout& layout, const Image& original, std::uint32_t seed)
        : m_layout(layout), m_original(original), m_rng(seed)
    {
    }

    int kinds() const { return m_original.hasMemo ? kMemoKinds : kDataKinds; }

    // Applies mutation kind to image and says what it did.
    std::string apply(int kind, Image& image)
    {
        Bytes& data = image.data;
        const Layout& l = m_layout;
        const std::int32_t fieldCount = static_cast<std::int32_t>(l.fields.size());
        const auto descriptor = [&](std::int32_t f) {
            return kOffDescriptors + static_cast<std::uint64_t>(f) * kDescriptorSize;
        };
        switch (kind) {
        case 0: { // a header integer
            static constexpr std::uint64_t at[] = {kOffVersion, kOffCount, kOffNextId, kOffRecordSize,
                                                   kOffFieldCount};
            const std::uint64_t where = at[pick(5)];
            const std::int32_t v = interesting(getInt(m_original.data, where));
            putInt(data, where, v);
            return "header@" + std::to_string(where) + "=" + std::to_string(v);
        }
        case 1: { // a descriptor's type
            const std::int32_t f = static_cast<std::int32_t>(pick(fieldCount));
            const std::int32_t v = static_cast<std::int32_t>(pick(16)) - 1; // -1 to 14
            putInt(data, descriptor(f) + kOffFieldType, v);
            return "type of field " + std::to_string(f) + "=" + std::to_string(v);
        }
        case 2: { // a descriptor's offset
            const std::int32_t f = static_cast<std::int32_t>(pick(fieldCount));
            const std::int32_t other = l.fields[pick(l.fields.size())].offset;
            const std::int32_t candidates[] = {other,
                                               other + 1,
                                               l.recordSize,
                                               l.recordSize - 1,
                                               l.recordSize - 4,
                                               0,
                                               3,
                                               5,
                                               interesting(l.fields[static_cast<std::size_t>(f)].offset)};
            const std::int32_t v = candidates[pick(std::size(candidates))];
            putInt(data, descriptor(f) + kOffFieldOffset, v);
            return "offset of field " + std::to_string(f) + "=" + std::to_string(v);
        }
        case 3: { // a descriptor's width
            const std::int32_t f = static_cast<std::int32_t>(pick(fieldCount));
            const std::int32_t v = interesting(l.fields[static_cast<std::size_t>(f)].width);
            putInt(data, descriptor(f) + kOffFieldWidth, v);
            return "width of field " + std::to_string(f) + "=" + std::to_string(v);
        }
        case 4: { // a descriptor's name: empty, unterminated, or another field's
            const std::int32_t f = static_cast<std::int32_t>(pick(fieldCount));
            const std::uint64_t at = descriptor(f);
            switch (pick(3)) {
            case 0: data[at] = 0; return "empty name of field " + std::to_string(f);
            case 1:
                std::memset(data.data() + at, 0xB0, kNameArea);
                return "unterminated name of field " + std::to_string(f);
            default: {
                const std::uint64_t from = descriptor(static_cast<std::int32_t>(pick(fieldCount)));
                std::memcpy(data.data() + at, m_original.data.data() + from, kNameArea);
                return "copied name to field " + std::to_string(f);
            }
            }
        }
        case 5: { // one descriptor copied over another, or two swapped
            const std::int32_t a = static_cast<std::int32_t>(pick(fieldCount));
            const std::int32_t b = static_cast<std::int32_t>(pick(fieldCount));
            const bool swap = pick(2) == 0;
            std::memcpy(data.data() + descriptor(a), m_original.data.data() + descriptor(b), kDescriptorSize);
            if (swap)
                std::memcpy(data.data() + descriptor(b), m_original.data.data() + descriptor(a),
                            kDescriptorSize);
            return std::string(swap ? "swapped" : "copied") + " descriptors " + std::to_string(a) + "," +
                   std::to_string(b);
        }
        case 6: return flipBit(data, std::min<std::size_t>(data.size(), l.dataStart), "header");
        case 7: return overwriteRun(data, "data");
        case 8: { // an integer inside a record: the id or a field
            if (l.count == 0) return flipBit(data, data.size(), "data");
            const std::int32_t r = static_cast<std::int32_t>(pick(static_cast<std::uint32_t>(l.count)));
            const std::size_t f = pick(l.fields.size() + 1);
            const std::uint64_t at = f == l.fields.size() ? l.recordAt(r) : l.fieldAt(r, f);
            if (f < l.fields.size() && l.fields[f].size < 4) return flipBit(data, data.size(), "data");
            const std::int32_t v = interesting(getInt(data, at));
            putInt(data, at, v);
            return "record " + std::to_string(r) + " int@" + std::to_string(at) + "=" + std::to_string(v);
        }
        case 9: { // data file cut short
            const std::uint64_t ds = l.dataStart;
            const std::uint64_t candidates[] = {0,
                                                3,
                                                4,
                                                kHeaderSize - 1,
                                                kHeaderSize,
                                                kOffDescriptors,
                                                ds - 1,
                                                ds,
                                                ds + 1,
                                                l.recordAt(1) - 1,
                                                data.size() - 1,
                                                pick(static_cast<std::uint32_t>(data.size()))};
            const std::uint64_t n =
                std::min<std::uint64_t>(candidates[pick(std::size(candidates))], data.size());
            data.resize(n);
            return "data cut to " + std::to_string(n);
        }
        case 10: { // data file extended
            const std::size_t rs = static_cast<std::size_t>(l.recordSize);
            const std::size_t candidates[] = {1, rs - 1, rs, rs + 1, 3 * rs, pick(2000) + 1};
            const std::size_t n = candidates[pick(std::size(candidates))];
            const bool zeros = pick(2) == 0;
            for (std::size_t i = 0; i < n; ++i)
                data.push_back(zeros ? 0 : static_cast<unsigned char>(m_rng()));
            return "data extended by " + std::to_string(n) + (zeros ? " zeros" : " random bytes");
        }
        // Memo files from here on.
        case 11: { // a memo header integer
            static constexpr std::uint64_t at[] = {4, kOffBlockCount, kOffFreeCount, kOffFirstFree};
            const std::uint64_t where = at[pick(4)];
            const std::int32_t v = pick(2) == 0 ? memoBlock() : interesting(getInt(m_original.memo, where));
            putInt(image.memo, where, v);
            return "memo header@" + std::to_string(where) + "=" + std::to_string(v);
        }
        case 12: { // a block's link or used count
            const std::int32_t b = memoBlock();
            const std::size_t slot = pick(3) * 4; // prev, next, used
            const std::int32_t used[] = {-1, 0, 1, 499, 500, 501, 512, INT32_MAX, INT32_MIN};
            const std::int32_t v = slot == kOffBlockUsed ? used[pick(std::size(used))]
                                   : pick(3) == 0        ? b
                                                         : memoBlock();
            putInt(image.memo, Layout::blockAt(b) + slot, v);
            return "block " + std::to_string(b) + "@" + std::to_string(slot) + "=" + std::to_string(v);
        }
        case 13: { // a stored value's chain made to loop back to itself
            if (l.heads.empty()) return flipBit(image.memo, image.memo.size(), "memo");
            const std::vector<std::int32_t> c = l.chain(m_original.memo, l.heads[pick(l.heads.size())]);
            const std::int32_t from = c[pick(c.size())];
            const std::int32_t to = c[pick(c.size())];
            putInt(image.memo, Layout::blockAt(from) + kOffBlockNext, to);
            return "chain loop " + std::to_string(from) + "->" + std::to_string(to);
        }
        case 14: { // the free list made to loop, or to run into a stored value
            if (l.freeList.empty()) return flipBit(image.memo, image.memo.size(), "memo");
            const std::int32_t from = l.freeList[pick(l.freeList.size())];
            const bool intoValue = pick(3) == 0 && !l.heads.empty();
            const std::int32_t to =
                intoValue ? l.heads[pick(l.heads.size())] : l.freeList[pick(l.freeList.size())];
            putInt(image.memo, Layout::blockAt(from) + kOffBlockNext, to);
            if (pick(2) == 0) putInt(image.memo, kOffFreeCount, interesting(l.blocks - 1));
            return "free list " + std::to_string(from) + "->" + std::to_string(to);
        }
        case 15: { // the free list starting at a stored value
            if (l.heads.empty()) return flipBit(image.memo, image.memo.size(), "memo");
            const std::int32_t head = l.heads[pick(l.heads.size())];
            putInt(image.memo, kOffFirstFree, head);
            if (getInt(image.memo, kOffFreeCount) == 0) putInt(image.memo, kOffFreeCount, 1 + pick(5));
            return "free list starts at value block " + std::to_string(head);
        }
        case 16: { // a record's memo reference
            if (l.count == 0 || l.memoFields.empty()) return flipBit(image.memo, image.memo.size(), "memo");
            const std::int32_t r = static_cast<std::int32_t>(pick(static_cast<std::uint32_t>(l.count)));
            const std::size_t f = l.memoFields[pick(l.memoFields.size())];
            const std::int32_t v = memoBlock();
            putInt(data, l.fieldAt(r, f), v);
            return "record " + std::to_string(r) + " memo ref=" + std::to_string(v);
        }
        case 17: { // memo file cut short
            Bytes& memo = image.memo;
            const std::uint64_t candidates[] = {0,
                                                4,
                                                27,
                                                kBlockSize - 1,
                                                kBlockSize,
                                                kBlockSize + 1,
                                                memo.size() - kBlockSize,
                                                memo.size() - kBlockSize / 2,
                                                memo.size() - 1,
                                                pick(static_cast<std::uint32_t>(memo.size()))};
            const std::uint64_t n =
                std::min<std::uint64_t>(candidates[pick(std::size(candidates))], memo.size());
            memo.resize(n);
            return "memo cut to " + std::to_string(n);
        }
        case 18: { // memo file extended
            const std::size_t candidates[] = {1, 12, kBlockSize - 1, kBlockSize, 2 * kBlockSize + 7};
            const std::size_t n = candidates[pick(std::size(candidates))];
            const bool zeros = pick(2) == 0;
            for (std::size_t i = 0; i < n; ++i)
                image.memo.push_back(zeros ? 0 : static_cast<unsigned char>(m_rng()));
            return "memo extended by " + std::to_string(n) + (zeros ? " zeros" : " random bytes");
        }
        default:
            return pick(2) == 0 ? flipBit(image.memo, image.memo.size(), "memo")
                                : overwriteRun(image.memo, "memo");
        }
    }

    std::uint32_t pick(std::size_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(m_rng() % n); }

    static constexpr int kDataKinds = 11;
    static constexpr int kMemoKinds = 20;

private:
    // A value that often breaks a reader: limits, powers of two, and near the original value.
    std::int32_t interesting(std::int32_t original)
    {
        static constexpr std::int32_t fixed[] = {0,
                                                 1,
                                                 -1,
                                                 2,
                                                 4,
                                                 255,
                                                 256,
                                                 500,
                                                 501,
                                                 512,
                                                 1024,
                                                 1025,
                                                 0xFFFF,
                                                 0x10000,
                                                 0x10001,
                                                 1 << 24,
                                                 1 << 30,
                                                 INT32_MAX,
                                                 INT32_MAX - 1,
                                                 INT32_MIN,
                                                 INT32_MIN + 1,
                                                 -512};
        switch (pick(3)) {
        case 0: return fixed[pick(std::size(fixed))];
        case 1: return static_cast<std::int32_t>(static_cast<std::int64_t>(original) + pick(5) - 2);
        default:
            return static_cast<std::int32_t>(static_cast<std::int64_t>(original) * (pick(2) == 0 ? 2 : -1));
        }
    }

    // A block number that means something to the memo file: one in use, one free, the last, just
    // past the end, block 0, or far away.
    std::int32_t memoBlock()
    {
        const Layout& l = m_layout;
        switch (pick(7)) {
        case 0: return l.heads.empty() ? 1 : l.heads[pick(l.heads.size())];
        case 1: return l.freeList.empty() ? 0 : l.freeList[pick(l.freeList.size())];
        case 2: return l.blocks - 1;
        case 3: return l.blocks + static_cast<std::int32_t>(pick(3));
        case 4: return 0;
        case 5:
            return 1 + static_cast<std::int32_t>(pick(static_cast<std::uint32_t>(std::max(1, l.blocks - 1))));
        default: return interesting(l.blocks);
        }
    }

    std::string flipBit(Bytes& b, std::size_t limit, const char* what)
    {
        if (limit == 0) return "nothing to flip";
        const std::size_t at = pick(limit);
        const int bit = static_cast<int>(pick(8));
        b[at] ^= static_cast<unsigned char>(1u << bit);
        return std::string(what) + " bit " + std::to_string(bit) + "@" + std::to_string(at);
    }

    std::string overwriteRun(Bytes& b, const char* what)
    {
        if (b.empty()) return "nothing to overwrite";
        const std::size_t at = pick(b.size());
        const std::size_t n = std::min<std::size_t>(1 + pick(16), b.size() - at);
        const bool ones = pick(2) == 0;
        for (std::size_t i = 0; i < n; ++i)
            b[at + i] = ones ? 0xFF : static_cast<unsigned char>(m_rng());
        return std::string(what) + " overwritten " + std::to_string(n) + "@" + std::to_string(at);
    }

    const Layout& m_layout;
    const Image& m_original;
    std::mt19937 m_rng;
};

// A value for a field of a type, different for each variant, and never the empty value.
Value sampleValue(FieldType type, int variant)
{
    switch (type) {
    case FieldType::Byte: return Value(static_cast<std::uint8_t>(7 + variant));
    case FieldType::Short: return Value(static_cast<std::int16_t>(-300 - variant));
    case FieldType::Int: return Value(static_cast<std::int32_t>(123456 + variant));
    case FieldType::Long: return Value((std::int64_t{1} << 40) + variant);
    case FieldType::Float: return Value(2.5f + static_cast<float>(variant));
    case FieldType::Double: return Value(-1.25 + variant);
    case FieldType::Bool: return Value(variant % 2 == 0);
    case FieldType::DateTime: return Value(DateTime{45000.5 + variant});
    case FieldType::SubPointer: return Value(SubPointer{99 + variant});
    case FieldType::Text: return Value(std::string(1, static_cast<char>('x' + variant)));
    case FieldType::Memo:
        return Value(std::string(variant == 0 ? 700 : 1201, static_cast<char>('m' + variant)));
    case FieldType::Bytes: return Value(ByteString{std::string(variant == 0 ? 501 : 3, '\x01')});
    }
    return {};
}

std::vector<Value> sampleRecord(const RecordFile& file, int variant)
{
    std::vector<Value> values;
    for (const FieldInfo& f : file.fields())
        values.push_back(sampleValue(f.type, variant));
    return values;
}

// The records whose id is not negative, by a scan that reads every field; -1 when the scan fails.
std::int64_t liveRecords(RecordStore& store)
{
    std::int64_t live = 0;
    const int fields = static_cast<int>(store.current()->fields().size());
    const bool ok = store.scan([&](const RecordView& record) {
        for (int k = 1; k <= fields; ++k)
            record.field(k);
        if (record.id() >= 0) ++live;
        return true;
    });
    return ok ? live : -1;
}

// Runs every record operation on an opened, possibly damaged file. The values it reads may be
// nonsense; what must hold is that each call ends with success or an error code and that the
// record count follows the adds and purges that succeeded.
void exercise(RecordStore& store)
{
    RecordFile& file = *store.current();
    const auto& fields = file.fields();
    const int fieldCount = static_cast<int>(fields.size());

    const std::int32_t count = store.recordCount();
    ASSERT_EQ(store.lastError(), 0);
    std::int64_t visited = 0;
    EXPECT_TRUE(store.scan([&](const RecordView& record) {
        ++visited;
        record.id();
        for (int k = 1; k <= fieldCount; ++k)
            record.field(k);
        return true;
    })) << store.lastError();
    EXPECT_EQ(visited, count);

    // Every field of a few records; only memo reads may fail, as their chains may be damaged.
    for (const std::int64_t at : {std::int64_t{1}, std::int64_t{count / 2 + 1}, std::int64_t{count}}) {
        store.goTo(at);
        for (int k = 1; k <= fieldCount; ++k) {
            const FieldType type = fields[static_cast<std::size_t>(k - 1)].type;
            const Value v = store.readField(k);
            EXPECT_TRUE(v.fits(type)) << "field " << k;
            if (count > 0 && !isMemoField(type)) {
                EXPECT_EQ(store.lastError(), 0) << "field " << k;
            }
        }
        store.readField(std::string_view(fields[0].name));
    }

    store.goFirst();
    EXPECT_FALSE(store.find([&] {
        for (int k = 1; k <= fieldCount; ++k)
            store.readField(k);
        return false;
    }));
    EXPECT_EQ(store.lastError(), 0);
    int numeric = 0;
    while (numeric < fieldCount && !isNumericField(fields[static_cast<std::size_t>(numeric)].type))
        ++numeric;
    store.sum([&] { return numeric < fieldCount ? store.readField(numeric + 1) : Value(1); });
    EXPECT_EQ(store.lastError(), 0);

    // Added and changed records are whole: every plain field reads back as written. (Memo values
    // are left out: a damaged free list can hand out a block twice, see the disabled test below.)
    const auto expectPlainFields = [&](const std::vector<Value>& values) {
        for (int k = 1; k <= fieldCount; ++k)
            if (!isMemoField(fields[static_cast<std::size_t>(k - 1)].type)) {
                EXPECT_TRUE(store.readField(k) == values[static_cast<std::size_t>(k - 1)]) << "field " << k;
            }
    };
    const std::vector<Value> added = sampleRecord(file, 0);
    if (store.addRecord(added)) {
        EXPECT_EQ(store.recordCount(), count + 1);
        ASSERT_TRUE(store.goTo(count + 1));
        expectPlainFields(added);
    } else {
        EXPECT_LT(store.lastError(), 0); // a count or next id at its limit
    }
    const std::int32_t present = store.recordCount();

    store.goTo(1);
    const std::vector<Value> changed = sampleRecord(file, 1);
    EXPECT_EQ(store.modifyRecord(changed), present > 0) << store.lastError();
    if (present > 0) expectPlainFields(changed);

    // Delete and purge: the count left is that of the records not marked deleted.
    store.goTo(1);
    EXPECT_EQ(store.deleteRecord(), present > 0) << store.lastError();
    const std::int64_t live = liveRecords(store);
    if (store.purgeDeleted()) {
        EXPECT_EQ(store.recordCount(), live);
        EXPECT_EQ(liveRecords(store), live);
    } else {
        EXPECT_LT(store.lastError(), 0);
    }
}

struct Base
{
    const char* name;
    const char* password;
    bool withMemo;
    int cases;
};

// Gives the parameterised tests stable names in test listings.
void PrintTo(const Base& base, std::ostream* out)
{
    *out << base.name;
}

// Creates one of the small valid files the mutations start from.
void makeBase(const Base& base, const std::string& path)
{
    RecordStore store;
    const auto field = [](const char* name, FieldType type, std::int32_t width = 0) {
        return FieldDef{name, static_cast<std::int32_t>(type), width};
    };
    if (!base.withMemo) {
        ASSERT_TRUE(store.create(
            path, {field("b", FieldType::Byte), field("s", FieldType::Short), field("i", FieldType::Int),
                   field("l", FieldType::Long), field("f", FieldType::Float), field("d", FieldType::Double),
                   field("ok", FieldType::Bool), field("at", FieldType::DateTime),
                   field("sub", FieldType::SubPointer), field("name", FieldType::Text, 12)}));
        ASSERT_TRUE(store.open(path));
        for (int r = 0; r < 6; ++r)
            ASSERT_TRUE(store.addRecord(sampleRecord(*store.current(), r)));
        ASSERT_TRUE(store.goTo(3));
        ASSERT_TRUE(store.deleteRecord()); // one record marked deleted, not purged
    } else {
        ASSERT_TRUE(store.create(path, {field("name", FieldType::Text, 8), field("memo", FieldType::Memo),
                                        field("blob", FieldType::Bytes), field("n", FieldType::Int)}));
        ASSERT_TRUE(store.open(path));
        const std::size_t memoSizes[] = {3000, 0, 1, 500, 501, 3000};
        const std::size_t blobSizes[] = {501, 3000, 0, 1, 500, 0};
        for (std::size_t r = 0; r < std::size(memoSizes); ++r)
            ASSERT_TRUE(store.addRecord(
                {Value("r" + std::to_string(r)), Value(std::string(memoSizes[r], 'a')),
                 Value(ByteString{std::string(blobSizes[r], '\x02')}), Value(static_cast<std::int32_t>(r))}));
        // Blocks freed in the middle of the file stay on the free list.
        ASSERT_TRUE(store.goTo(1));
        ASSERT_TRUE(store.modifyRecord({Value(), Value(std::string(1, 'b'))}));
        ASSERT_TRUE(store.goTo(2));
        ASSERT_TRUE(store.deleteRecord());
        ASSERT_TRUE(store.purgeDeleted());
    }
    if (*base.password) {
        ASSERT_TRUE(store.setPassword(base.password));
    }
}

// Installs the handlers that name the case being run when the test hangs or crashes.
const bool g_handlersInstalled = [] {
// Windows has no alarm (there CTest's time limit ends a hung test) and no SIGBUS.
#ifdef SIGALRM
    std::signal(SIGALRM, onAlarm);
#endif
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(onSanitizerDeath);
#else
    for (const int s : {SIGSEGV, SIGFPE, SIGILL, SIGABRT})
        std::signal(s, onCrash);
#ifdef SIGBUS
    std::signal(SIGBUS, onCrash);
#endif
#endif
    return true;
}();

class DamageTest : public ::testing::TestWithParam<Base>
{
protected:
    test::TempDir m_dir;
};

TEST_P(DamageTest, MutatedFilesFailToOpenOrStayUsable)
{
    const Base& base = GetParam();
    const std::string basePath = m_dir.file("base.edb");
    const std::string casePath = m_dir.file("case.edb");
    makeBase(base, basePath);
    ASSERT_FALSE(HasFatalFailure());
    const Image original = loadImage(basePath, base.password);
    const Layout layout(original);
    ASSERT_EQ(base.withMemo, original.hasMemo);
    if (base.withMemo) {
        ASSERT_FALSE(layout.freeList.empty()) << "the base needs free blocks in the middle";
    }

    Mutator mutator(layout, original, 20240517u + static_cast<std::uint32_t>(base.cases));
    int opened = 0;
    for (int c = 0; c < base.cases; ++c) {
        Image image = original;
        std::string what = mutator.apply(c % mutator.kinds(), image);
        // Some cases stack further damage on the first.
        for (int extra = mutator.pick(3) == 0 ? 1 + static_cast<int>(mutator.pick(2)) : 0; extra > 0; --extra)
            what += "; " +
                    mutator.apply(static_cast<int>(mutator.pick(static_cast<std::size_t>(mutator.kinds()))),
                                  image);
        const CaseWatch watch(std::string(base.name) + " #" + std::to_string(c) + ": " + what);
        SCOPED_TRACE(g_case);
        saveImage(std::move(image), casePath, base.password);

        // The check reads the file before open can repair it. Whatever open refuses, the check
        // calls an error, so a file the check passes always opens.
        const auto findings = FileCheck(casePath, base.password).run();
        RecordStore store([](const FatalError& e) { ADD_FAILURE() << "fatal error: " << e.message(); });
        if (store.open(casePath, base.password)) {
            ++opened;
            exercise(store);
        } else {
            EXPECT_LT(store.lastError(), 0);
            EXPECT_TRUE(FileCheck::hasErrors(findings)) << "open failed with " << store.lastError();
        }
        if (HasFailure()) break; // the first failing case is enough to debug
    }
    // The mutations must leave a fair share of files that still open, or the operations go untested.
    EXPECT_GT(opened, base.cases / 5);
    std::printf("%s: %d of %d damaged files opened\n", base.name, opened, base.cases);
}

INSTANTIATE_TEST_SUITE_P(Bases, DamageTest,
                         ::testing::Values(Base{"plain", "", false, 700},
                                           Base{"ciphered", "key-1", false, 500},
                                           Base{"memo", "", true, 1400},
                                           Base{"memoCiphered", "key-2", true, 800}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- precise cases -------------------------------------------------------------------------------

// A file whose field table does not tile the record exactly is not a record file.
TEST(DamageFieldTable, FieldsThatDoNotTileTheRecordAreRejected)
{
    test::TempDir dir;
    const std::string path = dir.file("t.edb");
    // Three Int fields at 4, 8 and 12 of a 16-byte record.
    const auto descriptor = [](int field, std::size_t part) {
        return kOffDescriptors + static_cast<std::uint64_t>(field) * kDescriptorSize + part;
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::int32_t>> writes;
    };
    const Case cases[] = {
        {"second field on the first", {{descriptor(1, kOffFieldOffset), 4}}},
        {"second field half over the first", {{descriptor(1, kOffFieldOffset), 6}}},
        {"first field over the id", {{descriptor(0, kOffFieldOffset), 0}}},
        {"first field partly over the id", {{descriptor(0, kOffFieldOffset), 2}}},
        {"gap before the last field", {{kOffRecordSize, 17}, {descriptor(2, kOffFieldOffset), 13}}},
        {"gap at the end of the record", {{kOffRecordSize, 20}}},
        {"last field one byte past the record", {{descriptor(2, kOffFieldOffset), 13}}},
        {"last field far past the record", {{descriptor(2, kOffFieldOffset), INT32_MAX - 1}}},
        {"record too short for the fields", {{kOffRecordSize, 12}}},
        {"wider type in the last place",
         {{descriptor(2, kOffFieldType), static_cast<std::int32_t>(FieldType::Long)}}},
    };
    for (const char* password : {"", "key-3"}) {
        {
            RecordStore store;
            ASSERT_TRUE(store.create(path, {{"a", 3}, {"b", 3}, {"c", 3}}));
            ASSERT_TRUE(store.open(path));
            ASSERT_TRUE(store.addRecord({Value(1), Value(2), Value(3)}));
            if (*password) {
                ASSERT_TRUE(store.setPassword(password));
            }
        }
        const Image valid = loadImage(path, password);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (*password ? " (ciphered)" : ""));
            Image image = valid;
            for (const auto& [at, v] : c.writes)
                putInt(image.data, at, v);
            saveImage(std::move(image), path, password);
            RecordStore store;
            EXPECT_FALSE(store.open(path, password));
            EXPECT_EQ(store.lastError(), err::NotRecordFile);
        }
        saveImage(valid, path, password);
        RecordStore store;
        EXPECT_TRUE(store.open(path, password)) << "the untouched file opens";
    }
}

// A memo or bytes value whose chain is broken reads as the empty value with an error, at once,
// without disturbing the other fields of the record.
TEST(DamageMemoChain, BrokenChainReadsAsEmptyWithError)
{
    test::TempDir dir;
    const std::string path = dir.file("m.edb");
    struct Case
    {
        const char* what;
        std::size_t block; // index in the value's chain of three blocks
        std::size_t slot;  // offset inside the block
        int value;         // a link or used count; -100 - k: the chain's block k
    };
    const Case cases[] = {
        {"last block links to the first", 2, kOffBlockNext, -100},
        {"first block links to itself", 0, kOffBlockNext, -100},
        {"last block links to the middle", 2, kOffBlockNext, -101},
        {"link past the last block", 1, kOffBlockNext, 1000},
        {"negative link", 1, kOffBlockNext, -3},
        {"used count above a block", 1, kOffBlockUsed, 501},
        {"negative used count", 1, kOffBlockUsed, -1},
    };
    for (const char* password : {"", "key-4"}) {
        {
            RecordStore store;
            ASSERT_TRUE(store.create(path, {{"memo", 12}, {"blob", 11}, {"n", 3}}));
            ASSERT_TRUE(store.open(path));
            ASSERT_TRUE(store.addRecord(
                {Value(std::string(1200, 'm')), Value(ByteString{std::string(1200, 'b')}), Value(42)}));
            if (*password) {
                ASSERT_TRUE(store.setPassword(password));
            }
        }
        const Image valid = loadImage(path, password);
        const Layout layout(valid);
        for (const std::size_t field : layout.memoFields) {
            const std::vector<std::int32_t> chain =
                layout.chain(valid.memo, getInt(valid.data, layout.fieldAt(0, field)));
            ASSERT_EQ(chain.size(), 3u);
            const Value empty = Value::emptyOf(layout.fields[field].type);
            for (const Case& c : cases) {
                const CaseWatch watch(std::string(c.what) + " in " + layout.fields[field].name +
                                      (*password ? " (ciphered)" : ""));
                SCOPED_TRACE(g_case);
                Image image = valid;
                const std::int32_t v =
                    c.value <= -100 ? chain[static_cast<std::size_t>(-100 - c.value)] : c.value;
                putInt(image.memo, Layout::blockAt(chain[c.block]) + c.slot, v);
                saveImage(std::move(image), path, password);

                RecordStore store;
                ASSERT_TRUE(store.open(path, password));
                ASSERT_TRUE(store.goTo(1));
                const auto start = std::chrono::steady_clock::now();
                EXPECT_TRUE(store.readField(static_cast<int>(field) + 1) == empty);
                EXPECT_EQ(store.lastError(), err::MemoDamaged);
                EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
                EXPECT_TRUE(store.readField("n") == Value(42));
                EXPECT_EQ(store.lastError(), 0);
                EXPECT_TRUE(store.scan([&](const RecordView& record) {
                    EXPECT_TRUE(record.field(static_cast<int>(field) + 1) == empty);
                    EXPECT_EQ(store.lastError(), err::MemoDamaged);
                    return true;
                }));
            }
        }
    }
}

// Taking blocks for a new value from a free list that loops must not hand the same block out
// twice: the value written must read back whole, and the other values must stay as they were.
TEST(DamageMemoChain, LoopingFreeListNeverHandsOutABlockTwice)
{
    test::TempDir dir;
    const std::string path = dir.file("f.edb");
    {
        RecordStore store;
        ASSERT_TRUE(store.create(path, {{"memo", 12}, {"n", 3}}));
        ASSERT_TRUE(store.open(path));
        ASSERT_TRUE(store.addRecord({Value(std::string(1500, 'a')), Value(1)}));
        ASSERT_TRUE(store.addRecord({Value(std::string(600, 'b')), Value(2)}));
        ASSERT_TRUE(store.goTo(1));
        ASSERT_TRUE(store.modifyRecord({Value(std::string())})); // three free blocks before the second value
    }
    const Image valid = loadImage(path, "");
    const Layout layout(valid);
    ASSERT_EQ(layout.freeList.size(), 3u);
    struct Case
    {
        const char* what;
        std::size_t from, to; // positions in the free list: the block at from links to the one at to
    };
    const Case cases[] = {
        {"first free block links to itself", 0, 0},
        {"second free block links back to the first", 1, 0},
        {"last free block links back to the first", 2, 0},
    };
    const std::string value(1400, 'c'); // three blocks
    for (const Case& c : cases) {
        const CaseWatch watch(c.what);
        SCOPED_TRACE(g_case);
        Image image = valid;
        putInt(image.memo, Layout::blockAt(layout.freeList[c.from]) + kOffBlockNext, layout.freeList[c.to]);
        saveImage(std::move(image), path, "");

        RecordStore store;
        ASSERT_TRUE(store.open(path));
        if (!store.addRecord({Value(value), Value(3)})) {
            EXPECT_LT(store.lastError(), 0);
            continue;
        }
        ASSERT_TRUE(store.goTo(3));
        EXPECT_EQ(store.readField("memo").text().size(), value.size());
        EXPECT_TRUE(store.readField("memo") == Value(value));
        EXPECT_EQ(store.lastError(), 0);
        ASSERT_TRUE(store.goTo(2));
        EXPECT_TRUE(store.readField("memo") == Value(std::string(600, 'b')));
    }
}

} // namespace
} // namespace lumo::store
