#pragma once

#include "store/CipheredFile.h"
#include "store/FileFormat.h"
#include "store/Journal.h"
#include "store/LockTable.h"
#include "store/MemoFile.h"
#include "store/OpenRepair.h"
#include "store/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumo::store {

// One open record file: the data file with its field table and, when it has Memo or Bytes
// fields, its memo file; the current record and the byte-range locks held.
class RecordFile
{
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::string& fullPath() const { return m_fullPath; }
    const std::string& baseName() const { return m_baseName; }
    const std::string& alias() const { return m_alias; }
    // The header and the field table as open read and checked them. The record count and next id
    // are those of that moment (the count as open repaired it); changes move them on in the file.
    const format::Header& header() const { return m_header; }
    const std::vector<format::FieldInfo>& fields() const { return m_fields; }
    std::int32_t recordSize() const { return m_recordSize; }
    std::uint64_t dataStart() const { return m_dataStart; }
    std::int64_t currentRecord() const { return m_current; }
    // The id the last successful add through this handle gave its (last) record; 0 before any.
    std::int32_t lastAddedId() const { return m_lastAddedId; }
    bool isReadOnly() const { return m_readOnly; }
    bool hasMemo() const { return m_memo != nullptr; }

    // What open repaired (and reported, see OpenRepair.h).
    const OpenRepair& repair() const { return m_repair; }

    // The 0-based index of a field by name (ASCII letters compared case-insensitively), or -1.
    int fieldIndex(std::string_view name) const;

    // The value of a field from its bytes in a record held in memory; errors (memo reads) go to
    // *error and give the empty value.
    Value decodeField(const format::FieldInfo& field, const std::uint8_t* fieldBytes, int* error);
    // Stores a value into the field's bytes of a record held in memory; Memo and Bytes values are
    // written to the memo file through the block reference already there.
    int encodeField(const format::FieldInfo& field, const Value& value, std::uint8_t* fieldBytes);
    // Stores the given values, one per field in field order, into a record held in memory; fields
    // without a value are left as they are.
    int encodeValues(const std::vector<Value>& values, std::uint8_t* record);
    // Every field's value of a record held in memory, in field order.
    int decodeValues(const std::uint8_t* record, std::vector<Value>* values);
    // Whether a record held in memory holds the given values, one per field in field order, each
    // compared as the field would store it: numbers and dates by their stored bytes, texts by their
    // bytes as cut to the field's width. A value not given matches anything; a value of a type the
    // field does not take matches nothing.
    int holdsValues(const std::uint8_t* record, const std::vector<Value>& values, bool* same);

    // One atomic change of the file's data and memo files: while it lives, their reads and writes
    // go through a journaled transaction; without commit() nothing of it stays.
    class Change
    {
    public:
        explicit Change(RecordFile& file);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        // Routes the memo file through the change too, once it is open.
        void attachMemo();
        int commit() { return m_transaction.commit(); }

    private:
        RecordFile& m_file;
        Transaction m_transaction;
    };

private:
    friend class RecordStore;

    std::uint64_t recordOffset(std::int64_t index) const
    {
        return m_dataStart + static_cast<std::uint64_t>(index) * static_cast<std::uint64_t>(m_recordSize);
    }

    // Locks. None are taken when the file was opened without sharing; while the whole file is
    // locked, header and record locks are not taken either. Reads take shared locks, so readers
    // never keep each other out; changes take the whole file exclusively. The first lock an
    // operation takes also rolls back a change that another process left unfinished (a journal
    // beside the file), under the whole-file lock, so no operation ever reads a half-changed file.
    int lockWhole(ScopedLock& lock, int waitMs = 0, bool exclusive = true);
    int lockByte(std::uint64_t offset, ScopedLock& lock, int waitMs = 0);
    int lockRange(std::uint64_t offset, std::uint64_t length, ScopedLock& lock, int waitMs, bool exclusive);
    // Whether a journal beside the file holds a change in flight, or left by a process that died.
    bool journalPending() const;
    // Rolls back a left-over journal; the caller holds the whole-file lock.
    int recover();

    // The header's record count, read from the file every time and held to the whole records the
    // file holds, so a damaged or hostile count never sends a read or write past the end.
    int readCount(std::int32_t* count);

    std::string m_fullPath;
    std::string m_baseName;
    std::string m_alias;
    std::string m_journalPath;
    std::string m_memoPath;
    OpenRepair m_repair;
    CipheredFile m_data;
    std::unique_ptr<MemoFile> m_memo;
    format::Header m_header;
    std::vector<format::FieldInfo> m_fields;
    // The header's record size and where the records start, at hand for record offsets.
    std::int32_t m_recordSize = 0;
    std::uint64_t m_dataStart = 0;
    std::int64_t m_current = 0;
    std::int32_t m_lastAddedId = 0;
    bool m_readOnly = false;
    bool m_takesLocks = true;
    LockTable m_locks;
};

} // namespace lumo::store
