#include "store/FileCheck.h"

#include "store/DataHeader.h"
#include "store/ErrorCode.h"
#include "store/FileNames.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

namespace lumo::store {
using namespace format;

namespace {

std::string hex(std::int32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
    return buf;
}

std::string num(std::int64_t v)
{
    return std::to_string(v);
}

std::string plural(std::int64_t n, std::string_view one, std::string_view many)
{
    return num(n) + " " + std::string(n == 1 ? one : many);
}

std::string quotedText(std::string_view gbk)
{
    return "\"" + text::gbkToUtf8(gbk) + "\"";
}

bool isLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool isDigit(unsigned char c)
{
    return c >= 0x30 && c <= 0x39;
}

// Whether the stored text (up to its zero byte or the field's width) stops in the middle of a
// double-byte or four-byte character, as a text cut at a byte count rather than a character does.
bool endsInsideCharacter(const std::uint8_t* p, std::size_t width)
{
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(p, 0, width));
    const std::size_t n = nul ? static_cast<std::size_t>(nul - p) : width;
    std::size_t pos = 0;
    while (pos < n) {
        if (!isLead(p[pos])) {
            ++pos;
            continue;
        }
        if (pos + 1 == n) return true;
        if (!isDigit(p[pos + 1])) {
            pos += 2;
            continue;
        }
        // A four-byte sequence: lead, digit, lead, digit.
        if (pos + 2 == n) return true;
        if (!isLead(p[pos + 2])) {
            ++pos;
            continue;
        }
        if (pos + 3 == n) return true;
        pos += isDigit(p[pos + 3]) ? 4 : 1;
    }
    return false;
}

// A field name (at most 16 bytes) with ASCII letters folded to lower case, but only where a letter
// is a character of its own: a trail byte of a double-byte character is kept as it is. Zero bytes
// pad it, so two keys compare as their names do.
using NameKey = std::array<char, kNameArea>;

NameKey foldedName(std::string_view name)
{
    NameKey key{};
    const std::size_t n = std::min(name.size(), kMaxNameBytes);
    for (std::size_t pos = 0; pos < n;) {
        const std::size_t len = text::charLength(name, pos);
        for (std::size_t i = pos; i < pos + len && i < n; ++i)
            key[i] = len == 1 && name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a')
                                                                  : name[i];
        pos += len;
    }
    return key;
}

} // namespace

FileCheck::FileCheck(std::string fileName, std::string password)
    : m_fileName(std::move(fileName)), m_password(std::move(password))
{
}

bool FileCheck::hasErrors(const std::vector<Finding>& findings)
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

std::string_view FileCheck::severityName(Severity severity)
{
    switch (severity) {
    case Severity::Ok: return "ok";
    case Severity::Warning: return "warning";
    case Severity::Error: return "error";
    }
    return "error";
}

void FileCheck::add(Severity severity, std::string message)
{
    m_findings.push_back({severity, std::move(message)});
}

void FileCheck::addOf(Kind& kind, std::string message)
{
    if (++kind.count <= kShownPerKind) add(kind.severity, std::move(message));
}

void FileCheck::addSurplus(const Kind& kind, std::string_view what)
{
    if (kind.count > kShownPerKind)
        add(kind.severity, "... and " + num(static_cast<std::int64_t>(kind.count - kShownPerKind)) +
                               " more " + std::string(what));
}

std::vector<FileCheck::Finding> FileCheck::run()
{
    try {
        if (checkHeader() && checkFieldTable()) {
            checkLength();
            openMemo();
            checkRecords();
            if (m_memoUsable) {
                checkFreeList();
                checkUnusedBlocks();
            }
        }
    } catch (const std::exception& e) {
        add(Severity::Error, std::string("the check stopped: ") + e.what());
    }
    return std::move(m_findings);
}

bool FileCheck::readData(std::uint64_t offset, std::uint8_t* out, std::size_t n, int threads)
{
    std::size_t got = 0;
    if (m_dataView->readAt(offset, out, n, &got) != 0 || got != n) return false;
    if (m_cipher && threads > 1)
        m_cipher->applyParallel(offset, out, n, threads);
    else if (m_cipher)
        m_cipher->apply(offset, out, n);
    return true;
}

