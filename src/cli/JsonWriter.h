#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::cli {

// Writes one JSON document to a stream as it is built, indented by two spaces per level. The
// writer places the commas and colons; the caller opens and closes containers in order and gives a
// key before every value inside an object.
class JsonWriter
{
public:
    explicit JsonWriter(std::ostream& out) : m_out(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void text(std::string_view utf8);
    void integer(std::int64_t v);
    // Finite numbers in their shortest round-trip form; NaN and the infinities, which JSON cannot
    // hold as numbers, as the strings "NaN", "Infinity" and "-Infinity".
    void real(double v);
    void boolean(bool v);
    void null();

    // A key and its value, inside an object.
    void textMember(std::string_view name, std::string_view utf8)
    {
        key(name);
        text(utf8);
    }
    void integerMember(std::string_view name, std::int64_t v)
    {
        key(name);
        integer(v);
    }
    void realMember(std::string_view name, double v)
    {
        key(name);
        real(v);
    }
    void booleanMember(std::string_view name, bool v)
    {
        key(name);
        boolean(v);
    }

    // A JSON string literal: quotes, backslashes and control characters escaped, and every byte
    // that is not part of valid UTF-8 replaced by U+FFFD, so the output is always valid JSON.
    static std::string quote(std::string_view utf8);

private:
    struct Level
    {
        bool object;
        bool empty;
    };

    void beforeValue();
    void open(char bracket, bool object);
    void close(char bracket);
    void newLine();

    std::ostream& m_out;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

} // namespace lumo::cli
