#pragma once

#include <cstdint>

namespace lumo::store {

// The type codes of record fields, as stored in the field descriptors.
enum class FieldType : std::int32_t
{
    Byte = 1,
    Short = 2,
    Int = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    Bool = 7,
    DateTime = 8,
    SubPointer = 9,
    Text = 10,
    Bytes = 11,
    Memo = 12,
};

inline constexpr std::int32_t kMaxTextWidth = 1024;

constexpr bool isValidFieldType(std::int32_t code)
{
    return code >= 1 && code <= 12;
}

constexpr bool isNumericField(FieldType t)
{
    return t >= FieldType::Byte && t <= FieldType::Double;
}

constexpr bool isMemoField(FieldType t)
{
    return t == FieldType::Bytes || t == FieldType::Memo;
}

// Bytes a field takes inside a record; for Text it is the width.
constexpr std::int32_t storedSize(FieldType t, std::int32_t width)
{
    switch (t) {
    case FieldType::Byte:
    case FieldType::Bool: return 1;
    case FieldType::Short: return 2;
    case FieldType::Int:
    case FieldType::Float:
    case FieldType::SubPointer:
    case FieldType::Bytes:
    case FieldType::Memo: return 4;
    case FieldType::Long:
    case FieldType::Double:
    case FieldType::DateTime: return 8;
    case FieldType::Text: return width;
    }
    return 0;
}

} // namespace lumo::store
