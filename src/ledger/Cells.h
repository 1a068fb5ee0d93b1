#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

namespace lumo::ledger {

// The entry list's columns, in the order shown.
enum class Column
{
    Date,
    Person,
    Type,
    Amount,
    Category,
    Counterparty,
    Note,
};
inline constexpr int kColumnCount = 7;

inline constexpr std::size_t columnIndex(Column column)
{
    return static_cast<std::size_t>(column);
}

// The seven cell texts of a row (GBK), kept together in one block of memory: the ends of the texts
// and then their bytes. A row of a list of a million rows so costs one allocation of about the size
// of its texts, and moving a row moves a pointer. Every text empty takes no block at all.
class Cells
{
public:
    using Texts = std::array<std::string_view, kColumnCount>;

    Cells() = default;
    Cells(const Texts& texts) { assign(texts); }
    Cells(const Cells& other) { assign(other.texts()); }
    Cells(Cells&&) noexcept = default;
    Cells& operator=(const Cells& other)
    {
        if (this != &other) assign(other.texts());
        return *this;
    }
    Cells& operator=(Cells&&) noexcept = default;
    Cells& operator=(const Texts& texts)
    {
        assign(texts);
        return *this;
    }

    std::string_view operator[](std::size_t column) const;
    std::string_view operator[](Column column) const { return (*this)[columnIndex(column)]; }
    // Replaces one text; the block is made again.
    void set(std::size_t column, std::string_view text);
    void set(Column column, std::string_view text) { set(columnIndex(column), text); }

    static constexpr std::size_t size() { return kColumnCount; }
    Texts texts() const;

    bool operator==(const Cells& other) const { return texts() == other.texts(); }

private:
    void assign(const Texts& texts);

    std::unique_ptr<char[]> m_block; // null: every text empty
};

} // namespace lumo::ledger
