#include "store/FileFormat.h"

#include <algorithm>

namespace lumo::store::format {

void encodeHeader(const Header& h, std::uint8_t* out)
{
    std::memset(out, 0, kOffDescriptors);
    std::memcpy(out, h.magic.data(), 4);
    put(out + kOffVersion, h.version);
    put(out + kOffCreated, h.created);
    put(out + kOffCount, h.count);
    put(out + kOffNextId, h.nextId);
    put(out + kOffRecordSize, h.recordSize);
    std::memcpy(out + kOffVerifier, h.verifier.data(), kVerifierArea);
    put(out + kOffFieldCount, h.fieldCount);
}

Header decodeHeader(const std::uint8_t* in)
{
    Header h;
    std::memcpy(h.magic.data(), in, 4);
    h.version = get<std::int32_t>(in + kOffVersion);
    h.created = get<double>(in + kOffCreated);
    h.count = get<std::int32_t>(in + kOffCount);
    h.nextId = get<std::int32_t>(in + kOffNextId);
    h.recordSize = get<std::int32_t>(in + kOffRecordSize);
    std::memcpy(h.verifier.data(), in + kOffVerifier, kVerifierArea);
    h.fieldCount = get<std::int32_t>(in + kOffFieldCount);
    return h;
}

void encodeDescriptor(const FieldInfo& f, std::uint8_t* out)
{
    std::memset(out, 0, kDescriptorSize);
    std::memcpy(out, f.name.data(), std::min(f.name.size(), kMaxNameBytes));
    put(out + kOffFieldType, static_cast<std::int32_t>(f.type));
    put(out + kOffFieldOffset, f.offset);
    put(out + kOffFieldWidth, f.type == FieldType::Text ? f.width : 0);
}

DescriptorFault decodeDescriptor(const std::uint8_t* in, FieldInfo& out)
{
    using Kind = DescriptorFault::Kind;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(in, 0, kNameArea));
    if (!end) return {Kind::NameNotTerminated};
    if (end == in) return {Kind::NameEmpty};
    const std::int32_t type = get<std::int32_t>(in + kOffFieldType);
    const std::int32_t offset = get<std::int32_t>(in + kOffFieldOffset);
    const std::int32_t width = get<std::int32_t>(in + kOffFieldWidth);
    if (!isValidFieldType(type)) return {Kind::TypeOutOfRange, type};
    if (offset < 0) return {Kind::NegativeOffset, offset};
    out.name.assign(reinterpret_cast<const char*>(in), static_cast<std::size_t>(end - in));
    out.type = static_cast<FieldType>(type);
    out.offset = offset;
    if (out.type == FieldType::Text) {
        if (width < 1 || width > kMaxTextWidth) return {Kind::TextWidthOutOfRange, width};
        out.width = width;
    } else {
        out.width = 0;
    }
    out.size = storedSize(out.type, out.width);
    return {};
}

std::vector<FieldInfo> layoutFields(const std::vector<FieldDef>& defs, std::int32_t& recordSize)
{
    std::vector<FieldInfo> fields;
    std::int32_t offset = kRecordIdSize;
    for (const FieldDef& d : defs) {
        FieldInfo f;
        f.name = d.name;
        f.type = static_cast<FieldType>(d.type);
        f.width = f.type == FieldType::Text ? d.width : 0;
        f.size = storedSize(f.type, f.width);
        f.offset = offset;
        offset += f.size;
        fields.push_back(std::move(f));
    }
    recordSize = offset;
    return fields;
}

void encodeMemoHeader(const MemoHeader& h, std::uint8_t* out)
{
    std::memset(out, 0, kBlockSize);
    std::memcpy(out, kMagicMemo, 4);
    put(out + kOffMemoVersion, h.version);
    put(out + kOffMemoCreated, h.created);
    put(out + kOffBlockCount, h.blockCount);
    put(out + kOffFreeCount, h.freeCount);
    put(out + kOffFirstFree, h.firstFree);
}

bool decodeMemoHeader(const std::uint8_t* in, MemoHeader& out)
{
    if (std::memcmp(in, kMagicMemo, 4) != 0) return false;
    out.version = get<std::int32_t>(in + kOffMemoVersion);
    out.created = get<double>(in + kOffMemoCreated);
    out.blockCount = get<std::int32_t>(in + kOffBlockCount);
    out.freeCount = get<std::int32_t>(in + kOffFreeCount);
    out.firstFree = get<std::int32_t>(in + kOffFirstFree);
    return out.blockCount >= 1 && out.freeCount >= 0 && out.freeCount < out.blockCount &&
           out.firstFree >= 0 && out.firstFree < out.blockCount;
}

} // namespace lumo::store::format
