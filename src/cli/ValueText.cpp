#include "cli/ValueText.h"

#include "text/GbkCodec.h"

#include <charconv>
#include <system_error>

namespace lumo::cli {
namespace {

template <class T> std::string shortest(T v)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

} // namespace

std::string doubleText(double v)
{
    return shortest(v);
}

std::string floatText(float v)
{
    return shortest(v);
}

std::string hexText(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

std::string typeName(store::FieldType type)
{
    using store::FieldType;
    switch (type) {
    case FieldType::Byte: return "Byte";
    case FieldType::Short: return "Short";
    case FieldType::Int: return "Int";
    case FieldType::Long: return "Long";
    case FieldType::Float: return "Float";
    case FieldType::Double: return "Double";
    case FieldType::Bool: return "Bool";
    case FieldType::DateTime: return "DateTime";
    case FieldType::SubPointer: return "SubPointer";
    case FieldType::Text: return "Text";
    case FieldType::Bytes: return "Bytes";
    case FieldType::Memo: return "Memo";
    }
    return "type " + std::to_string(static_cast<int>(type));
}

std::string storeText(std::string_view utf8)
{
    if (auto gbk = text::utf8ToGbk(utf8)) return std::move(*gbk);
    return std::string(utf8);
}

} // namespace lumo::cli