bool FileCheck::readMemo(std::uint64_t offset, std::uint8_t* out, std::size_t n)
{
    std::size_t got = 0;
    if (m_memoView->readAt(offset, out, n, &got) != 0 || got != n) return false;
    if (m_memoCipher) m_memoCipher->apply(offset, out, n);
    return true;
}

std::string FileCheck::fieldLabel(std::size_t field) const
{
    return "field " + num(static_cast<std::int64_t>(field + 1)) + " " + quotedText(m_fields[field].name);
}

std::string FileCheck::chainLabel(std::int64_t owner) const
{
    const auto memoFields = static_cast<std::int64_t>(m_memoFields.size());
    const std::int64_t index = (owner - 1) / memoFields;
    const auto field = static_cast<std::size_t>((owner - 1) % memoFields);
    return "record " + num(index + 1) + ", " + fieldLabel(m_memoFields[field]);
}

// ---- header ------------------------------------------------------------------------------------

bool FileCheck::checkHeader()
{
    const std::string name = withDefaultExtension(m_fileName);
    if (const int rc = m_data.open(name, PlatformFile::Mode::Read); rc != 0) {
        add(Severity::Error, "cannot open the file: " + std::string(errorMessage(rc)));
        return false;
    }
    // Read as the store reads, under a shared whole-file lock, so that no change of another
    // process runs while the check reads; a change in flight is waited for a moment.
    if (const int rc = m_locks.lock(m_data, 0, kWholeFileLength, kLockWaitMs, false); rc != 0) {
        add(Severity::Error, "the file stayed locked by another process: " + std::string(errorMessage(rc)));
        return false;
    }
    const std::string journal = journalPath(fullPath(name));
    if (const int rc = readJournal(journal, m_journal); rc != 0)
        add(Severity::Error, "cannot read the journal beside the file: " + std::string(errorMessage(rc)));
    else if (m_journal.present)
        add(Severity::Warning,
            "a change that never finished left its journal " + quotedText(journal) +
                "; the next open rolls it back, and the file is checked as it will be then");
    m_dataView.emplace(m_data, m_journal, Transaction::kData);
    if (const int rc = m_dataView->size(&m_length); rc != 0) {
        add(Severity::Error, "cannot read the file's length: " + std::string(errorMessage(rc)));
        return false;
    }
    std::uint8_t head[kOffDescriptors] = {};
    std::size_t got = 0;
    if (const int rc = m_dataView->readAt(0, head, sizeof head, &got); rc != 0) {
        add(Severity::Error, "cannot read the header: " + std::string(errorMessage(rc)));
        return false;
    }
    const HeadFault fault = decodeHead(head, got, m_password, m_header);
    // The error open gives for the fault, as the user would see it.
    const auto refusal = [fault] { return std::string(errorMessage(headRefusal(fault))); };
    switch (fault) {
    case HeadFault::None: break;
    case HeadFault::NotRecordFile:
        add(Severity::Error, "not a record file: it does not start with WEDB or WCDB");
        return false;
    case HeadFault::TooShort:
        add(Severity::Error, "the file is " + plural(static_cast<std::int64_t>(got), "byte", "bytes") +
                                 " long, too short for its " + num(kOffDescriptors) +
                                 "-byte header and field count");
        return false;
    case HeadFault::PasswordMissing:
        add(Severity::Error, "the file has a password and none was given (" + refusal() + ")");
        return false;
    case HeadFault::PasswordUnexpected:
        add(Severity::Error, "the file has no password but one was given (" + refusal() + ")");
        return false;
    case HeadFault::WrongPassword: add(Severity::Error, "wrong password (" + refusal() + ")"); return false;
    }
    if (m_header.ciphered()) {
        m_cipher.emplace(m_password);
        add(Severity::Ok, "magic WCDB: the file has a password and the one given matches");
    } else {
        add(Severity::Ok, "magic WEDB: the file has no password");
    }

    const Header& h = m_header;
    const HeaderFlaws flaws = headerFlaws(h);
    if (flaws.newerVersion)
        add(Severity::Error,
            "version " + hex(h.version) + " is newer than the store reads (" + hex(kVersion) + ")");
    else if (flaws.olderVersion)
        add(Severity::Warning, "version " + hex(h.version) + " is not the current " + hex(kVersion));
    if (flaws.createdNotADate) {
        char raw[40];
        std::snprintf(raw, sizeof raw, "%.17g", h.created);
        add(Severity::Warning, std::string("the creation time ") + raw + " is not a valid date");
    }
    if (flaws.recordSizeNotPositive)
        add(Severity::Error, "the record size " + num(h.recordSize) + " is not positive");
    if (flaws.countNegative) add(Severity::Error, "the record count " + num(h.count) + " is negative");
    if (flaws.nextIdNotPositive)
        add(Severity::Error, "the next record id " + num(h.nextId) + " is not positive");
    if (flaws.none())
        add(Severity::Ok, "header: version " + hex(h.version) + ", created " + ole::isoText(h.created) +
                              ", " + plural(h.count, "record", "records") + " of " + num(h.recordSize) +
                              " bytes, next id " + num(h.nextId));
    return true;
}

