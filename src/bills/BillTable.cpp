#include "bills/BillTable.h"

#include "text/GbkCodec.h"

namespace lumo::bills {

std::string trimmedCell(std::string_view cell)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!cell.empty() && blank(cell.front()))
        cell.remove_prefix(1);
    while (!cell.empty() && blank(cell.back()))
        cell.remove_suffix(1);
    return std::string(cell);
}

std::string billText(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // Valid UTF-8 converts to GB18030; a GB18030 file with Chinese in it almost never is valid UTF-8.
    if (text::utf8ToGbk(bytes)) return std::string(bytes);
    return text::gbkToUtf8(bytes);
}

BillTable csvRows(std::string_view utf8)
{
    BillTable rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;   // inside a quoted field
    bool anything = false; // the line has a cell, even an empty one before a comma
    const auto endCell = [&] {
        row.push_back(trimmedCell(cell));
        cell.clear();
    };
    const auto endRow = [&] {
        if (anything || !cell.empty()) endCell();
        rows.push_back(std::move(row));
        row.clear();
        anything = false;
    };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (quoted) {
            if (c == '"' && i + 1 < utf8.size() && utf8[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
            anything = true;
        } else if (c == ',') {
            endCell();
            anything = true;
        } else if (c == '\n') {
            endRow();
        } else if (c == '\r') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
            endRow();
        } else {
            cell += c;
            anything = true;
        }
    }
    if (anything || !cell.empty()) endRow();
    return rows;
}

} // namespace lumo::bills
