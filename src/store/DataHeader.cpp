#include "store/DataHeader.h"

#include "store/ErrorCode.h"
#include "store/OleDate.h"
#include "store/cipher/PageCipher.h"
#include "text/GbkText.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace lumo::store::format {

HeadFault decodeHead(std::uint8_t* head, std::size_t got, std::string_view password, Header& out)
{
    const bool ciphered = got >= 4 && std::memcmp(head, kMagicCiphered, 4) == 0;
    if (got < 4 || (!ciphered && std::memcmp(head, kMagicPlain, 4) != 0)) return HeadFault::NotRecordFile;
    if (got < kOffDescriptors) return HeadFault::TooShort;
    if (ciphered && password.empty()) return HeadFault::PasswordMissing;
    if (!ciphered && !password.empty()) return HeadFault::PasswordUnexpected;
    if (ciphered) {
        if (password.size() > kMaxPasswordBytes) return HeadFault::WrongPassword;
        PageCipher(password).apply(0, head, kOffDescriptors);
        // The stored verifier is compared without regard to the case of its letters.
        const std::string expected = passwordVerifier(password);
        const std::string_view stored(reinterpret_cast<const char*>(head + kOffVerifier), expected.size());
        if (!text::equalsIgnoreAsciiCase(stored, expected)) return HeadFault::WrongPassword;
    }
    out = decodeHeader(head);
    return HeadFault::None;
}

int headRefusal(HeadFault fault)
{
    switch (fault) {
    case HeadFault::None: return 0;
    case HeadFault::NotRecordFile:
    case HeadFault::TooShort: return err::NotRecordFile;
    case HeadFault::PasswordMissing:
    case HeadFault::PasswordUnexpected:
    case HeadFault::WrongPassword: return err::WrongPassword;
    }
    return err::NotRecordFile;
}

bool HeaderFlaws::none() const
{
    return !newerVersion && !olderVersion && !createdNotADate && !recordSizeNotPositive && !countNegative &&
           !nextIdNotPositive;
}

int HeaderFlaws::refusal() const
{
    if (recordSizeNotPositive || countNegative || nextIdNotPositive) return err::NotRecordFile;
    if (newerVersion) return err::VersionTooHigh;
    return 0;
}

HeaderFlaws headerFlaws(const Header& h)
{
    HeaderFlaws f;
    f.newerVersion = h.version > kVersion;
    f.olderVersion = h.version < kVersion;
    f.createdNotADate = !std::isfinite(h.created) || h.created < ole::kMinDay || h.created > ole::kMaxDay;
    f.recordSizeNotPositive = h.recordSize <= 0;
    f.countNegative = h.count < 0;
    f.nextIdNotPositive = h.nextId <= 0;
    return f;
}

FieldCountFault fieldCountFault(const Header& h, std::uint64_t fileLength)
{
    if (h.fieldCount <= 0) return FieldCountFault::NotPositive;
    if (h.dataStart() > fileLength) return FieldCountFault::TablePastEnd;
    return FieldCountFault::None;
}

bool readFieldTable(const Header& h, const ReadDeciphered& read, std::vector<FieldInfo>& fields,
                    const std::function<bool(std::size_t index, DescriptorFault fault)>& visit)
{
    const auto count = static_cast<std::size_t>(std::max(h.fieldCount, 0));
    fields.assign(count, FieldInfo{});
    std::vector<std::uint8_t> slice(kDescriptorSize * std::min(count, kDescriptorSlice));
    for (std::size_t first = 0; first < count; first += kDescriptorSlice) {
        const std::size_t n = std::min(kDescriptorSlice, count - first);
        if (!read(kOffDescriptors + first * kDescriptorSize, slice.data(), n * kDescriptorSize)) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!visit(first + i, decodeDescriptor(slice.data() + i * kDescriptorSize, fields[first + i])))
                return false;
    }
    return true;
}

bool checkLayout(const std::vector<FieldInfo>& fields, std::int32_t recordSize,
                 std::vector<std::uint32_t> order, const std::function<bool(const LayoutFault&)>& visit)
{
    using Kind = LayoutFault::Kind;
    bool tiles = true;
    const auto found = [&](const LayoutFault& fault) {
        tiles = false;
        return visit(fault);
    };
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldInfo& f = fields[i];
        if (f.offset < kRecordIdSize) {
            if (!found({.kind = Kind::OverId, .field = i})) return false;
        } else if (std::int64_t{f.offset} + f.size > recordSize) {
            if (!found({.kind = Kind::PastEnd, .field = i})) return false;
        }
    }

    if (order.empty()) {
        order.resize(fields.size());
        std::iota(order.begin(), order.end(), 0u);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return fields[a].offset < fields[b].offset; });
    // The bytes from the id up to `covered` belong to fields seen so far; `last` reaches furthest.
    std::int64_t covered = kRecordIdSize;
    std::optional<std::size_t> last;
    for (const std::uint32_t i : order) {
        const std::int64_t start = fields[i].offset;
        const std::int64_t end = start + fields[i].size;
        if (start < covered && last) {
            if (!found({.kind = Kind::Overlap,
                        .field = i,
                        .other = *last,
                        .first = std::max<std::int64_t>(start, kRecordIdSize),
                        .last = std::min(end, covered) - 1}))
                return false;
        } else if (start > covered) {
            if (!found({.kind = Kind::Gap, .first = covered, .last = start - 1})) return false;
        }
        if (end > covered) {
            covered = end;
            last = i;
        }
    }
    if (covered < recordSize)
        if (!found({.kind = Kind::Gap, .first = covered, .last = std::int64_t{recordSize} - 1})) return false;
    return tiles;
}

bool fieldsFitRecord(const std::vector<FieldInfo>& fields, std::int32_t recordSize)
{
    return checkLayout(fields, recordSize, {}, [](const LayoutFault&) { return false; });
}

} // namespace lumo::store::format
