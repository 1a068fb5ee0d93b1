#include "bills/XlsxTable.h"

#include "bills/BillFile.h"
#include "store/OleDate.h"

#include <pugixml.hpp>
#include <zip.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace lumo::bills {

namespace {

const char* const kNotXlsx = "不是有效的 .xlsx 文件";
const char* const kNoSheet = "工作簿中没有工作表";
const char* const kTooLarge = "工作表太大";

// Thrown inside the reader with the text the caller gets; never leaves this file.
struct XlsxError
{
    std::string text;
};

std::string damaged(std::string_view part)
{
    return "工作簿已损坏: " + std::string(part);
}

// The opened zip archive of a workbook.
class Archive
{
public:
    explicit Archive(std::string_view bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) {
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!m_zip) zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~Archive()
    {
        if (m_zip) zip_discard(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    bool has(const std::string& name) const { return zip_name_locate(m_zip, name.c_str(), 0) >= 0; }

    // The uncompressed bytes of a part; nothing when the archive has no such part. A part whose
    // size is over the limit is refused before it is read, and one that inflates to more (or
    // fewer) bytes than it declares is damaged.
    std::optional<std::string> read(const std::string& name) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name.c_str(), 0);
        if (index < 0) return std::nullopt;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            throw XlsxError{damaged(name)};
        if (stat.size > kMaxXlsxPartBytes) throw XlsxError{kTooLarge};
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
            zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0), &zip_fclose);
        if (!file) throw XlsxError{damaged(name)};
        std::string bytes(static_cast<std::size_t>(stat.size), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const zip_int64_t n = zip_fread(file.get(), bytes.data() + got, bytes.size() - got);
            if (n <= 0) throw XlsxError{damaged(name)};
            got += static_cast<std::size_t>(n);
        }
        char extra = 0;
        if (zip_fread(file.get(), &extra, 1) != 0) throw XlsxError{damaged(name)};
        return bytes;
    }

private:
    zip_t* m_zip = nullptr;
};

// The element's name without its namespace prefix.
std::string_view localName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view name)
{
    for (const pugi::xml_node& c : node.children())
        if (c.type() == pugi::node_element && localName(c) == name) return c;
    return {};
}

// Whether a part's XML is small enough to parse: the parsed tree takes several times the bytes of
// its elements and attributes, so their number is limited before parsing, well above any bill.
bool parsable(std::string_view xml)
{
    std::size_t elements = 0, attributes = 0;
    for (std::size_t i = 0; i + 1 < xml.size(); ++i) {
        if (xml[i] == '<' && xml[i + 1] != '/' && xml[i + 1] != '!' && xml[i + 1] != '?') ++elements;
        if (xml[i] == '=') ++attributes;
    }
    return elements <= kMaxXlsxElements && attributes <= kMaxXlsxElements;
}

// A part parsed as XML, in place in its own bytes.
struct XmlPart
{
    std::string bytes;
    pugi::xml_document document;

    pugi::xml_node root() const { return document.document_element(); }
};

// The part parsed; nothing when the archive has no such part.
std::unique_ptr<XmlPart> readXml(const Archive& archive, const std::string& name)
{
    std::optional<std::string> bytes = archive.read(name);
    if (!bytes) return nullptr;
    if (!parsable(*bytes)) throw XlsxError{kTooLarge};
    auto part = std::make_unique<XmlPart>();
    part->bytes = std::move(*bytes);
    if (!part->document.load_buffer_inplace(part->bytes.data(), part->bytes.size()))
        throw XlsxError{damaged(name)};
    return part;
}

// The part a relationship targets: relative to the folder of the part that names it, or from the
// archive's root when it starts with "/".
std::string resolvedTarget(std::string_view folder, std::string_view target)
{
    std::string joined =
        target.starts_with('/') ? std::string(target.substr(1)) : std::string(folder) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& segment : segments)
        path += (path.empty() ? "" : "/") + segment;
    return path;
}

// Where the workbook keeps its first sheet, its shared strings and its styles, and its date system.
struct WorkbookParts
{
    std::string sheet = "xl/worksheets/sheet1.xml";
    std::string sharedStrings = "xl/sharedStrings.xml";
    std::string styles = "xl/styles.xml";
    bool date1904 = false;
};

