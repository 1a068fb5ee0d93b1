#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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

// The entry list's column titles as the list shows them (UTF-8); the amount's has a trailing blank.
inline constexpr std::array<std::string_view, kColumnCount> kColumnTitles = {
    "发生日期", "姓名", "类别", "金额 ", "事项分类", "收支对象", "备注"};

// The seven cell texts of a row (GBK). They are kept in one block of their own, so that a row moves
// as cheaply as a pointer: a list of 100,000 rows makes room for a new row at the top by moving
// the rows, not their texts. Copies copy the texts.
class Cells
{
public:
    using Texts = std::array<std::string, kColumnCount>;

    Cells() : m_texts(std::make_unique<Texts>()) {}
    Cells(Texts texts) : m_texts(std::make_unique<Texts>(std::move(texts))) {}
    Cells(const Cells& other) : m_texts(std::make_unique<Texts>(*other.m_texts)) {}
    Cells(Cells&&) noexcept = default;
    Cells& operator=(const Cells& other)
    {
        if (this != &other) m_texts = std::make_unique<Texts>(*other.m_texts);
        return *this;
    }
    Cells& operator=(Cells&&) noexcept = default;
    Cells& operator=(Texts texts)
    {
        m_texts = std::make_unique<Texts>(std::move(texts));
        return *this;
    }

    std::string& operator[](std::size_t column) { return (*m_texts)[column]; }
    const std::string& operator[](std::size_t column) const { return (*m_texts)[column]; }
    std::string& operator[](Column column) { return (*m_texts)[columnIndex(column)]; }
    const std::string& operator[](Column column) const { return (*m_texts)[columnIndex(column)]; }
    static constexpr std::size_t size() { return kColumnCount; }
    auto begin() const { return m_texts->begin(); }
    auto end() const { return m_texts->end(); }

    bool operator==(const Cells& other) const { return *m_texts == *other.m_texts; }

private:
    std::unique_ptr<Texts> m_texts; // null only when moved from
};

// One row of the entry list: the seven cell texts exactly as shown (GBK), the entry's stored date
// and amount as numbers, the check box, the row data, which is the record number the entry had in
// the entry file when the row was added, and the entry's record id (not shown), which names it
// however another process moves the records.
//
// The person, type, category, counterparty and note cells are the stored texts as they are; the
// date cell is the stored date as year-month-day and the amount cell the stored amount grouped
// with two or more decimals. Totals and forms are made from the numbers, never from the texts.
struct EntryRow
{
    Cells cells;
    double date = 0;   // the stored day count
    double amount = 0; // the stored amount
    bool checked = false;
    std::int32_t rowData = 0;
    std::int32_t recordId = 0; // 0: not known

    const std::string& cell(Column column) const { return cells[column]; }

    bool operator==(const EntryRow&) const = default;
};

} // namespace lumo::ledger
