#include "ledger/Cells.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace lumo::ledger {

namespace {

// A block starts with the end of each text, counted from the first text byte: as 16-bit numbers
// when every text together is shorter than kWide bytes, else after the mark kWide as 32-bit ones.
constexpr std::uint16_t kWide = 0xFFFF;
constexpr std::size_t kNarrowHead = kColumnCount * sizeof(std::uint16_t);
constexpr std::size_t kWideHead = sizeof(std::uint32_t) + kColumnCount * sizeof(std::uint32_t);

} // namespace

void Cells::assign(const Texts& texts)
{
    std::size_t total = 0;
    for (const std::string_view text : texts)
        total += text.size();
    if (total == 0) {
        m_block.reset();
        return;
    }
    const bool wide = total >= kWide;
    const std::size_t head = wide ? kWideHead : kNarrowHead;
    auto block = std::make_unique_for_overwrite<char[]>(head + total);
    char* at = block.get();
    if (wide) {
        const std::uint32_t mark = kWide;
        std::memcpy(at, &mark, sizeof mark);
        at += sizeof mark;
    }
    char* bytes = block.get() + head;
    std::size_t end = 0;
    for (const std::string_view text : texts) {
        if (!text.empty()) std::memcpy(bytes + end, text.data(), text.size());
        end += text.size();
        if (wide) {
            const auto value = static_cast<std::uint32_t>(end);
            std::memcpy(at, &value, sizeof value);
            at += sizeof value;
        } else {
            const auto value = static_cast<std::uint16_t>(end);
            std::memcpy(at, &value, sizeof value);
            at += sizeof value;
        }
    }
    m_block = std::move(block);
}

std::string_view Cells::operator[](std::size_t column) const
{
    if (!m_block || column >= size()) return {};
    const char* block = m_block.get();
    std::uint16_t first = 0;
    std::memcpy(&first, block, sizeof first);
    std::size_t begin = 0, end = 0;
    if (first == kWide) {
        std::uint32_t ends[2] = {0, 0};
        const char* at = block + sizeof(std::uint32_t) + column * sizeof(std::uint32_t);
        if (column > 0) std::memcpy(&ends[0], at - sizeof(std::uint32_t), sizeof(std::uint32_t));
        std::memcpy(&ends[1], at, sizeof(std::uint32_t));
        begin = ends[0];
        end = ends[1];
        return {block + kWideHead + begin, end - begin};
    }
    std::uint16_t ends[2] = {0, 0};
    const char* at = block + column * sizeof(std::uint16_t);
    if (column > 0) std::memcpy(&ends[0], at - sizeof(std::uint16_t), sizeof(std::uint16_t));
    std::memcpy(&ends[1], at, sizeof(std::uint16_t));
    begin = ends[0];
    end = ends[1];
    return {block + kNarrowHead + begin, end - begin};
}

void Cells::set(std::size_t column, std::string_view text)
{
    if (column >= size()) return;
    // Copied out first: the new text may lie in this very block, which is made again.
    std::array<std::string, kColumnCount> kept;
    for (std::size_t i = 0; i < size(); ++i)
        kept[i] = i == column ? std::string(text) : std::string((*this)[i]);
    Texts all;
    for (std::size_t i = 0; i < size(); ++i)
        all[i] = kept[i];
    assign(all);
}

Cells::Texts Cells::texts() const
{
    Texts all;
    for (std::size_t i = 0; i < size(); ++i)
        all[i] = (*this)[i];
    return all;
}

} // namespace lumo::ledger
