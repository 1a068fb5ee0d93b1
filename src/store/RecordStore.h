#pragma once

#include "store/Condition.h"
#include "store/ErrorCode.h"
#include "store/FatalError.h"
#include "store/FieldDef.h"
#include "store/RecordFile.h"
#include "store/Value.h"

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::store {

class BlockPipeline;
class RecordStore;

// One record handed to a scan visitor.
class RecordView
{
public:
    std::int64_t index() const { return m_index; } // 0-based position in the file
    std::int32_t id() const;                       // negative when marked deleted
    // A field by 1-based number, read as readField reads it.
    Value field(int number) const;

private:
    friend class RecordStore;
    RecordView(RecordStore& store, RecordFile& file, const std::uint8_t* bytes, std::int64_t index)
        : m_store(store), m_file(file), m_bytes(bytes), m_index(index)
    {
    }
    RecordStore& m_store;
    RecordFile& m_file;
    const std::uint8_t* m_bytes;
    std::int64_t m_index;
};

// A record a delete by ids removed: its id and the values of all its fields.
struct RemovedRecord
{
    std::int32_t id = 0;
    std::vector<Value> values;
    bool operator==(const RemovedRecord&) const = default;
};

// Returns false to end the scan early.
using RecordVisitor = std::function<bool(const RecordView&)>;

// Options of open. The program itself passes only the password.
struct OpenOptions
{
    std::string alias;
    std::optional<int> readOnly;  // 1 = read-only
    std::optional<int> shareMode; // 1 or omitted: others may read and write; 2: may not read;
                                  // 3: may not write; other values: exclusive
    std::string password;         // raw bytes; empty = none
};

// The process's record files: the list of open files, the current file and its current record,
// and the last error. Every record operation acts on the current file. Texts (field names, Text
// values) are GBK bytes; file names and paths are UTF-8.
class RecordStore
{
public:
    explicit RecordStore(FatalHandler fatal = defaultFatalHandler);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    bool create(const std::string& fileName, const std::vector<FieldDef>& fields);
    bool open(const std::string& fileName, const OpenOptions& options = {});
    bool open(const std::string& fileName, std::string_view password);
    void close(std::string_view name = {});
    bool select(std::string_view name);
    // Makes this file current again, the very file even when another open file has the same
    // name; NotOpenByName when it is no longer open.
    bool select(const RecordFile* file);

    std::int32_t recordCount();
    bool goTo(std::int64_t number);
    void goFirst();
    bool isBeforeFirst();
    bool isAfterLast();

    bool addRecord(const std::vector<Value>& values);
    // Adds several records, one per row of values, as one change: all of them or none. The last
    // one becomes the current record. The ids the new records got go to *ids, in order.
    bool addRecords(const std::vector<std::vector<Value>>& rows, std::vector<std::int32_t>* ids = nullptr);
    bool modifyRecord(const std::vector<Value>& values);
    bool deleteRecord();
    bool purgeDeleted();

    // Records named by their ids, which stay with an entry however the records move. The id of
    // the current record (negative when marked deleted); 0 and an error when there is none.
    std::int32_t recordId();
    // Modifies the live record with this id, looked for at the current record first and, when
    // another process has moved it, in the whole file: from the look to the write one change, so
    // no other entry is ever written. NoCurrentRecord when no live record has the id (it was
    // deleted); the record modified becomes the current record.
    // With expected, the record is written only while it still holds those values (compared as
    // RecordFile::holdsValues does); one that holds others is left alone, NoCurrentRecord as for a
    // record that is gone. The values the record held before the write go to *before, every field.
    bool modifyRecordWithId(std::int32_t id, const std::vector<Value>& values,
                            const std::vector<Value>* expected = nullptr,
                            std::vector<Value>* before = nullptr);
    // Hands the record with this id to the visitor, looked for at the current record first and
    // else in the whole file, all under one lock: what is read is that record, whatever another
    // process moved meanwhile. False (NoCurrentRecord) when no record has the id.
    bool readRecordWithId(std::int32_t id, const RecordVisitor& visitor);
    // Marks the live records with these ids deleted and purges, as one change. Ids no live record
    // has go to *gone; the 1-based positions the records had go to *removed, in order. The current
    // record becomes 0.
    // With expected, one row of values for each id: a record that no longer holds its id's values
    // (compared as RecordFile::holdsValues does) is left alone, and its id goes to *gone too. The
    // records removed, with the values of every field, go to *removedRecords, in the order of
    // *removed.
    bool deleteRecordsWithIds(const std::vector<std::int32_t>& ids, std::vector<std::int32_t>* gone = nullptr,
                              std::vector<std::int32_t>* removed = nullptr,
                              const std::vector<std::vector<Value>>* expected = nullptr,
                              std::vector<RemovedRecord>* removedRecords = nullptr);

    Value readField(std::string_view name);
    Value readField(int number);
    // A field named by a value: a text is a name, a number a 1-based field number (a real number
    // is cut to an integer); anything else is a fatal error.
    Value readFieldBy(const Value& field);

    bool find(const Condition& condition);
    double sum(const ValueExpression& expression, const Condition& condition = Condition(true));
    bool setPassword(std::string_view password);

    // Copies the current file's data file (and memo file), as it stands between changes, to a new
    // file at path (UTF-8), synced. Others may read meanwhile; no change runs while it copies.
    bool copyCurrentTo(const std::string& path);
    // Puts the records of another record file in place of the current file's, as one change:
    // whole or not at all, and seen at once by every process that has the file open. The source
    // must have the same password and the same field table, and no memo fields.
    bool replaceCurrentWith(const std::string& sourcePath);

    // Reads every record of the current file in order, under one whole-file lock, in batches of
    // at most 163840 bytes; an enciphered file of some size is read in blocks of about a megabyte,
    // deciphered on several threads (see setDecipherThreads). The visitor runs on the calling
    // thread, record after record in file order. Inside the visitor readField reads the visited
    // record. Changes nothing.
    bool scan(const RecordVisitor& visitor);

    // The number of threads a scan, sum, look-up by id or purge deciphers an enciphered file on;
    // 0 (the default) takes the machine's cores, at most 4. A read under half a megabyte always
    // runs on the calling thread. Tests set it to check that the records do not depend on it.
    static void setDecipherThreads(int threads);
    static int decipherThreads();

    int lastError() const { return m_lastError; }
    // Records the error of a file operation made beside the store (making a new file).
    void setLastError(int code) { m_lastError = code; }
    RecordFile* current() { return m_current; }
    const std::vector<std::unique_ptr<RecordFile>>& openFiles() const { return m_files; }
    // The receiver of the store's fatal error. The first fatal error stops the store for good:
    // the operation that raised it ends with its error result, every file is closed and then the
    // handler is called, and every later operation fails (NotOpen) without touching a file.
    void setFatalHandler(FatalHandler handler) { m_fatal = std::move(handler); }
    // Whether a fatal error stopped the store.
    bool stopped() const { return m_stopped; }

private:
    friend class RecordView;

    // Runs an operation so that no exception leaves the store: running out of memory gives
    // OutOfMemory, anything else Unknown, and the operation's error result.
    // A store stopped by a fatal error refuses the operation; a fatal error raised inside it ends
    // it, and the outermost operation closes the files and calls the handler on its way out.
    template <class R, class F> R guarded(R onError, F&& body)
    {
        if (m_stopped) return fail(err::NotOpen), onError;
        R result = onError;
        ++m_depth;
        try {
            result = body();
        } catch (const std::bad_alloc&) {
            fail(err::OutOfMemory);
        } catch (...) {
            fail(err::Unknown);
        }
        --m_depth;
        if (!m_stopped) return result;
        fail(err::NotOpen);
        if (m_depth == 0) stop();
        return onError;
    }
    bool openFile(const std::string& fileName, const OpenOptions& options);
    // Runs one change of a file under its whole-file lock as one journaled transaction: the body
    // returns 0 or an error code, and the change reaches the disk whole or not at all. On failure
    // the current record is what it was before.
    bool change(RecordFile& file, const std::function<int()>& body);
    // Appends one record inside a change; *count and *nextId follow the header as it goes.
    int append(RecordFile& file, const std::vector<Value>& values, std::int32_t* count, std::int32_t* nextId);
    int readCurrentRecord(RecordFile& file, std::vector<std::uint8_t>& record);
    int purge(RecordFile& file);
    // Inside a change: the position of the live record with the id, tried at hint first; -1 when
    // there is none.
    std::int64_t positionOfId(RecordFile& file, std::int32_t id, std::int64_t hint, int* error);
    // The position of the live record with the id found by halving the records by their ids, one id
    // read per step; -1 when halving does not find it (no such record, or ids out of order).
    std::int64_t searchOrderedId(RecordFile& file, std::int32_t count, std::int32_t id, int* error);

    bool fail(int code);
    bool succeed();
    RecordFile* find(std::string_view name) const;
    RecordFile* requireCurrent();
    bool checkValues(const RecordFile& file, const std::vector<Value>& values);
    Value readFieldAt(RecordFile& file, int index);
    void raiseFatal(const FatalError& error);
    // Closes every file, then hands the fatal error to the handler. Runs only when no operation is
    // under way, so that nothing still refers to a file or holds its lock.
    void stop();
    // Visits the records from the first in batches; the visitor may stop the walk.
    int forEachBatch(RecordFile& file, std::int32_t count,
                     const std::function<bool(std::int64_t index, std::uint8_t* record)>& visit);
    // The records of the blocks the pipeline hands over, visited in order from the first.
    int visitBlocks(RecordFile& file, BlockPipeline& pipeline,
                    const std::function<bool(std::int64_t index, std::uint8_t* record)>& visit);

    std::vector<std::unique_ptr<RecordFile>> m_files;
    RecordFile* m_current = nullptr;
    int m_lastError = 0;
    FatalHandler m_fatal;
    bool m_stopped = false;
    std::optional<FatalError> m_fatalError;
    int m_depth = 0; // operations under way, one inside another (a scan's visitor reads a field)

    // The record a Condition, a value expression or a scan visitor is looking at.
    struct RecordUnderTest
    {
        RecordFile* file = nullptr;
        const std::uint8_t* bytes = nullptr;
    };
    RecordUnderTest m_underTest;
};

} // namespace lumo::store
