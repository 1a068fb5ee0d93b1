/*
 * Turns the cells that setCell collects into the bytes of a one-sheet legacy Excel workbook and
 * writes them to disk. setCell keeps the cells sorted by row and column. workbookStream dedupes
 * their non-empty texts in first-use order, converts each to UTF-16 and lets SstBuilder split the
 * shared string table across records. It then writes the global records, the table, the sheet's
 * dimensions and one cell record per cell, patching the sheet's offset once it is known. save
 * wraps the stream through fileBytes and deletes a partly written file.
 */
#include "output/XlsWriter.h"

#include "output/CompoundFile.h"
#include "store/ErrorCode.h"
#include "store/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumo::output {

namespace {

// The most data bytes one record carries; the string table spills past this into continuation
// records.
constexpr std::size_t maxRecordData = 8224;
// The index of the last of the seventeen 0x00E0 records written in workbookStream (indices 0 to
// 16), which every cell record names.
constexpr std::uint16_t textCellXf = 16;

// Little-endian, low byte first, so 0x1234 appends 34 and then 12; bits above 16 are dropped.
void add16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void add32(std::string& out, std::uint32_t value)
{
    add16(out, value & 0xFFFF);
    add16(out, value >> 16);
}

// Overwrites four bytes already in `out`, starting at `at`, in little-endian order; the caller
// must keep at + 4 within the string.
void set32(std::string& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void addRecord(std::string& out, std::uint16_t id, std::string_view data)
{
    add16(out, id);
    add16(out, static_cast<std::uint32_t>(data.size()));
    out.append(data);
}

// Reads two-digit groups that start three characters apart (two digits and a space), so the digits
// must be 0-9 or uppercase A-F; a trailing lone digit is ignored.
void addHex(std::string& out, std::string_view hex)
{
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
}

void addHexRecord(std::string& out, std::uint16_t id, std::string_view hex)
{
    std::string data;
    addHex(data, hex);
    addRecord(out, id, data);
}

std::u16string utf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    // Decodes one sequence per step. A bad lead byte, a truncated sequence, a non-continuation
    // byte, an overlong form, a surrogate or a value above U+10FFFF each yields one U+FFFD, and
    // decoding moves on by a single byte.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && code >= minimum && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // A code above U+FFFF becomes a surrogate pair: for U+1F600 the subtraction leaves 0xF600,
        // which gives 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00 + 0x200).
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// The shared string table as SST + CONTINUE records, with the EXTSST that indexes it.
class SstBuilder
{
public:
    // One index entry covers m_bucketSize strings, at least 8: 100 strings give 8, while 2000 give
    // 2000/128 + 1 = 16.
    explicit SstBuilder(std::size_t uniqueCount)
        : m_bucketSize(std::max<std::size_t>(uniqueCount / 128 + 1, 8))
    {
        m_records.emplace_back();
    }

    void add(const std::u16string& text, std::size_t index)
    {
        // The 3-byte string header (the length in UTF-16 units, then the option byte) must share a
        // record with the first character, which takes four bytes for a high surrogate, so a new
        // record starts when they do not fit.
        const std::size_t firstCharBytes = text.empty() ? 0 : (isHighSurrogate(text[0]) ? 4 : 2);
        if (room() < 3 + firstCharBytes) m_records.emplace_back();
        // Recorded after any new record is opened, so the entry points at this string's header by
        // record number and offset within that record's data.
        if (index % m_bucketSize == 0) m_buckets.push_back({m_records.size() - 1, m_records.back().size()});
        add16(m_records.back(), static_cast<std::uint32_t>(text.size()));
        m_records.back().push_back('\x01');
        std::size_t done = 0;
        while (done < text.size()) {
            // Each pass fills what is left of the record. A high surrogate is held back while more
            // units follow, so a pair never straddles two records. When there is no room, a
            // continuation record opens, beginning again with the option byte.
            std::size_t count = std::min(room() / 2, text.size() - done);
            if (count > 0 && done + count < text.size() && isHighSurrogate(text[done + count - 1])) --count;
            if (count == 0) {
                m_records.emplace_back();
                m_records.back().push_back('\x01');
                continue;
            }
            for (std::size_t k = 0; k < count; ++k)
                add16(m_records.back(), text[done + k]);
            done += count;
        }
    }

    // Appends the SST (its two counts first), its CONTINUE records and the EXTSST.
    void write(std::string& stream, std::uint32_t total, std::uint32_t unique) const
    {
        std::vector<std::size_t> recordStarts;
        for (std::size_t r = 0; r < m_records.size(); ++r) {
            recordStarts.push_back(stream.size());
            std::string data;
            if (r == 0) {
                add32(data, total);
                add32(data, unique);
            }
            data += m_records[r];
            addRecord(stream, r == 0 ? 0x00FC : 0x003C, data);
        }
        std::string ext;
        add16(ext, static_cast<std::uint32_t>(m_bucketSize));
        for (const auto& [record, position] : m_buckets) {
            // The offset from the record's start counts 4 header bytes, the 8 count bytes in the
            // first record, then the string's position; each entry holds the stream offset, that
            // in-record offset and a zero.
            const std::size_t inRecord = 4 + (record == 0 ? 8 : 0) + position;
            add32(ext, static_cast<std::uint32_t>(recordStarts[record] + inRecord));
            add16(ext, static_cast<std::uint32_t>(inRecord));
            add16(ext, 0);
        }
        addRecord(stream, 0x00FF, ext);
    }

private:
    std::size_t room() const
    {
        // The first record also carries the two 32-bit counts, so it has 8 bytes less room.
        return maxRecordData - m_records.back().size() - (m_records.size() == 1 ? 8 : 0);
    }

    std::size_t m_bucketSize;
    std::vector<std::string> m_records; // data after the SST's count bytes
    std::vector<std::pair<std::size_t, std::size_t>> m_buckets;
};

void addBof(std::string& out, std::uint16_t type)
{
    // Writes 0x0600 and then the substream type the caller gives: 0x0005 before the globals and
    // 0x0010 before the sheet.
    std::string data;
    add16(data, 0x0600);
    add16(data, type);
    addHex(data, "BB 0D CC 07 41 00 00 00 06 00 00 00");
    addRecord(out, 0x0809, data);
}

} // namespace

bool XlsWriter::setCell(std::uint32_t row, std::uint32_t column, std::string text)
{
    if (row >= maxRows || column >= maxColumns) return false;
    const auto before = [](const Cell& c, std::pair<std::uint32_t, std::uint32_t> at) {
        return std::pair(c.row, c.column) < at;
    };
    const std::pair at(row, column);
    // m_cells stays sorted by (row, column). A cell past the last one is appended, which is the
    // usual fill order. Any other cell is found by binary search and either replaces the same
    // position or is inserted before the next one.
    if (m_cells.empty() || before(m_cells.back(), at)) {
        m_cells.push_back({row, column, std::move(text)});
        return true;
    }
    const auto place = std::lower_bound(m_cells.begin(), m_cells.end(), at, before);
    if (place != m_cells.end() && place->row == row && place->column == column)
        place->text = std::move(text);
    else
        m_cells.insert(place, Cell{row, column, std::move(text)});
    return true;
}

std::string XlsWriter::workbookStream() const
{
    // Distinct non-empty texts in first-use order.
    std::unordered_map<std::string_view, std::uint32_t> indexOf;
    std::vector<std::string_view> texts;
    std::vector<std::uint32_t> cellIndex;
    cellIndex.reserve(m_cells.size());
    std::uint32_t labelCount = 0;
    // Blank cells count neither as labels nor as strings, and their 0 only keeps cellIndex aligned
    // with m_cells. labelCount counts every non-empty cell, so two cells that both hold “a” give 2
    // while texts holds one.
    for (const auto& [row, column, text] : m_cells) {
        if (text.empty()) {
            cellIndex.push_back(0);
            continue;
        }
        ++labelCount;
        const auto [it, inserted] = indexOf.try_emplace(text, static_cast<std::uint32_t>(texts.size()));
        if (inserted) texts.push_back(text);
        cellIndex.push_back(it->second);
    }

    std::string out;
    out.reserve(4096 + 14 * m_cells.size());
    addBof(out, 0x0005);
    addHexRecord(out, 0x0042, "B0 04");
    addHexRecord(out, 0x003D, "00 00 00 00 80 3E 28 23 38 00 00 00 00 00 01 00 58 02");
    static constexpr std::string_view arial =
        "C8 00 00 00 FF 7F 90 01 00 00 00 00 00 00 05 00 41 72 69 61 6C";
    addHexRecord(out, 0x0031, arial);
    addHexRecord(out, 0x0031, "C8 00 00 00 FF 7F BC 02 00 00 00 00 00 00 05 00 41 72 69 61 6C");
    addHexRecord(out, 0x0031, "C8 00 02 00 FF 7F 90 01 00 00 00 00 00 00 05 00 41 72 69 61 6C");
    addHexRecord(out, 0x0031, "C8 00 02 00 FF 7F BC 02 00 00 00 00 00 00 05 00 41 72 69 61 6C");
    addHexRecord(out, 0x0031, arial);
    addHexRecord(out, 0x00E0, "00 00 00 00 F5 FF 20 00 00 00 00 00 00 00 00 00 00 00 C0 20");
    for (int i = 1; i <= 14; ++i)
        addHexRecord(out, 0x00E0, "00 00 00 00 F5 FF 20 00 00 F4 00 00 00 00 00 00 00 00 C0 20");
    addHexRecord(out, 0x00E0, "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20");
    addHexRecord(out, 0x00E0, "00 00 31 00 01 00 20 00 00 04 00 00 00 00 00 00 00 00 C0 20");
    addHexRecord(out, 0x0293, "00 80 00 FF");
    // Skips the 4-byte header to the first data bytes of the 0x0085 record, which stay zero until
    // the sheet's start is known and patched below.
    const std::size_t sheetOffsetAt = out.size() + 4;
    addHexRecord(out, 0x0085, "00 00 00 00 00 00 06 00 53 68 65 65 74 31");

    SstBuilder sst(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        sst.add(utf16(texts[i]), i);
    sst.write(out, labelCount, static_cast<std::uint32_t>(texts.size()));
    addRecord(out, 0x000A, {});

    // The sheet substream starts here, after the string table, so its offset can only be written
    // now.
    set32(out, sheetOffsetAt, static_cast<std::uint32_t>(out.size()));
    addBof(out, 0x0010);
    addHexRecord(out, 0x0081, "C1 04");
    std::string dimensions;
    // Because m_cells is sorted by row, the rows come from the first and last cell, but the
    // columns need a scan; the end values are one past the last. Cells (0,1) and (5,3) give rows 0
    // to 6 and columns 1 to 4.
    if (m_cells.empty()) {
        dimensions.assign(14, '\0');
    } else {
        std::uint32_t firstColumn = maxColumns;
        std::uint32_t lastColumn = 0;
        for (const Cell& c : m_cells) {
            firstColumn = std::min(firstColumn, c.column);
            lastColumn = std::max(lastColumn, c.column);
        }
        add32(dimensions, m_cells.front().row);
        add32(dimensions, m_cells.back().row + 1);
        add16(dimensions, firstColumn);
        add16(dimensions, lastColumn + 1);
        add16(dimensions, 0);
    }
    addRecord(out, 0x0200, dimensions);

    std::size_t i = 0;
    for (const auto& [row, column, text] : m_cells) {
        const bool blank = text.empty();
        // A blank-cell record carries 6 bytes (row, column, format), while a string cell adds its
        // 32-bit index into the shared strings, for 10 bytes.
        add16(out, blank ? 0x0201 : 0x00FD);
        add16(out, blank ? 6 : 10);
        add16(out, row);
        add16(out, column);
        add16(out, textCellXf);
        if (!blank) add32(out, cellIndex[i]);
        ++i;
    }
    addHexRecord(out, 0x023E, "B6 06 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00");
    addRecord(out, 0x000A, {});
    return out;
}

std::string XlsWriter::fileBytes() const
{
    return buildCompoundFile("Workbook", workbookStream());
}

bool XlsWriter::save(const std::filesystem::path& path)
{
    m_errorText.clear();
    const std::string bytes = fileBytes();
    const std::string name = store::utf8Path(path);
    auto fail = [&](const char* what, int error) {
        m_errorText = std::string(what) + " “" + name + "”: " + store::systemErrorMessage(error);
        return false;
    };
    std::FILE* file = store::openStream(path, "wb");
    if (!file) return fail("无法创建文件", errno);
    // errno is read right after each failing call, and a flush or close is only tried after the
    // steps before it succeeded, so the message reports the first failure. When no errno was set,
    // EIO is used.
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    const bool flushed = written && std::fflush(file) == 0;
    if (written && !flushed) error = errno;
    const bool closed = std::fclose(file) == 0;
    if (flushed && !closed) error = errno;
    if (!written || !flushed || !closed) {
        std::error_code ignored;
        // Only a regular file at the path is removed, and errors from the check and the removal
        // are ignored.
        if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
        return fail("无法写入文件", error != 0 ? error : EIO);
    }
    return true;
}

} // namespace lumo::output