// ---- field table -------------------------------------------------------------------------------

bool FileCheck::checkFieldTable()
{
    const std::int32_t n = m_header.fieldCount;
    switch (fieldCountFault(m_header, m_length)) {
    case FieldCountFault::None: break;
    case FieldCountFault::NotPositive:
        add(Severity::Error, "the field count " + num(n) + " is not positive");
        return false;
    case FieldCountFault::TablePastEnd:
        add(Severity::Error, "the table of " + plural(n, "field", "fields") + " ends at byte " +
                                 num(static_cast<std::int64_t>(m_header.dataStart())) +
                                 ", past the end of the " + num(static_cast<std::int64_t>(m_length)) +
                                 "-byte file");
        return false;
    }
    m_dataStart = m_header.dataStart();

    // Each descriptor is decoded as the store decodes it; the reason for a refusal is reported.
    Kind badDescriptor{Severity::Error};
    Kind badName{Severity::Warning};
    bool allDecoded = true;
    const auto read = [this](std::uint64_t offset, std::uint8_t* out, std::size_t size) {
        return readData(offset, out, size);
    };
    const bool readAll = readFieldTable(m_header, read, m_fields, [&](std::size_t i, DescriptorFault fault) {
        const std::string label = "field " + num(static_cast<std::int64_t>(i + 1));
        if (fault) {
            addOf(badDescriptor, label + ": " + descriptorProblem(fault));
            allDecoded = false;
        } else if (!isValidFieldName(m_fields[i].name)) {
            addOf(badName,
                  label + ": the name " + quotedText(m_fields[i].name) + " is not a valid field name");
        }
        return true;
    });
    if (!readAll) {
        add(Severity::Error, "cannot read the field table");
        return false;
    }
    addSurplus(badDescriptor, "damaged descriptors");
    addSurplus(badName, "invalid names");
    if (!allDecoded) {
        m_fields.clear();
        return true;
    }

    // Names that differ only in the case of ASCII letters: lookups by name find the first only.
    Kind duplicate{Severity::Warning};
    const std::size_t count = m_fields.size();
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    {
        std::vector<NameKey> keys(count);
        for (std::size_t i = 0; i < count; ++i)
            keys[i] = foldedName(m_fields[i].name);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
        for (std::size_t i = 1; i < count; ++i)
            if (keys[order[i]] == keys[order[i - 1]])
                addOf(duplicate, fieldLabel(order[i - 1]) + " and " + fieldLabel(order[i]) +
                                     " have the same name; lookups by name find only the first");
    }
    addSurplus(duplicate, "repeated names");

    // The fields must tile the record after its 4-byte id: inside it, without overlap or gap.
    const std::int32_t recordSize = m_header.recordSize;
    if (recordSize <= 0) return true;
    Kind tiling{Severity::Error};
    m_fieldsTrusted = checkLayout(m_fields, recordSize, std::move(order), [&](const LayoutFault& fault) {
        addOf(tiling, layoutProblem(fault, recordSize));
        return true;
    });
    addSurplus(tiling, "layout problems");
    if (m_fieldsTrusted)
        add(Severity::Ok,
            plural(n, "field tiles", "fields tile") + " the " + num(recordSize) + "-byte record");
    return true;
}