WorkbookParts workbookParts(const Archive& archive)
{
    WorkbookParts parts;
    const auto workbook = readXml(archive, "xl/workbook.xml");
    if (!workbook) return parts;
    const pugi::xml_node root = workbook->root();
    const std::string_view date1904 = child(root, "workbookPr").attribute("date1904").value();
    parts.date1904 = date1904 == "1" || date1904 == "true";
    std::string sheetId;
    for (const pugi::xml_attribute& a : child(child(root, "sheets"), "sheet").attributes())
        if (std::string_view(a.name()).ends_with(":id")) sheetId = a.value();
    const auto relations = readXml(archive, "xl/_rels/workbook.xml.rels");
    if (!relations) return parts;
    for (const pugi::xml_node& r : relations->root().children()) {
        if (localName(r) != "Relationship") continue;
        const std::string_view type = r.attribute("Type").value();
        const std::string target = resolvedTarget("xl/", r.attribute("Target").value());
        if (!sheetId.empty() && sheetId == r.attribute("Id").value() && archive.has(target))
            parts.sheet = target;
        else if (type.ends_with("/sharedStrings"))
            parts.sharedStrings = target;
        else if (type.ends_with("/styles"))
            parts.styles = target;
    }
    return parts;
}

// The text of a shared or inline string: its own <t>, or the <t> of each of its rich text runs
// (phonetic hints are left out).
std::string stringItemText(const pugi::xml_node& item)
{
    std::string text;
    for (const pugi::xml_node& part : item.children()) {
        if (localName(part) == "t") text += part.text().get();
        if (localName(part) == "r") text += child(part, "t").text().get();
    }
    return text;
}

std::vector<std::string> sharedStrings(const Archive& archive, const std::string& part)
{
    std::vector<std::string> strings;
    const auto document = readXml(archive, part);
    if (!document) return strings;
    for (const pugi::xml_node& item : document->root().children())
        if (localName(item) == "si") strings.push_back(stringItemText(item));
    return strings;
}

