#pragma once

#include "store/FieldType.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace lumo::store {

// A date and time as a day count: day 0 is 30 December 1899, the fraction is the time of day.
struct DateTime
{
    double days = 0;
    bool operator==(const DateTime&) const = default;
};

// The address of a routine, as a SubPointer field keeps it.
struct SubPointer
{
    std::int32_t address = 0;
    bool operator==(const SubPointer&) const = default;
};

// A byte string of any length (Bytes fields); distinct from Text, which is GBK text.
struct ByteString
{
    std::string bytes;
    bool operator==(const ByteString&) const = default;
};

// A value read from or written to a field. A default-made Value is "not given": addRecord and
// modifyRecord leave such a field empty or unchanged.
class Value
{
public:
    using Storage = std::variant<std::monostate, std::uint8_t, std::int16_t, std::int32_t, std::int64_t,
                                 float, double, bool, DateTime, SubPointer, std::string, ByteString>;

    Value() = default;
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T v) : m_v(fromIntegral(v)) {}
    Value(float v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(bool v) : m_v(v) {}
    Value(DateTime v) : m_v(v) {}
    Value(SubPointer v) : m_v(v) {}
    Value(std::string text) : m_v(std::move(text)) {}
    Value(std::string_view text) : m_v(std::string(text)) {}
    Value(const char* text) : m_v(std::string(text)) {}
    Value(ByteString bytes) : m_v(std::move(bytes)) {}

    bool isGiven() const { return !std::holds_alternative<std::monostate>(m_v); }
    bool isNumber() const { return m_v.index() >= 1 && m_v.index() <= 6; }
    // The value as a double for numbers and date-times; 0 otherwise.
    double toDouble() const;
    // The text, or an empty text when the value is not a text.
    const std::string& text() const;
    const Storage& storage() const { return m_v; }

    template <class T> bool holds() const { return std::holds_alternative<T>(m_v); }
    template <class T> const T* getIf() const { return std::get_if<T>(&m_v); }

    // Whether the value may be written to a field of this type (numbers fit every numeric field).
    bool fits(FieldType type) const;

    // The empty value of a field type: 0, false, empty text, empty byte string.
    static Value emptyOf(FieldType type);

    bool operator==(const Value&) const = default;

private:
    template <std::integral T> static Storage fromIntegral(T v)
    {
        if constexpr (std::same_as<T, std::uint8_t>)
            return Storage(std::in_place_type<std::uint8_t>, v);
        else if constexpr (std::same_as<T, std::int16_t>)
            return Storage(std::in_place_type<std::int16_t>, v);
        else if constexpr (std::is_signed_v<T> && sizeof(T) <= 4)
            return Storage(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(v));
        else if constexpr (std::is_unsigned_v<T> && sizeof(T) < 4)
            return Storage(std::in_place_type<std::int32_t>, static_cast<std::int32_t>(v));
        else
            return Storage(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(v));
    }

    Storage m_v;
};

} // namespace lumo::store