std::string FileCheck::descriptorProblem(const DescriptorFault& fault)
{
    using Kind = DescriptorFault::Kind;
    switch (fault.kind) {
    case Kind::None: break;
    case Kind::NameNotTerminated: return "its name is not terminated within " + num(kNameArea) + " bytes";
    case Kind::NameEmpty: return "its name is empty";
    case Kind::TypeOutOfRange: return "its type code " + num(fault.value) + " is not 1 to 12";
    case Kind::NegativeOffset: return "its offset " + num(fault.value) + " is negative";
    case Kind::TextWidthOutOfRange:
        return "its Text width " + num(fault.value) + " is not 1 to " + num(kMaxTextWidth);
    }
    return "cannot be decoded";
}

std::string FileCheck::layoutProblem(const LayoutFault& fault, std::int32_t recordSize) const
{
    using Kind = LayoutFault::Kind;
    switch (fault.kind) {
    case Kind::OverId:
        return fieldLabel(fault.field) + " at offset " + num(m_fields[fault.field].offset) +
               " lies over the record id (bytes 0 to 3)";
    case Kind::PastEnd:
        return fieldLabel(fault.field) + " at offset " + num(m_fields[fault.field].offset) + ", " +
               num(m_fields[fault.field].size) + " bytes, runs past the end of the " + num(recordSize) +
               "-byte record";
    case Kind::Overlap:
        return fieldLabel(fault.other) + " and " + fieldLabel(fault.field) + " overlap at bytes " +
               num(fault.first) + " to " + num(fault.last);
    case Kind::Gap: break;
    }
    return "bytes " + num(fault.first) + " to " + num(fault.last) + " of the record belong to no field";
}

// ---- length ------------------------------------------------------------------------------------

void FileCheck::checkLength()
{
    const Header& h = m_header;
    if (h.recordSize <= 0 || h.count < 0) return;
    const auto size = static_cast<std::uint64_t>(h.recordSize);
    const std::uint64_t body = m_length - m_dataStart;
    const std::uint64_t complete = body / size;
    const std::uint64_t torn = body % size;
    const auto count = static_cast<std::uint64_t>(h.count);
    const std::string repair = "; the next open for writing cuts the file to its whole records";
    if (complete < count) {
        add(Severity::Error,
            "the header counts " + plural(h.count, "record", "records") + " but only " +
                plural(static_cast<std::int64_t>(complete), "whole record is", "whole records are") +
                " present" +
                (torn ? ", followed by a torn record of " +
                            plural(static_cast<std::int64_t>(torn), "byte", "bytes")
                      : std::string()) +
                repair + " (opening it read-only fails until then)");
    } else if (body > count * size) {
        const std::uint64_t extra = body - count * size;
        if (complete == count)
            add(Severity::Error, "a torn record of " +
                                     plural(static_cast<std::int64_t>(extra), "byte", "bytes") +
                                     " follows the last record" + repair);
        else
            add(Severity::Error, "a surplus tail of " +
                                     plural(static_cast<std::int64_t>(extra), "byte", "bytes") +
                                     " follows the last counted record" + repair);
    } else {
        add(Severity::Ok, "the file length " + num(static_cast<std::int64_t>(m_length)) + " matches " +
                              plural(h.count, "record", "records") + " from offset " +
                              num(static_cast<std::int64_t>(m_dataStart)));
    }
    m_presentRecords = static_cast<std::int64_t>(std::min(complete, count));
}

// ---- memo file ---------------------------------------------------------------------------------

