/*
 * Copies the entry list and the three total texts into an XlsWriter and saves it, checking the row
 * limit before any cell is set.
 */
#include "output/SpreadsheetExport.h"

#include "text/GbkCodec.h"

#include <cstdint>
#include <utility>

namespace lumo::output {

SpreadsheetExport::SpreadsheetExport(const ledger::EntryList& list, std::array<std::string, 3> totals)
    : m_list(list), m_totals(std::move(totals))
{
}

void SpreadsheetExport::fill(XlsWriter& writer) const
{
    // The note, the list's last column, stays out.
    constexpr std::uint32_t columns = ledger::kColumnTitles.size() - 1;
    const auto rows = static_cast<std::uint32_t>(m_list.size());
    // An empty list gets no title row, so row 0 stays empty and the totals start at row 1.
    if (rows > 0)
        for (std::uint32_t k = 0; k < columns; ++k)
            writer.setCell(0, k, std::string(ledger::kColumnTitles[k]));
    for (std::uint32_t i = 0; i < rows; ++i) {
        const ledger::EntryRow& row = m_list.row(i);
        for (std::uint32_t k = 0; k < columns; ++k)
            writer.setCell(i + 1, k, text::gbkToUtf8(row.cells[k]));
    }
    // The totals follow the last data row: with 10 list rows (rows 1 to 10) they take rows 11, 12
    // and 13.
    for (std::uint32_t j = 0; j < kTotalCaptions.size(); ++j) {
        writer.setCell(rows + 1 + j, 0, std::string(kTotalCaptions[j]));
        writer.setCell(rows + 1 + j, 1, m_totals[j]);
    }
}

std::string SpreadsheetExport::tooManyRowsText()
{
    return "导出EXCEL文件失败: 记录太多, 一张工作表最多 " + std::to_string(XlsWriter::maxRows) + " 行";
}

SpreadsheetExport::Result SpreadsheetExport::save(const std::filesystem::path& path) const
{
    // kMostRows is 65536 − 1 − 3 = 65532, which leaves room for the title row and the total rows.
    if (m_list.size() > kMostRows) return {false, tooManyRowsText()};
    XlsWriter writer;
    fill(writer);
    if (!writer.save(path)) return {false, "导出EXCEL文件失败: " + writer.errorText()};
    return {true, std::string(kDoneText)};
}

} // namespace lumo::output
