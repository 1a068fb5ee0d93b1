/*
 * Reads back the bytes of a legacy .xls file for the tests. readStream follows the compound
 * document's FAT, extended by DIFAT sectors, to pull out the Workbook stream. readWorkbook splits
 * that stream into records and gathers fonts, XF formats, the sheet offset, the shared strings and
 * the cells into a Workbook. expectCells then compares those cells with the grid a test wrote.
 * readSst is reached only from readWorkbook, and it fills the strings that later text-cell records
 * index, so the strings record must come before the cells in the stream. A failed expectation
 * reports and goes on, while a failed assertion returns from the function it sits in.
 */
#pragma once

#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A small reader of the legacy ".xls" files the output library writes, for the tests: the compound
// document, the Workbook stream and the records of text cells, checked on the way with gtest
// assertions.
namespace lumo::test::xls {

// Little-endian: the byte at `at` is the low byte. at() throws std::out_of_range when the data
// ends early, and the result is 32 bits wide so u32At can shift it by 16.
inline std::uint32_t u16At(const std::string& b, std::size_t at)
{
    return static_cast<std::uint8_t>(b.at(at)) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b.at(at + 1))) << 8;
}

inline std::uint32_t u32At(const std::string& b, std::size_t at)
{
    return u16At(b, at) | u16At(b, at + 2) << 16;
}

// Joins each high surrogate with the unit after it, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600. A high surrogate in the last place is passed on alone.
inline std::string utf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        lumo::text::appendUtf8(c, out);
    }
    return out;
}

// One record of the Workbook stream: its id and its payload without the four header bytes.
struct Record
{
    std::uint32_t id;
    std::string data;
    std::size_t offset; // of the record header in the stream
};

// A cell as read: the id of the record it came from, its XF index, and its shared-string text,
// which stays empty for a 0x0201 record.
struct Cell
{
    std::uint32_t id;
    std::uint32_t xf;
    std::string text;
};

// A small reader: the compound document, the Workbook stream and the records this writer uses.
// Every structural rule it relies on is checked on the way with gtest assertions.
struct Workbook
{
    // The whole Workbook stream, cut to the size its directory entry gives.
    std::string stream;
    // Every record up to the second 0x000A, in stream order.
    std::vector<Record> records;
    // The unique strings in table order, converted to UTF-8; lengths holds the matching unit
    // counts.
    std::vector<std::string> strings;
    std::vector<std::uint32_t> lengths; // cch of each string
    // The total count stored first in the strings record, which expectCells compares with the
    // number of non-empty cells.
    std::uint32_t sstTotal = 0;
    // Stream position taken from the first 32 bits of a 0x0085 record; readWorkbook requires a
    // 0x0809 record to start there.
    std::uint32_t sheetOffset = 0;
    // The format index of each 0x00E0 record in order, so a cell's XF index looks up its format
    // here.
    std::vector<std::uint32_t> xfFormats;
    // Keyed by (row, column), so iteration runs row by row and left to right.
    std::map<std::pair<std::uint32_t, std::uint32_t>, Cell> cells;
    std::string dimensions;
    // How many times readSst moved on to a further record.
    std::size_t continueCount = 0;
};