void FileCheck::openMemo()
{
    if (!m_fieldsTrusted) return;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (isMemoField(m_fields[i].type)) m_memoFields.push_back(i);
    if (m_memoFields.empty()) return;

    if (const int rc = m_memo.open(memoFileName(withDefaultExtension(m_fileName)), PlatformFile::Mode::Read);
        rc != 0) {
        add(Severity::Error, "cannot open the memo file: " + std::string(errorMessage(rc)));
        return;
    }
    m_memoView.emplace(m_memo, m_journal, Transaction::kMemo);
    std::uint64_t length = 0;
    if (m_memoView->size(&length) != 0 || length < kBlockSize) {
        add(Severity::Error, "the memo file is shorter than its " + num(kBlockSize) + "-byte header");
        return;
    }
    std::uint8_t block[kBlockSize];
    std::size_t got = 0;
    if (m_memoView->readAt(0, block, kBlockSize, &got) != 0 || got != kBlockSize) {
        add(Severity::Error, "cannot read the memo file's header");
        return;
    }
    if (std::memcmp(block, kMagicMemo, 4) != 0) {
        add(Severity::Error, "the memo file does not start with WEDT");
        return;
    }
    if (m_cipher) {
        m_memoCipher.emplace(m_password);
        m_memoCipher->apply(0, block, kBlockSize);
    }
    const std::int32_t version = get<std::int32_t>(block + kOffMemoVersion);
    const std::int32_t blockCount = get<std::int32_t>(block + kOffBlockCount);
    m_memoFreeCount = get<std::int32_t>(block + kOffFreeCount);
    m_memoFirstFree = get<std::int32_t>(block + kOffFirstFree);

    bool sound = true;
    if (version != m_header.version) {
        add(Severity::Error, "the memo file's version " + hex(version) + " is not the data file's " +
                                 hex(m_header.version) + "; the store refuses the pair");
        sound = false;
    }
    if (blockCount < 1) {
        add(Severity::Error, "the memo file's block count " + num(blockCount) + " is less than 1");
        return;
    }
    if (m_memoFreeCount < 0 || m_memoFreeCount >= blockCount || m_memoFirstFree < 0 ||
        m_memoFirstFree >= blockCount) {
        add(Severity::Error, "the memo file's free count " + num(m_memoFreeCount) + " or first free block " +
                                 num(m_memoFirstFree) + " is outside its " + num(blockCount) +
                                 " blocks; the store refuses the file");
        // The list cannot be followed; chains are still checked.
        m_memoFreeCount = 0;
        m_memoFirstFree = 0;
        sound = false;
    }
    const std::uint64_t present = length / kBlockSize;
    if (const std::uint64_t partial = length % kBlockSize; partial != 0) {
        add(Severity::Error, "the memo file ends with a partial block of " +
                                 plural(static_cast<std::int64_t>(partial), "byte", "bytes"));
        sound = false;
    }
    if (present < static_cast<std::uint64_t>(blockCount)) {
        add(Severity::Error, "the memo file's header counts " + plural(blockCount, "block", "blocks") +
                                 " but only " + num(static_cast<std::int64_t>(present)) +
                                 " are present; the store repairs the count when the file is next opened "
                                 "for writing (opening it read-only fails until then)");
        sound = false;
    } else if (present > static_cast<std::uint64_t>(blockCount)) {
        add(Severity::Error,
            plural(static_cast<std::int64_t>(present - static_cast<std::uint64_t>(blockCount)), "block",
                   "blocks") +
                " past the counted " + num(blockCount) + " are unused");
        sound = false;
    }
    m_memoBlocks =
        static_cast<std::int32_t>(std::min<std::uint64_t>(present, static_cast<std::uint64_t>(blockCount)));
    m_owner.assign(static_cast<std::size_t>(m_memoBlocks), 0);
    m_memoUsable = true;
    if (sound)
        add(Severity::Ok, "memo file header: " + plural(blockCount, "block", "blocks") + ", " +
                              num(m_memoFreeCount) + " free");
}

