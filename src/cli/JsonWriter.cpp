#include "cli/JsonWriter.h"

#include "cli/ValueText.h"

#include <cmath>

namespace lumo::cli {
namespace {

// The length of the valid UTF-8 sequence at pos, or 0 when the bytes there are not one (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate, a value above U+10FFFF).
std::size_t utf8Length(std::string_view s, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(pos);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (pos + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

std::string JsonWriter::quote(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[pos]);
        const std::size_t n = utf8Length(utf8, pos);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
            continue;
        }
        if (n > 1) {
            out.append(utf8, pos, n);
            pos += n;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++pos;
    }
    out += '"';
    return out;
}

void JsonWriter::newLine()
{
    m_out << '\n' << std::string(2 * m_levels.size(), ' ');
}

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty()) return;
    if (!m_levels.back().empty) m_out << ',';
    m_levels.back().empty = false;
    newLine();
}

void JsonWriter::open(char bracket, bool object)
{
    beforeValue();
    m_out << bracket;
    m_levels.push_back({object, true});
}

void JsonWriter::close(char bracket)
{
    const bool empty = m_levels.back().empty;
    m_levels.pop_back();
    if (!empty) newLine();
    m_out << bracket;
}

void JsonWriter::beginObject()
{
    open('{', true);
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    open('[', false);
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(std::string_view name)
{
    beforeValue();
    m_out << quote(name) << ": ";
    m_afterKey = true;
}

void JsonWriter::text(std::string_view utf8)
{
    beforeValue();
    m_out << quote(utf8);
}

void JsonWriter::integer(std::int64_t v)
{
    beforeValue();
    m_out << v;
}

void JsonWriter::real(double v)
{
    if (std::isnan(v)) return text("NaN");
    if (std::isinf(v)) return text(v > 0 ? "Infinity" : "-Infinity");
    beforeValue();
    m_out << doubleText(v);
}

void JsonWriter::boolean(bool v)
{
    beforeValue();
    m_out << (v ? "true" : "false");
}

void JsonWriter::null()
{
    beforeValue();
    m_out << "null";
}

} // namespace lumo::cli