inline std::string readStream(const std::string& file)
{
    EXPECT_GE(file.size(), 1024u);
    EXPECT_EQ(file.size() % 512, 0u);
    EXPECT_EQ(file.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // The header words at 26, 28 and 30 are checked against fixed values. The sector helper below
    // and all later offsets assume 512-byte sectors.
    EXPECT_EQ(u16At(file, 26), 3u);
    EXPECT_EQ(u16At(file, 28), 0xFFFEu);
    EXPECT_EQ(u16At(file, 30), 9u);
    // Sector n starts at (n + 1) * 512 because the 512-byte header comes first, so sector 0 is at
    // byte 512.
    auto sector = [&](std::uint32_t n) { return file.substr((static_cast<std::size_t>(n) + 1) * 512, 512); };
    // The count at 44 bounds how many FAT sector numbers are taken. The first 109 sit in the
    // header from byte 76, and the rest in the chain of DIFAT sectors starting at the sector given
    // at 68.
    const std::uint32_t fatCount = u32At(file, 44);
    std::vector<std::uint32_t> fatSectors;
    for (std::uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32At(file, 76 + 4 * i));
    std::uint32_t difat = u32At(file, 68);
    for (std::uint32_t d = 0; d < u32At(file, 72); ++d) {
        const std::string s = sector(difat);
        // A DIFAT sector holds 127 sector numbers, and its last four bytes, at 508, name the next
        // DIFAT sector.
        for (std::uint32_t i = 0; i < 127 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32At(s, 4 * i));
        difat = u32At(s, 508);
    }
    // After the number of DIFAT sectors given at 72, the chain must end with the end-of-chain
    // value.
    EXPECT_EQ(difat, 0xFFFFFFFEu);
    std::vector<std::uint32_t> fat;
    for (const std::uint32_t f : fatSectors) {
        const std::string s = sector(f);
        for (std::uint32_t i = 0; i < 128; ++i)
            fat.push_back(u32At(s, 4 * i));
    }
    // Each FAT sector must be marked in the FAT with the value reserved for FAT sectors, and the
    // FAT must cover every sector of the file.
    for (const std::uint32_t f : fatSectors)
        EXPECT_EQ(fat.at(f), 0xFFFFFFFDu);
    EXPECT_GE(fat.size(), file.size() / 512 - 1);

    // In the directory sector given at 48, entry 0 must have type 5 and 1 at offset 76. Entry 1
    // must be named "Workbook" in UTF-16 with its terminator, 18 bytes, and have type 2.
    const std::string dir = sector(u32At(file, 48));
    EXPECT_EQ(dir[66], 5); // root
    EXPECT_EQ(u32At(dir, 76), 1u);
    const std::string entry = dir.substr(128, 128);
    EXPECT_EQ(entry.substr(0, 18), std::string("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18));
    EXPECT_EQ(u16At(entry, 64), 18u);
    EXPECT_EQ(entry[66], 2);
    const std::uint32_t size = u32At(entry, 120);
    EXPECT_GE(size, 4096u); // no mini stream
    std::string stream;
    // Follows the FAT from the start sector at 116; the size check stops a chain that loops.
    for (std::uint32_t s = u32At(entry, 116); s != 0xFFFFFFFE; s = fat.at(s)) {
        stream += sector(s);
        if (stream.size() > file.size()) break;
    }
    // The chain must hold exactly the sectors that the size at 120 needs, e.g. 4097 bytes needs
    // (4097 + 511) / 512 = 9. The padding of the last sector is then cut off.
    EXPECT_EQ((stream.size() + 511) / 512, (size + 511) / 512);
    stream.resize(size);
    return stream;
}

// Reads the strings of the SST and its CONTINUE records, checking the split rules.
inline void readSst(Workbook& book, std::size_t first)
{
    // r is the record being read and pos the position inside its payload; the first record's
    // strings begin after its two 32-bit counts.
    std::size_t r = first;
    std::size_t pos = 8;
    const std::uint32_t unique = u32At(book.records[r].data, 4);
    book.sstTotal = u32At(book.records[r].data, 0);
    // Moves on to the next record, which must be a 0x003C record, reading from its start.
    auto next = [&] {
        ++r;
        pos = 0;
        EXPECT_EQ(book.records.at(r).id, 0x003Cu);
        ++book.continueCount;
    };
    for (std::uint32_t i = 0; i < unique; ++i) {
        // A string may begin at the start of a new record, but its three header bytes must not be
        // split.
        if (pos == book.records[r].data.size()) next();
        const std::string& data = book.records[r].data;
        ASSERT_LE(pos + 3, data.size()) << "string header split";
        const std::uint32_t cch = u16At(data, pos);
        // The flags byte must be 1, so every string starts out in two-byte units.
        EXPECT_EQ(data[pos + 2], '\x01');
        pos += 3;
        if (cch > 0) {
            EXPECT_LE(pos + 2, data.size()) << "header and first character split";
        }
        std::u16string text;
        bool wide = true;
        // When a string crosses into a further record, that record opens with its own flags byte
        // for the remaining units: 1 means two-byte units, and anything else means one byte each,
        // widened to a UTF-16 unit.
        while (text.size() < cch) {
            if (pos == book.records[r].data.size()) {
                next();
                wide = book.records[r].data.at(pos++) == '\x01';
            }
            const std::string& d = book.records[r].data;
            if (wide) {
                ASSERT_LE(pos + 2, d.size()) << "UTF-16 unit split";
                text += static_cast<char16_t>(u16At(d, pos));
                pos += 2;
                const char16_t last = text.back();
                // A high surrogate that isn't the string's last unit must have its partner in the
                // same record.
                if (last >= 0xD800 && last <= 0xDBFF && text.size() < cch) {
                    EXPECT_LT(pos, d.size()) << "surrogate pair split";
                }
            } else {
                text += static_cast<char16_t>(static_cast<std::uint8_t>(d[pos++]));
            }
        }
        book.strings.push_back(utf8(text));
        book.lengths.push_back(cch);
    }
    // The last string must end exactly at the end of its record, with the 0x00FF record directly
    // after.
    EXPECT_EQ(pos, book.records[r].data.size());
    EXPECT_EQ(book.records.at(r + 1).id, 0x00FFu);

    // EXTSST: each bucket's first string at ib, cb bytes after its record's header.
    const std::string& ext = book.records[r + 1].data;
    const std::uint32_t perBucket = u16At(ext, 0);
    // Strings per bucket is the greater of unique / 128 + 1 and 8. For example, 1800 strings give
    // 15 per bucket and 120 buckets, which is 962 bytes with the two-byte count.
    EXPECT_EQ(perBucket, std::max<std::uint32_t>(unique / 128 + 1, 8));
    EXPECT_EQ(ext.size(), 2 + 8 * ((unique + perBucket - 1) / perBucket));
    for (std::size_t b = 0; 2 + 8 * b < ext.size(); ++b) {
        const std::uint32_t ib = u32At(ext, 2 + 8 * b);
        const std::uint32_t cb = u16At(ext, 6 + 8 * b);
        bool found = false;
        // ib - cb must be the header offset of the strings record or one of its continuations. The
        // two bytes at ib must hold the length of the bucket's first string.
        for (std::size_t k = first; k <= r; ++k)
            found = found || book.records[k].offset == ib - cb;
        EXPECT_TRUE(found) << "bucket " << b;
        EXPECT_EQ(u16At(book.stream, ib), book.lengths.at(b * perBucket));
    }
}

inline Workbook readWorkbook(const std::string& file)
{
    Workbook book;
    book.stream = readStream(file);
    std::size_t at = 0;
    std::size_t eofCount = 0;
    // Reads 4-byte headers (id, payload size) until the second 0x000A, and fails any payload
    // longer than 8224 bytes.
    while (eofCount < 2 && at + 4 <= book.stream.size()) {
        Record rec{u16At(book.stream, at), {}, at};
        const std::uint32_t size = u16At(book.stream, at + 2);
        EXPECT_LE(size, 8224u);
        rec.data = book.stream.substr(at + 4, size);
        at += 4 + size;
        eofCount += rec.id == 0x000A;
        book.records.push_back(std::move(rec));
    }
    EXPECT_EQ(eofCount, 2u);
    // Anything after the last counted record must be zero padding.
    EXPECT_EQ(book.stream.find_first_not_of('\0', at), std::string::npos) << "only zeros after the last EOF";

    std::size_t fonts = 0;
    // Records are handled in stream order, so a 0x00FD record finds only strings read from an
    // earlier 0x00FC record; otherwise at() throws.
    for (std::size_t i = 0; i < book.records.size(); ++i) {
        const Record& rec = book.records[i];
        switch (rec.id) {
        case 0x0809: EXPECT_EQ(u16At(rec.data, 0), 0x0600u); break;
        case 0x0031: ++fonts; break;
        case 0x00E0: book.xfFormats.push_back(u16At(rec.data, 2)); break;
        case 0x0085: book.sheetOffset = u32At(rec.data, 0); break;
        case 0x00FC: readSst(book, i); break;
        case 0x0200: book.dimensions = rec.data; break;
        case 0x00FD:
        case 0x0201: {
            // Row is at 0, column at 2 and XF at 4, with the string index at 6 for 0x00FD; a
            // 0x0201 record keeps an empty text.
            Cell cell{rec.id, u16At(rec.data, 4), {}};
            if (rec.id == 0x00FD) cell.text = book.strings.at(u32At(rec.data, 6));
            // A second record for the same (row, column) fails the test.
            const bool fresh =
                book.cells.emplace(std::pair(u16At(rec.data, 0), u16At(rec.data, 2)), cell).second;
            EXPECT_TRUE(fresh);
            break;
        }
        // The writer must emit no 0x041E record at all.
        case 0x041E: ADD_FAILURE() << "FORMAT record"; break;
        default: break;
        }
    }
    // The first record must be 0x0809 with 0x0005 at offset 2, and the 0x0085 offset must land on
    // another 0x0809 record with 0x0010 there.
    EXPECT_EQ(fonts, 5u);
    EXPECT_EQ(book.records.front().id, 0x0809u);
    EXPECT_EQ(u16At(book.records.front().data, 2), 0x0005u);
    bool sheetBofFound = false;
    for (const Record& rec : book.records)
        if (rec.offset == book.sheetOffset) sheetBofFound = rec.id == 0x0809 && u16At(rec.data, 2) == 0x0010;
    EXPECT_TRUE(sheetBofFound);
    // 14 bytes: a first row and a row end as 32-bit values, then 16-bit column values that the
    // tests read at 8 and 10.
    EXPECT_EQ(book.dimensions.size(), 14u);
    return book;
}

// Checks the cells read back against the cells given, and their "@" format and dimensions.
inline void expectCells(const Workbook& book,
                        const std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>& given)
{
    // Equal counts plus finding each given cell means no extra cell exists.
    ASSERT_EQ(book.cells.size(), given.size());
    std::uint32_t labels = 0;
    for (const auto& [where, text] : given) {
        const auto it = book.cells.find(where);
        ASSERT_NE(it, book.cells.end()) << where.first << "," << where.second;
        EXPECT_EQ(it->second.text, text);
        // An empty text must be a 0x0201 record, and any other text a 0x00FD record.
        EXPECT_EQ(it->second.id, text.empty() ? 0x0201u : 0x00FDu);
        // The XF index must be 15 or more and name an XF whose format index is 49.
        ASSERT_GE(it->second.xf, 15u);
        ASSERT_LT(it->second.xf, book.xfFormats.size());
        EXPECT_EQ(book.xfFormats[it->second.xf], 49u);
        labels += !text.empty();
    }
    // The stored total counts every non-empty cell, repeats included. For example, "a" in three
    // cells and "b" in one give 4, though only two strings are stored.
    EXPECT_EQ(book.sstTotal, labels);
    // Only rows are checked: the first row is the smallest given row and the stored end is one
    // past the largest, since the map orders by row first.
    if (!given.empty()) {
        EXPECT_EQ(u32At(book.dimensions, 0), given.begin()->first.first);
        EXPECT_EQ(u32At(book.dimensions, 4), given.rbegin()->first.first + 1);
    }
}

using Grid = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

} // namespace lumo::test::xls
