#pragma once

#include "store/FileFormat.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Reading the head of a data file: its header, field count and field table, and the rules they
// must keep. Open and the file check both read the head through these (and the dump shows what
// open read), so a file is judged the same way everywhere: what open refuses, the check reports.
namespace lumo::store::format {

// Why the first bytes of a file cannot be read as a data file's header with the password given.
enum class HeadFault
{
    None,
    NotRecordFile,      // it does not start with WEDB or WCDB
    TooShort,           // it ends before the field count
    PasswordMissing,    // the file has a password and none was given
    PasswordUnexpected, // the file has none and one was given
    WrongPassword,      // the password given is not the file's
};

// Reads the header from the first bytes of a file, `got` of them as they lie on the disk
// (kOffDescriptors are wanted; fewer when the file is shorter). The magic is looked at first,
// then the length, then the password; when the file has one, the bytes are deciphered in place.
HeadFault decodeHead(std::uint8_t* head, std::size_t got, std::string_view password, Header& out);

// The error the store refuses a file with for a fault of its head: NotRecordFile or WrongPassword.
int headRefusal(HeadFault fault);

// What is wrong with the values of a header.
struct HeaderFlaws
{
    bool newerVersion = false; // than the store reads
    bool olderVersion = false;
    bool createdNotADate = false;
    bool recordSizeNotPositive = false;
    bool countNegative = false;
    bool nextIdNotPositive = false;

    bool none() const;
    // The error the store refuses the file with, 0 when it reads it: NotRecordFile for a record
    // size, count or next id out of range, then VersionTooHigh for a newer version. An older
    // version and a creation time that is no date are read as they are.
    int refusal() const;
};

HeaderFlaws headerFlaws(const Header& h);

// Why the field count cannot be right for a file of the given length.
enum class FieldCountFault
{
    None,
    NotPositive,
    TablePastEnd, // the field table would end past the end of the file
};

FieldCountFault fieldCountFault(const Header& h, std::uint64_t fileLength);

// The field table is read this many descriptors at a time, so its bytes are never held whole.
inline constexpr std::size_t kDescriptorSlice = 1024;

// Reads n bytes at offset of a data file, deciphered; false when they cannot all be read.
using ReadDeciphered = std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t n)>;

// Reads the field table of a file whose header (with a sound field count) is h into fields, one
// per descriptor. Each descriptor, decoded or not, is handed to visit with its index; reading stops
// when visit returns false. False when a read failed or visit stopped it.
bool readFieldTable(const Header& h, const ReadDeciphered& read, std::vector<FieldInfo>& fields,
                    const std::function<bool(std::size_t index, DescriptorFault fault)>& visit);

// One way the fields fail to tile their record.
struct LayoutFault
{
    enum class Kind
    {
        OverId,  // field starts inside the record id
        PastEnd, // field runs past the end of the record
        Overlap, // field starts inside other, which starts at or before it
        Gap,     // bytes first to last of the record belong to no field
    };
    Kind kind = Kind::Gap;
    std::size_t field = 0;  // all but Gap
    std::size_t other = 0;  // Overlap
    std::int64_t first = 0; // Overlap and Gap: the bytes of the record concerned
    std::int64_t last = 0;
};

// Looks at how the fields lie in a record of recordSize bytes: they must tile it after the id,
// inside it, without overlap or gap. Each fault is handed to visit, first every field over the id
// or past the end in field order, then the overlaps and gaps met going through the fields by
// offset; fields that start at the same offset are taken in the order `order` lists their indexes
// (empty: field order). Stops when visit returns false. True when the fields tile the record.
bool checkLayout(const std::vector<FieldInfo>& fields, std::int32_t recordSize,
                 std::vector<std::uint32_t> order, const std::function<bool(const LayoutFault&)>& visit);

// Whether the fields tile the record exactly. A file whose descriptors break this is not trusted.
bool fieldsFitRecord(const std::vector<FieldInfo>& fields, std::int32_t recordSize);

} // namespace lumo::store::format