void FileCheck::checkChain(std::int64_t index, std::size_t memoField, std::int32_t first)
{
    if (first == 0) return;
    ++m_chains;
    const std::int64_t key =
        index * static_cast<std::int64_t>(m_memoFields.size()) + static_cast<std::int64_t>(memoField) + 1;
    const std::string label = "record " + num(index + 1) + ", " + fieldLabel(m_memoFields[memoField]);
    // Every step claims a block not claimed before, so the walk ends within the file's blocks.
    for (std::int32_t b = first; b != 0;) {
        if (b < 1 || b >= m_memoBlocks) {
            addOf(m_chainDamage, label + ": the chain leads to block " + num(b) +
                                     ", outside the memo file's blocks 1 to " + num(m_memoBlocks - 1));
            return;
        }
        const std::int64_t owner = m_owner[static_cast<std::size_t>(b)];
        if (owner == key) {
            addOf(m_chainDamage, label + ": the chain loops back to block " + num(b));
            return;
        }
        if (owner != 0) {
            addOf(m_chainDamage, label + ": block " + num(b) + " also belongs to " + chainLabel(owner));
            return;
        }
        m_owner[static_cast<std::size_t>(b)] = key;
        std::uint8_t links[kOffBlockBytes];
        if (!readMemo(static_cast<std::uint64_t>(b) * kBlockSize, links, sizeof links)) {
            addOf(m_chainDamage, label + ": cannot read block " + num(b));
            return;
        }
        const std::int32_t used = get<std::int32_t>(links + kOffBlockUsed);
        if (used < 0 || used > static_cast<std::int32_t>(kBlockData))
            addOf(m_chainDamage, label + ": block " + num(b) + " says it holds " + num(used) +
                                     " bytes (0 to " + num(kBlockData) + ")");
        b = get<std::int32_t>(links + kOffBlockNext);
    }
}

void FileCheck::checkFreeList()
{
    addSurplus(m_chainDamage, "damaged chains");
    bool damaged = false;
    std::int64_t length = 0;
    for (std::int32_t b = m_memoFirstFree; b != 0;) {
        if (b < 1 || b >= m_memoBlocks) {
            add(Severity::Error, "the free list leads to block " + num(b) +
                                     ", outside the memo file's blocks 1 to " + num(m_memoBlocks - 1));
            damaged = true;
            break;
        }
        const std::int64_t owner = m_owner[static_cast<std::size_t>(b)];
        if (owner == -1) {
            add(Severity::Error, "the free list loops back to block " + num(b));
            damaged = true;
            break;
        }
        if (owner != 0) {
            add(Severity::Error, "block " + num(b) + " is on the free list and in use by " +
                                     chainLabel(owner) + "; it could be handed out twice");
            damaged = true;
            break;
        }
        m_owner[static_cast<std::size_t>(b)] = -1;
        ++length;
        std::uint8_t links[kOffBlockUsed];
        if (!readMemo(static_cast<std::uint64_t>(b) * kBlockSize, links, sizeof links)) {
            add(Severity::Error, "cannot read free block " + num(b));
            damaged = true;
            break;
        }
        b = get<std::int32_t>(links + kOffBlockNext);
    }
    if (!damaged && length != m_memoFreeCount)
        add(Severity::Warning, "the free list holds " + plural(length, "block", "blocks") +
                                   " but the header counts " + num(m_memoFreeCount));
    m_allChainsSeen = m_allChainsSeen && !damaged;
    if (!damaged && m_chainDamage.count == 0)
        add(Severity::Ok, "memo chains: " + plural(m_chains, "chain", "chains") + ", free list of " +
                              plural(length, "block", "blocks"));
}

void FileCheck::checkUnusedBlocks()
{
    // Blocks outside every chain and the free list are lost space: the store never hands them out.
    if (!m_allChainsSeen || m_chainDamage.count != 0) return;
    const auto lost =
        std::count(m_owner.begin() + std::min<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(m_owner.size())),
                   m_owner.end(), 0);
    if (lost > 0)
        add(Severity::Warning, plural(lost, "memo block belongs", "memo blocks belong") +
                                   " to no chain and is not on the free list; the space is not reused");
}

// ---- records -----------------------------------------------------------------------------------