// Whether a number format code shows a date or a time: a y, m, d, h or s outside quoted texts,
// brackets (colours, currencies, conditions) and escaped characters.
bool isDateCode(std::string_view code)
{
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i; // the next character is shown as it is, or is padding
        } else if (std::string_view("yYmMdDhHsS").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool isDateFormat(int id, const std::map<int, std::string>& codes)
{
    if (const auto code = codes.find(id); code != codes.end()) return isDateCode(code->second);
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

// For each cell style (the cell's s attribute), whether it shows numbers as dates or times.
std::vector<bool> dateStyles(const Archive& archive, const std::string& part)
{
    std::vector<bool> styles;
    const auto document = readXml(archive, part);
    if (!document) return styles;
    const pugi::xml_node root = document->root();
    std::map<int, std::string> codes;
    for (const pugi::xml_node& format : child(root, "numFmts").children())
        if (localName(format) == "numFmt")
            codes[format.attribute("numFmtId").as_int(-1)] = format.attribute("formatCode").value();
    for (const pugi::xml_node& xf : child(root, "cellXfs").children())
        if (localName(xf) == "xf") styles.push_back(isDateFormat(xf.attribute("numFmtId").as_int(0), codes));
    return styles;
}

// A number as the shortest text that reads back to it, in plain digits unless it is very large
// or very small.
std::string numberText(double value)
{
    if (value == 0) return "0";
    const double size = std::fabs(value);
    const auto format = size >= 1e-6 && size < 1e21 ? std::chars_format::fixed : std::chars_format::general;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return std::string(buffer, result.ptr);
}

// A date serial number as "YYYY-MM-DD HH:MM:SS". In the 1900 date system day 1 is 1 January 1900
// and the (non-existent) 29 February 1900 is day 60; in the 1904 system day 0 is 1 January 1904.
std::string dateText(double serial, bool date1904)
{
    const double days = date1904 ? serial + 1462 : serial < 61 ? serial + 1 : serial;
    if (!(serial >= 0) || days > store::ole::kMaxDay) return numberText(serial);
    return store::ole::isoText(days);
}

// A decimal number of at most 7 digits in [1, limit]; nothing for anything else.
std::optional<std::size_t> positionNumber(std::string_view text, std::size_t limit)
{
    if (text.empty() || text.size() > 7) return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (value == 0 || value > limit) return std::nullopt;
    return value;
}

struct CellPosition
{
    std::size_t column = 0; // 1-based
    std::size_t row = 0;    // 1-based
};

// "C5" as column 3 of row 5.
std::optional<CellPosition> cellPosition(std::string_view ref)
{
    std::size_t letters = 0, column = 0;
    while (letters < ref.size() && letters < 4 && std::isalpha(static_cast<unsigned char>(ref[letters]))) {
        column = column * 26 + static_cast<std::size_t>(std::toupper(ref[letters]) - 'A' + 1);
        ++letters;
    }
    const std::optional<std::size_t> row = positionNumber(ref.substr(letters), kMaxXlsxRows);
    if (letters == 0 || column > kMaxXlsxColumns || !row) return std::nullopt;
    return CellPosition{column, *row};
}

// The rows of a worksheet with every cell that has a text at its place.
class SheetReader
{
public:
    SheetReader(std::vector<std::string> strings, std::vector<bool> dateStyles, bool date1904)
        : m_strings(std::move(strings)), m_dateStyles(std::move(dateStyles)), m_date1904(date1904)
    {
    }

    BillTable read(const pugi::xml_node& worksheet)
    {
        std::size_t rowNumber = 0;
        for (const pugi::xml_node& row : child(worksheet, "sheetData").children()) {
            if (localName(row) != "row") continue;
            const pugi::xml_attribute r = row.attribute("r");
            if (r) {
                const std::optional<std::size_t> number = positionNumber(r.value(), kMaxXlsxRows);
                if (!number) throw XlsxError{std::string("单元格位置无效: 第 ") + r.value() + " 行"};
                rowNumber = *number;
            } else if (++rowNumber > kMaxXlsxRows) {
                throw XlsxError{kTooLarge};
            }
            std::size_t column = 0;
            for (const pugi::xml_node& cell : row.children()) {
                if (localName(cell) != "c") continue;
                const pugi::xml_attribute ref = cell.attribute("r");
                if (ref) {
                    const std::optional<CellPosition> position = cellPosition(ref.value());
                    if (!position) throw XlsxError{std::string("单元格位置无效: ") + ref.value()};
                    column = position->column;
                } else if (++column > kMaxXlsxColumns) {
                    throw XlsxError{kTooLarge};
                }
                place(rowNumber, column, cellText(cell));
            }
        }
        return std::move(m_table);
    }

private:
    std::string cellText(const pugi::xml_node& cell) const
    {
        const std::string_view type = cell.attribute("t").value();
        const std::string_view value = child(cell, "v").text().get();
        if (type == "s") {
            std::size_t index = 0;
            const auto parsed = std::from_chars(value.data(), value.data() + value.size(), index);
            if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() ||
                index >= m_strings.size())
                throw XlsxError{"共享字符串编号无效: " + std::string(value)};
            return trimmedCell(m_strings[index]);
        }
        if (type == "inlineStr") return trimmedCell(stringItemText(child(cell, "is")));
        if (type == "b") return value == "1" ? "TRUE" : value.empty() ? "" : "FALSE";
        if (type.empty() || type == "n") {
            const std::string text = trimmedCell(value);
            double number = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
            if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() ||
                !std::isfinite(number))
                return std::string(text);
            const std::size_t style = cell.attribute("s").as_uint(0);
            if (style < m_dateStyles.size() && m_dateStyles[style]) return dateText(number, m_date1904);
            return numberText(number);
        }
        return trimmedCell(value); // "str" (a formula's text), "e" (an error), "d" (an ISO date)
    }

    void place(std::size_t rowNumber, std::size_t column, std::string text)
    {
        if (text.empty()) return;
        if (m_table.size() < rowNumber) m_table.resize(rowNumber);
        std::vector<std::string>& cells = m_table[rowNumber - 1];
        if (cells.size() < column) {
            m_cells += column - cells.size();
            if (m_cells > kMaxXlsxCells) throw XlsxError{kTooLarge};
            cells.resize(column);
        }
        cells[column - 1] = std::move(text);
    }

    std::vector<std::string> m_strings;
    std::vector<bool> m_dateStyles;
    bool m_date1904 = false;
    BillTable m_table;
    std::size_t m_cells = 0;
};

BillTable workbookTable(std::string_view bytes)
{
    if (!bytes.starts_with("PK")) throw XlsxError{kNotXlsx};
    const Archive archive(bytes);
    if (!archive.isOpen()) throw XlsxError{kNotXlsx};
    WorkbookParts parts = workbookParts(archive);
    if (!archive.has(parts.sheet)) parts.sheet = "xl/worksheets/sheet1.xml";
    const auto sheet = readXml(archive, parts.sheet);
    if (!sheet) throw XlsxError{kNoSheet};
    SheetReader reader(sharedStrings(archive, parts.sharedStrings), dateStyles(archive, parts.styles),
                       parts.date1904);
    return reader.read(sheet->root());
}

} // namespace

std::optional<BillTable> xlsxBytesRows(std::string_view bytes, std::string* error)
{
    try {
        return workbookTable(bytes);
    } catch (const XlsxError& e) {
        if (error) *error = e.text;
    } catch (const std::bad_alloc&) {
        if (error) *error = kTooLarge;
    }
    return std::nullopt;
}

std::optional<BillTable> xlsxRows(const std::string& path, std::string* error)
{
    const std::optional<std::string> bytes = billFileBytes(path, error);
    if (!bytes) return std::nullopt;
    return xlsxBytesRows(*bytes, error);
}

} // namespace lumo::bills
