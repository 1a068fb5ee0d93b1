/*
 * Streams a JSON document as its calls arrive, keeping only a stack of open containers. Every
 * value first passes through beforeValue, which takes its comma and indented line from the
 * innermost Level, or writes nothing right after a key so the value follows the ": ". open pushes
 * a Level after its bracket and close pops it before writing its own, so a closing bracket is
 * indented like its opener.
 */
#include "cli/JsonWriter.h"

#include "cli/ValueText.h"
#include "text/Utf8.h"

#include <cmath>

namespace lumo::cli {

std::string JsonWriter::quote(std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[pos]);
        // A length of 0 marks a byte that starts no valid sequence; that byte alone is replaced
        // and skipped, so the next byte is tried afresh.
        const std::size_t n = text::validUtf8Length(utf8, pos);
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
    // An empty container gets no new line, so it prints as {} or [].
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
    // Going through text gives these quotes and their comma like any other string.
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