void FileCheck::checkRecords()
{
    const std::int32_t size = m_header.recordSize;
    if (size < kRecordIdSize || m_presentRecords <= 0) {
        m_allChainsSeen = size >= kRecordIdSize && m_header.count >= 0;
        return;
    }
    const auto recordBytes = static_cast<std::size_t>(size);
    // A large enciphered file is read in blocks of a megabyte deciphered on several threads, as the
    // store's scans read it.
    const int threads = RecordStore::decipherThreads();
    const bool parallel = m_cipher && threads > 1 &&
                          static_cast<std::uint64_t>(m_presentRecords) * recordBytes >= kParallelReadBytes;
    const std::int64_t batch = std::max<std::int64_t>(
        1, static_cast<std::int64_t>((parallel ? kParallelBlockBytes : kBatchBytes) / recordBytes));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(batch, m_presentRecords)) *
                                     recordBytes);
    m_liveIds.reserve(static_cast<std::size_t>(m_presentRecords));
    bool readAll = true;
    for (std::int64_t start = 0; start < m_presentRecords; start += batch) {
        const std::int64_t n = std::min(batch, m_presentRecords - start);
        const std::uint64_t offset = m_dataStart + static_cast<std::uint64_t>(start) * recordBytes;
        if (!readData(offset, buffer.data(), static_cast<std::size_t>(n) * recordBytes,
                      parallel ? threads : 1)) {
            add(Severity::Error,
                "cannot read the records from offset " + num(static_cast<std::int64_t>(offset)));
            readAll = false;
            break;
        }
        for (std::int64_t i = 0; i < n; ++i)
            checkRecord(start + i, buffer.data() + static_cast<std::size_t>(i) * recordBytes);
    }
    m_allChainsSeen = readAll;

    std::sort(m_liveIds.begin(), m_liveIds.end());
    for (std::size_t i = 0; i < m_liveIds.size();) {
        std::size_t j = i + 1;
        while (j < m_liveIds.size() && m_liveIds[j] == m_liveIds[i])
            ++j;
        if (j - i > 1)
            addOf(m_duplicateId, "id " + num(m_liveIds[i]) + " is used by " +
                                     num(static_cast<std::int64_t>(j - i)) + " live records");
        i = j;
    }
    addSurplus(m_idBeyondNext, "ids at or past the next id");
    addSurplus(m_idZero, "records with id 0");
    addSurplus(m_duplicateId, "repeated ids");
    addSurplus(m_cutText, "cut texts");
    if (readAll && m_idBeyondNext.count + m_idZero.count + m_duplicateId.count == 0)
        add(Severity::Ok, "record ids: " + plural(m_presentRecords, "record", "records") + ", " +
                              num(m_liveRecords) + " live, " + num(m_deletedRecords) + " marked deleted" +
                              (m_deletedRecords > 0 ? " (purging removes them)" : ""));
}

void FileCheck::checkRecord(std::int64_t index, const std::uint8_t* record)
{
    const std::int32_t id = get<std::int32_t>(record);
    const std::string label = "record " + num(index + 1);
    if (id > 0) {
        ++m_liveRecords;
        m_liveIds.push_back(id);
        if (m_header.nextId > 0 && id >= m_header.nextId)
            addOf(m_idBeyondNext, label + ": id " + num(id) + " is not below the next id " +
                                      num(m_header.nextId) + "; a new record would repeat it");
    } else if (id == 0) {
        addOf(m_idZero, label + ": id 0 marks neither a live nor a deleted record");
    } else {
        ++m_deletedRecords;
    }
    if (!m_fieldsTrusted) return;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const FieldInfo& f = m_fields[i];
        if (f.type == FieldType::Text &&
            endsInsideCharacter(record + f.offset, static_cast<std::size_t>(f.width)))
            addOf(m_cutText, label + " (id " + num(id) + "), " + fieldLabel(i) +
                                 ": the text ends inside a double-byte character");
    }
    if (!m_memoUsable) return;
    for (std::size_t j = 0; j < m_memoFields.size(); ++j)
        checkChain(index, j, get<std::int32_t>(record + m_fields[m_memoFields[j]].offset));
}

} // namespace lumo::store
