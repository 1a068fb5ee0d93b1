#include "store/Value.h"

namespace lumo::store {

double Value::toDouble() const
{
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
                return static_cast<double>(v);
            else if constexpr (std::is_same_v<T, DateTime>)
                return v.days;
            else
                return 0.0;
        },
        m_v);
}

const std::string& Value::text() const
{
    static const std::string empty;
    const auto* s = std::get_if<std::string>(&m_v);
    return s ? *s : empty;
}

bool Value::fits(FieldType type) const
{
    if (isNumericField(type)) return isNumber();
    switch (type) {
    case FieldType::Bool: return holds<bool>();
    case FieldType::DateTime: return holds<DateTime>();
    case FieldType::SubPointer: return holds<SubPointer>();
    case FieldType::Text:
    case FieldType::Memo: return holds<std::string>();
    case FieldType::Bytes: return holds<ByteString>();
    default: return false;
    }
}

Value Value::emptyOf(FieldType type)
{
    switch (type) {
    case FieldType::Byte: return Value(std::uint8_t{0});
    case FieldType::Short: return Value(std::int16_t{0});
    case FieldType::Int: return Value(std::int32_t{0});
    case FieldType::Long: return Value(std::int64_t{0});
    case FieldType::Float: return Value(0.0f);
    case FieldType::Double: return Value(0.0);
    case FieldType::Bool: return Value(false);
    case FieldType::DateTime: return Value(DateTime{});
    case FieldType::SubPointer: return Value(SubPointer{});
    case FieldType::Text:
    case FieldType::Memo: return Value(std::string());
    case FieldType::Bytes: return Value(ByteString{});
    }
    return {};
}

} // namespace lumo::store
