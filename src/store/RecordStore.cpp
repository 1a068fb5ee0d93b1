/*
 * RecordStore keeps the record files it has opened, one of them current, and carries out every
 * operation on them: create and open, moving the position, adding, changing, deleting and purging
 * records, reading fields, scans, copies and password changes. Each change runs through change(),
 * which takes the whole file exclusively and wraps the body in a RecordFile::Change that stays
 * only if committed; reads take shared whole-file or per-record byte locks instead. fail() and
 * succeed() keep the last error code, while raiseFatal() ends the store's work and closes every
 * file. While a condition, expression or visitor runs, m_underTest points field reads at the
 * record held in memory rather than at the current record. Scans read records in batches,
 * deciphered on several threads when the file is enciphered and large.
 */
#include "store/RecordStore.h"

#include "store/BlockPipeline.h"
#include "store/DataHeader.h"
#include "store/ErrorCode.h"
#include "store/FileNames.h"
#include "store/OleDate.h"
#include "store/cipher/PageCipher.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace lumo::store {
using namespace format;

namespace {

// recordCount waits this long for the header's count lock; every other lock fails at once.
constexpr int kCountLockWaitMs = 2000;
// setPassword re-enciphers a file in steps of this many bytes.
constexpr std::size_t kReencipherStep = 10240;

// Upper bound on the thread count decipherThreads() takes from the hardware when none has been
// set.
constexpr int kMostDecipherThreads = 4;

// Shared by every store in the process; 0 means the count comes from the hardware.
std::atomic<int> s_decipherThreads{0};

// Whole records that fit in `bytes`, never less than 1, so a record larger than a batch is still
// read one at a time. Example: bytes 1000 and recordSize 300 give 3; recordSize 2000 gives 0,
// raised to 1.
std::int64_t batchRecords(std::int32_t recordSize, std::size_t bytes = kBatchBytes)
{
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(bytes) / recordSize);
}

// How a walk over `count` records of a file reads them: the threads that decipher a block and the
// records in a block.
struct BlockPlan
{
    int threads = 1;
    std::int64_t records = 0;
};

// Parallel deciphering pays only when there is a cipher, more than one thread, and at least
// kParallelReadBytes to read; otherwise one thread reads blocks of kBatchBytes. A negative count
// counts as no bytes.
BlockPlan planBlocks(CipheredFile& data, std::int32_t recordSize, std::int32_t count)
{
    const int threads = RecordStore::decipherThreads();
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(std::max(count, 0)) * static_cast<std::uint64_t>(recordSize);
    // The parallel plan uses its own, larger block size so each thread gets a useful share of a
    // block.
    if (data.cipher() && threads > 1 && bytes >= kParallelReadBytes)
        return {threads, batchRecords(recordSize, kParallelBlockBytes)};
    return {1, batchRecords(recordSize)};
}

// Reads exactly n bytes of records at offset, deciphered on plan.threads threads.
int readBlock(CipheredFile& data, const BlockPlan& plan, std::uint64_t offset, std::uint8_t* buffer,
              std::size_t n)
{
    // With one thread the CipheredFile reads the records itself, with RecordReadFailed as the code
    // for a failed read.
    if (plan.threads <= 1) return data.readExact(offset, buffer, n, err::RecordReadFailed);
    std::size_t got = 0;
    // With several threads the stored bytes are read as they are and deciphered here, keyed by
    // their file offset; a short read counts as RecordReadFailed.
    if (const int rc = data.readPlain(offset, buffer, n, &got); rc != 0) return rc;
    if (got != n) return err::RecordReadFailed;
    try {
        // An out_of_range from the cipher becomes SeekFailed, the same code the pipeline setup in
        // forEachBatch reports.
        data.cipher()->applyParallel(offset, buffer, n, plan.threads);
    } catch (const std::out_of_range&) {
        return err::SeekFailed;
    }
    return 0;
}

// Deciphers [4, end) of a file with one password and enciphers it with another. The bytes go
// through the file's transaction as they are on the disk.
int reencipher(CipheredFile& file, std::string_view oldPassword, std::string_view newPassword)
{
    // An empty password means no cipher on that side, so the same loop adds, removes or changes a
    // password.
    std::optional<PageCipher> oldCipher, newCipher;
    if (!oldPassword.empty()) oldCipher.emplace(oldPassword);
    if (!newPassword.empty()) newCipher.emplace(newPassword);
    std::uint64_t length = 0;
    if (file.size(&length) != 0) return err::PasswordChangeFailed;
    std::vector<std::uint8_t> buffer(kReencipherStep);
    // Bytes 0 to 3 hold the magic, which stays plain and which setPassword writes afterwards. Each
    // step deciphers and enciphers at the same offset, since the cipher is keyed by position.
    // Example: length 25000 gives steps at 4 (10240 bytes), 10244 (10240) and 20484 (4516).
    for (std::uint64_t at = 4; at < length; at += kReencipherStep) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kReencipherStep, length - at));
        std::size_t got = 0;
        if (file.readPlain(at, buffer.data(), n, &got) != 0 || got != n) return err::PasswordChangeFailed;
        if (oldCipher) oldCipher->apply(at, buffer.data(), n);
        if (newCipher) newCipher->apply(at, buffer.data(), n);
        if (file.writePlain(at, buffer.data(), n) != 0) return err::PasswordChangeFailed;
    }
    return 0;
}

} // namespace

// The first four bytes of a record are its id; deleteRecord stores it negated.
std::int32_t RecordView::id() const
{
    return get<std::int32_t>(m_bytes);
}

// Field numbers are 1-based. One out of range is a fatal error, not an ordinary failure; a
// decoding error sets the last error but still returns what decodeField gave.
Value RecordView::field(int number) const
{
    if (number < 1 || number > static_cast<int>(m_file.fields().size())) {
        m_store.raiseFatal(FatalError::noSuchField());
        return {};
    }
    const FieldInfo& f = m_file.fields()[static_cast<std::size_t>(number - 1)];
    int error = 0;
    Value v = m_file.decodeField(f, m_bytes + f.offset, &error);
    if (error != 0)
        m_store.fail(error);
    else
        m_store.succeed();
    return v;
}

RecordStore::RecordStore(FatalHandler fatal) : m_fatal(std::move(fatal)) {}

RecordStore::~RecordStore() = default;

// Returning false lets callers write `return fail(code)`. find passes 0 so "no match" gives false
// while leaving no error.
bool RecordStore::fail(int code)
{
    m_lastError = code;
    return false;
}

bool RecordStore::succeed()
{
    m_lastError = 0;
    return true;
}

// stop() runs here only when m_depth is 0; otherwise m_stopped and the saved error stay set, and
// the scan loops below see m_stopped and end their visits.
void RecordStore::raiseFatal(const FatalError& error)
{
    // The first fatal error ends the store's work; what follows it is not reported again.
    if (m_stopped) return;
    m_stopped = true;
    m_fatalError = error;
    if (m_depth == 0) stop();
}

// Clearing m_files destroys every open RecordFile. The saved error is taken out before the handler
// runs, so a given fatal error reaches the handler once.
void RecordStore::stop()
{
    m_underTest = {};
    m_current = nullptr;
    m_files.clear();
    if (!m_fatalError) return;
    const FatalError error = *std::exchange(m_fatalError, std::nullopt);
    if (m_fatal)
        m_fatal(error);
    else
        defaultFatalHandler(error);
}

// Sets NoCurrentFile and returns null; on success it leaves the last error alone.
RecordFile* RecordStore::requireCurrent()
{
    if (!m_current) fail(err::NoCurrentFile);
    return m_current;
}

// ---- files -------------------------------------------------------------------------------------

bool RecordStore::create(const std::string& fileName, const std::vector<FieldDef>& fields)
{
    // The field list ends at the first empty name. Example: A, B, "", C defines A and B only.
    return guarded(false, [&] {
        if (fileName.empty()) return fail(err::FileNotFound);
        std::vector<FieldDef> defs;
        for (const FieldDef& f : fields) {
            if (f.name.empty()) break;
            defs.push_back(f);
        }
        if (defs.empty()) return fail(err::NoFields);
        for (const FieldDef& f : defs) {
            if (!isValidFieldName(f.name)) return fail(err::BadFieldName);
            if (!isValidFieldType(f.type)) return fail(err::BadFieldType);
            // Only Text fields carry a width that has to lie in 1..kMaxTextWidth; for other types
            // the width is not checked here.
            if (f.type == static_cast<std::int32_t>(FieldType::Text) &&
                (f.width < 1 || f.width > kMaxTextWidth))
                return fail(err::BadFieldWidth);
        }
        // Names are compared pairwise, ASCII case ignored, so "Name" and "NAME" collide.
        for (std::size_t i = 0; i < defs.size(); ++i)
            for (std::size_t j = i + 1; j < defs.size(); ++j)
                if (text::equalsIgnoreAsciiCase(defs[i].name, defs[j].name))
                    return fail(err::DuplicateFieldName);

        // layoutFields fixes each field's offset and sets recordSize for the header.
        std::int32_t recordSize = 0;
        const std::vector<FieldInfo> infos = layoutFields(defs, recordSize);
        const std::string name = withDefaultExtension(fileName);
        const double created = ole::now();

        // The file is exactly header plus descriptors, zero-filled otherwise, so open finds no
        // whole records after dataStart.
        std::vector<std::uint8_t> bytes(dataStart(static_cast<std::int32_t>(infos.size())), 0);
        Header h;
        std::memcpy(h.magic.data(), kMagicPlain, 4);
        h.created = created;
        h.recordSize = recordSize;
        encodeHeader(h, bytes.data());
        put(bytes.data() + kOffFieldCount, static_cast<std::int32_t>(infos.size()));
        for (std::size_t i = 0; i < infos.size(); ++i)
            encodeDescriptor(infos[i], bytes.data() + kOffDescriptors + i * kDescriptorSize);

        PlatformFile file;
        // The data file is synced to disk before the memo file is created.
        if (const int rc = file.open(name, PlatformFile::Mode::CreateWrite); rc != 0) return fail(rc);
        if (const int rc = file.writeAt(0, bytes.data(), bytes.size()); rc != 0) return fail(rc);
        if (const int rc = file.sync(); rc != 0) return fail(rc);
        file.close();
        // Only a table with a Memo or Bytes field gets a memo file, created with the same creation
        // time as the data file.
        if (std::any_of(infos.begin(), infos.end(), [](const FieldInfo& f) { return isMemoField(f.type); }))
            if (MemoFile::create(memoFileName(name), created) != 0) return fail(err::MemoCreateFailed);
        return succeed();
    });
}

// Shorthand for an open with only a password; every other option keeps its default.
bool RecordStore::open(const std::string& fileName, std::string_view password)
{
    OpenOptions options;
    options.password = password;
    return open(fileName, options);
}

bool RecordStore::open(const std::string& fileName, const OpenOptions& options)
{
    return guarded(false, [&] { return openFile(fileName, options); });
}

bool RecordStore::openFile(const std::string& fileName, const OpenOptions& options)
{
    if (fileName.empty()) return fail(err::FileNotFound);
    // An alias must convert from UTF-8 to GBK and pass the name check in its GBK form.
    if (!options.alias.empty()) {
        const auto alias = text::utf8ToGbk(options.alias);
        if (!alias || !isValidFieldName(*alias, false)) return fail(err::BadAlias);
    }
    const std::string name = withDefaultExtension(fileName);
    const std::string path = fullPath(name);
    // The full path is compared with ASCII case ignored, so the same file under a differently
    // cased path counts as already open.
    for (const auto& f : m_files)
        if (text::equalsIgnoreAsciiCase(f->m_fullPath, path)) return fail(err::AlreadyOpen);

    auto file = std::make_unique<RecordFile>();
    RecordFile& rf = *file;
    rf.m_fullPath = path;
    rf.m_journalPath = journalPath(path);
    rf.m_memoPath = memoFileName(path);
    // readOnly is taken as 1 or not; any other value opens for writing. Share mode 1 (the default)
    // and 3 take locks; 2 and anything outside 1..3 take none.
    rf.m_readOnly = options.readOnly.value_or(0) == 1;
    const int share = options.shareMode.value_or(1);
    rf.m_takesLocks = share == 1 || share == 3;
    const PlatformFile::Share shareMode = share == 1   ? PlatformFile::Share::ReadWrite
                                          : share == 2 ? PlatformFile::Share::WriteOnly
                                          : share == 3 ? PlatformFile::Share::ReadOnly
                                                       : PlatformFile::Share::None;
    if (const int rc = rf.m_data.raw().open(
            path, rf.m_readOnly ? PlatformFile::Mode::Read : PlatformFile::Mode::ReadWrite, shareMode);
        rc != 0)
        return fail(rc);

    // The whole-file lock also rolls back a change left unfinished by a process that died.
    ScopedLock whole;
    // Exclusive and without waiting: if another handle holds any lock, the open fails at once.
    if (const int rc = rf.lockWhole(whole); rc != 0) return fail(rc);
    // The repairs below are one change: whole or not at all.
    RecordFile::Change change(rf);

    // The header: magic and password first, then the counts and the field table.
    std::uint8_t head[kOffDescriptors];
    std::size_t got = 0;
    // The raw, unciphered bytes; fewer than asked for are passed on as `got` for decodeHead to
    // judge.
    if (rf.m_data.raw().readAt(0, head, sizeof head, &got) != 0) return fail(err::NotRecordFile);
    Header h;
    if (const HeadFault fault = decodeHead(head, got, options.password, h); fault != HeadFault::None)
        return fail(headRefusal(fault));
    // The password is installed only for an enciphered file and only after decodeHead has accepted
    // it; reads from here on are deciphered.
    if (h.ciphered()) rf.m_data.setPassword(options.password);
    if (const int rc = headerFlaws(h).refusal(); rc != 0) return fail(rc);
    std::uint64_t length = 0;
    if (const int rc = rf.m_data.size(&length); rc != 0) return fail(rc);
    // The field count is checked against the file length before any descriptor is read.
    if (fieldCountFault(h, length) != FieldCountFault::None) return fail(err::NotRecordFile);
    // Reads through the cipher; any failure to read every byte makes the file not a record file.
    const auto read = [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
        return rf.m_data.readExact(offset, out, n, err::NotRecordFile) == 0;
    };
    // Any descriptor that does not decode cleanly rejects the file, as does a field reaching past
    // the record size.
    if (!readFieldTable(h, read, rf.m_fields, [](std::size_t, DescriptorFault fault) { return !fault; }) ||
        !fieldsFitRecord(rf.m_fields, h.recordSize))
        return fail(err::NotRecordFile);
    rf.m_header = h;
    rf.m_recordSize = h.recordSize;
    rf.m_dataStart = h.dataStart();

    // Size repair: the count follows the whole records present, and a torn or surplus tail goes.
    const std::uint64_t complete = (length - rf.m_dataStart) / static_cast<std::uint64_t>(h.recordSize);
    const std::uint64_t kept = std::min<std::uint64_t>(complete, static_cast<std::uint64_t>(h.count));
    // Read-only refuses only missing records; a surplus tail is left in place and the file opens.
    if (complete < static_cast<std::uint64_t>(h.count) && rf.m_readOnly) return fail(err::FileSizeError);
    // A file whose length already matches kept records is left untouched and nothing is reported.
    if (!rf.m_readOnly && length != rf.recordOffset(static_cast<std::int64_t>(kept))) {
        if (kept != static_cast<std::uint64_t>(h.count)) {
            if (const int rc = rf.m_data.writeInt32(kOffCount, static_cast<std::int32_t>(kept)); rc != 0)
                return fail(rc);
            rf.m_header.count = static_cast<std::int32_t>(kept);
        }
        if (const int rc = rf.m_data.truncate(rf.recordOffset(static_cast<std::int64_t>(kept))); rc != 0)
            return fail(rc);
        rf.m_repair.recordsBefore = h.count;
        rf.m_repair.recordsAfter = static_cast<std::int64_t>(kept);
        rf.m_repair.bytesCut = length - rf.recordOffset(static_cast<std::int64_t>(kept));
    }

    // The memo file is attached to the change before it opens, so repairs its open makes are
    // committed or dropped together with the data file's.
    if (std::any_of(rf.m_fields.begin(), rf.m_fields.end(),
                    [](const FieldInfo& f) { return isMemoField(f.type); })) {
        rf.m_memo = std::make_unique<MemoFile>();
        change.attachMemo();
        if (const int rc = rf.m_memo->open(memoFileName(name), rf.m_readOnly, options.password, h.version,
                                           &rf.m_repair.memoBlocksLost);
            rc != 0)
            return fail(rc);
    }
    // If the commit fails, the repairs are gone and the file is not added to the store.
    if (const int rc = change.commit(); rc != 0) return fail(rc);
    reportRepair(path, rf.m_repair);

    rf.m_baseName = baseName(name);
    rf.m_alias = options.alias;
    rf.m_current = 0;
    // The whole-file lock covers only the open; later operations take their own locks.
    whole.release();
    // Files are held by unique_ptr, so m_current and other RecordFile pointers stay valid while
    // other files are added or removed.
    m_files.push_back(std::move(file));
    m_current = &rf;
    return succeed();
}

// Three passes: aliases first, then base names, then full paths, each newest file first. Example:
// two files both named "a" in different folders; find("a") returns the one opened later.
RecordFile* RecordStore::find(std::string_view name) const
{
    if (name.empty()) return nullptr;
    const auto pass = [&](auto key) -> RecordFile* {
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            if (text::equalsIgnoreAsciiCase(key(**it), name)) return it->get();
        return nullptr;
    };
    if (auto* f = pass([](const RecordFile& f) -> const std::string& { return f.alias(); })) return f;
    if (auto* f = pass([](const RecordFile& f) -> const std::string& { return f.baseName(); })) return f;
    return pass([](const RecordFile& f) -> const std::string& { return f.fullPath(); });
}

// An empty name means the current file. An unknown name does nothing and leaves the last error as
// it was. Erasing the entry destroys the RecordFile and its handles.
void RecordStore::close(std::string_view name)
{
    RecordFile* file = name.empty() ? m_current : find(name);
    if (!file) return;
    if (file == m_current) m_current = nullptr;
    std::erase_if(m_files, [file](const auto& f) { return f.get() == file; });
    succeed();
}

bool RecordStore::select(std::string_view name)
{
    RecordFile* file = find(name);
    if (!file) return fail(err::NotOpenByName);
    m_current = file;
    return succeed();
}

// Only a pointer to a file this store has open is accepted.
bool RecordStore::select(const RecordFile* file)
{
    const auto open =
        std::find_if(m_files.begin(), m_files.end(), [file](const auto& f) { return f.get() == file; });
    if (file == nullptr || open == m_files.end()) return fail(err::NotOpenByName);
    m_current = open->get();
    return succeed();
}

// ---- position ----------------------------------------------------------------------------------

std::int32_t RecordStore::recordCount()
{
    // The only lock that waits (kCountLockWaitMs) is this one, on the count's byte; readCount then
    // holds the count to the whole records present.
    return guarded(std::int32_t{0}, [&]() -> std::int32_t {
        RecordFile* file = requireCurrent();
        if (!file) return 0;
        ScopedLock lock;
        // The comma expression records the error and returns 0.
        if (const int rc = file->lockByte(kOffCount, lock, kCountLockWaitMs); rc != 0) return fail(rc), 0;
        std::int32_t count = 0;
        if (file->readCount(&count) != 0) return fail(err::CountReadFailed), 0;
        succeed();
        return count;
    });
}

// Numbers are 1-based and clamped into the file. Example with 10 records: goTo(0) gives index 0,
// goTo(3) gives 2, goTo(15) gives 9. m_lastError is checked because a failed count also returns 0.
bool RecordStore::goTo(std::int64_t number)
{
    RecordFile* file = requireCurrent();
    if (!file) return false;
    const std::int32_t count = recordCount();
    if (m_lastError != 0) return false;
    file->m_current = count == 0 ? 0 : std::clamp<std::int64_t>(number - 1, 0, count - 1);
    return succeed();
}

// The count is not read, so index 0 is set even in an empty file.
void RecordStore::goFirst()
{
    if (RecordFile* file = requireCurrent()) {
        file->m_current = 0;
        succeed();
    }
}

// An empty file is both before the first and after the last record; a failed count read also gives
// 0 and so true.
bool RecordStore::isBeforeFirst()
{
    RecordFile* file = requireCurrent();
    if (!file) return false;
    const std::int32_t count = recordCount();
    return count == 0 || file->m_current < 0;
}

bool RecordStore::isAfterLast()
{
    RecordFile* file = requireCurrent();
    if (!file) return false;
    const std::int32_t count = recordCount();
    return count == 0 || file->m_current >= count;
}

// ---- records -----------------------------------------------------------------------------------

bool RecordStore::checkValues(const RecordFile& file, const std::vector<Value>& values)
{
    // Only the first min(fields, values) are checked; values beyond the field count and values not
    // given are not checked. Success returns true without clearing the last error.
    const std::size_t n = std::min(file.fields().size(), values.size());
    for (std::size_t i = 0; i < n; ++i)
        if (values[i].isGiven() && !values[i].fits(file.fields()[i].type)) return fail(err::TypeMismatch);
    return true;
}

// Exclusive without waiting. Leaving the inner block releases the Change and then the lock, and a
// Change not committed drops the body's writes. Bodies move m_current, so on failure it goes back
// to where it was.
bool RecordStore::change(RecordFile& file, const std::function<int()>& body)
{
    const std::int64_t current = file.m_current;
    int rc = 0;
    {
        ScopedLock whole;
        rc = file.lockWhole(whole);
        if (rc == 0) {
            RecordFile::Change change(file);
            rc = body();
            // A fatal error inside the change leaves the file as it was.
            if (rc == 0 && m_stopped) rc = err::NotOpen;
            if (rc == 0) rc = change.commit();
        }
    }
    if (rc != 0) {
        file.m_current = current;
        return fail(rc);
    }
    return succeed();
}

bool RecordStore::addRecord(const std::vector<Value>& values)
{
    return addRecords({values});
}

// Every row is type-checked before anything is written, and all rows go in one change: all are
// added or none.
bool RecordStore::addRecords(const std::vector<std::vector<Value>>& rows, std::vector<std::int32_t>* ids)
{
    if (ids) ids->clear();
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file) return false;
        for (const auto& values : rows)
            if (!checkValues(*file, values)) return false;
        std::int32_t firstId = 0;
        const bool done = change(*file, [&] {
            // The count and the next id sit side by side at kOffCount and are read and written
            // back as one 8-byte unit.
            std::uint8_t counts[8];
            if (file->m_data.readExact(kOffCount, counts, 8, err::CountReadFailed) != 0)
                return err::CountReadFailed;
            // A negative count is a damaged header: taken as 0 it would put the new record over
            // the first one, so nothing is written.
            if (get<std::int32_t>(counts) < 0) return err::NotRecordFile;
            std::int32_t count = 0;
            // readCount's count, held to whole records, decides where records are appended, not
            // the raw count read above.
            if (file->readCount(&count) != 0) return err::CountReadFailed;
            // A next id below 1 is taken as 1, so the first record of a fresh file gets id 1.
            std::int32_t nextId = std::max(1, get<std::int32_t>(counts + 4));
            firstId = nextId;
            for (const auto& values : rows)
                if (const int rc = append(*file, values, &count, &nextId); rc != 0) return rc;
            // Whatever lay past the records (a tail the count did not cover) goes.
            if (const int rc = file->m_data.truncate(file->recordOffset(count)); rc != 0) return rc;
            put(counts, count);
            put(counts + 4, nextId);
            if (const int rc = file->m_data.write(kOffCount, counts, 8); rc != 0) return rc;
            // Example: next id 7 and three rows give ids 7, 8 and 9, next id 10, lastAddedId 9,
            // and the last record as current.
            file->m_current = count - 1;
            file->m_lastAddedId = nextId - 1;
            return 0;
        });
        // The records were appended with ids one after another.
        if (done && ids)
            for (std::size_t i = 0; i < rows.size(); ++i)
                ids->push_back(firstId + static_cast<std::int32_t>(i));
        return done;
    });
}

// The checks keep ++*count and ++*nextId from overflowing; reaching the limit is reported as
// DiskFull. The record starts zeroed, so fields without a value are stored as zero bytes behind
// the id.
int RecordStore::append(RecordFile& file, const std::vector<Value>& values, std::int32_t* count,
                        std::int32_t* nextId)
{
    if (*count == INT32_MAX || *nextId == INT32_MAX) return err::DiskFull;
    std::vector<std::uint8_t> record(static_cast<std::size_t>(file.m_recordSize), 0);
    put(record.data(), *nextId);
    if (const int rc = file.encodeValues(values, record.data()); rc != 0) return rc;
    if (const int rc = file.m_data.write(file.recordOffset(*count), record.data(), record.size()); rc != 0)
        return rc;
    ++*count;
    ++*nextId;
    return 0;
}

// The count is read anew each time, so records removed by another process make the position
// invalid here rather than giving a read past the end.
int RecordStore::readCurrentRecord(RecordFile& file, std::vector<std::uint8_t>& record)
{
    std::int32_t count = 0;
    if (file.readCount(&count) != 0) return err::CountReadFailed;
    if (file.m_current < 0 || file.m_current >= count) return err::NoCurrentRecord;
    record.resize(static_cast<std::size_t>(file.m_recordSize));
    return file.m_data.readExact(file.recordOffset(file.m_current), record.data(), record.size(),
                                 err::RecordReadFailed);
}

// The write starts at byte 4, so the id stays as it is; a record marked deleted keeps its negative
// id.
bool RecordStore::modifyRecord(const std::vector<Value>& values)
{
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file || !checkValues(*file, values)) return false;
        return change(*file, [&] {
            std::vector<std::uint8_t> record;
            if (const int rc = readCurrentRecord(*file, record); rc != 0) return rc;
            if (const int rc = file->encodeValues(values, record.data()); rc != 0) return rc;
            return file->m_data.write(file->recordOffset(file->m_current) + 4, record.data() + 4,
                                      record.size() - 4);
        });
    });
}

// Deleting negates the id (12 becomes -12); the record stays in the file until a purge. A record
// already marked is left alone and the call still succeeds.
bool RecordStore::deleteRecord()
{
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file) return false;
        return change(*file, [&] {
            std::vector<std::uint8_t> record;
            if (const int rc = readCurrentRecord(*file, record); rc != 0) return rc;
            const std::int32_t id = get<std::int32_t>(record.data());
            return id > 0 ? file->m_data.writeInt32(file->recordOffset(file->m_current), -id) : 0;
        });
    });
}

// The record's first byte is locked shared while it is read; with a negative position no lock is
// taken and readCurrentRecord reports NoCurrentRecord. A deleted record gives its negative id.
std::int32_t RecordStore::recordId()
{
    return guarded(std::int32_t{0}, [&]() -> std::int32_t {
        RecordFile* file = requireCurrent();
        if (!file) return 0;
        ScopedLock lock;
        if (file->m_current >= 0)
            if (const int rc = file->lockByte(file->recordOffset(file->m_current), lock); rc != 0)
                return fail(rc), 0;
        std::vector<std::uint8_t> record;
        if (const int rc = readCurrentRecord(*file, record); rc != 0) return fail(rc), 0;
        succeed();
        return get<std::int32_t>(record.data());
    });
}

// The cheapest test first: the record at the hint, usually the current one. Then halving, then
// reading every record. An id of 0 or less is never found; that returns -1 with *error left
// untouched.
std::int64_t RecordStore::positionOfId(RecordFile& file, std::int32_t id, std::int64_t hint, int* error)
{
    std::int32_t count = 0;
    if (const int rc = file.readCount(&count); rc != 0) return *error = rc, -1;
    if (id <= 0) return -1;
    if (hint >= 0 && hint < count) {
        std::int32_t at = 0;
        if (const int rc = file.m_data.readInt32(file.recordOffset(hint), &at, err::RecordReadFailed);
            rc != 0)
            return *error = rc, -1;
        if (at == id) return hint;
    }
    // A result or an error ends the search; a plain miss falls through to the full scan, which
    // compares exact ids only.
    if (const std::int64_t at = searchOrderedId(file, count, id, error); at >= 0 || *error != 0) return at;
    std::int64_t found = -1;
    *error = forEachBatch(file, count, [&](std::int64_t index, std::uint8_t* record) {
        if (get<std::int32_t>(record) != id) return true;
        found = index;
        return false;
    });
    return found;
}

std::int64_t RecordStore::searchOrderedId(RecordFile& file, std::int32_t count, std::int32_t id, int* error)
{
    // Ids grow in file order: an add appends the next id, and a modify, a delete mark (the id
    // negated) and a purge keep the order. A file whose ids are out of order only makes this miss,
    // and the caller then reads every record.
    std::int64_t low = 0, high = static_cast<std::int64_t>(count) - 1;
    while (low <= high) {
        const std::int64_t middle = low + (high - low) / 2;
        std::int32_t at = 0;
        if (const int rc = file.m_data.readInt32(file.recordOffset(middle), &at, err::RecordReadFailed);
            rc != 0)
            return *error = rc, -1;
        // The id is widened before negating, so INT32_MIN does not overflow.
        const std::int64_t key = at < 0 ? -static_cast<std::int64_t>(at) : at;
        // Deleted records still steer the halving by their absolute id, but one matched is not
        // returned. Example: ids 1, -2, 3, 5; looking for 2 lands on index 1, where the key is 2
        // but the stored id is -2, so the result is -1.
        if (key == id) return at == id ? middle : -1;
        if (key < id)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// The found record becomes current. A record that no longer holds `expected` fails with
// NoCurrentRecord, and change() puts the position back. `before` is filled only once the change
// has committed.
bool RecordStore::modifyRecordWithId(std::int32_t id, const std::vector<Value>& values,
                                     const std::vector<Value>* expected, std::vector<Value>* before)
{
    if (before) before->clear();
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file || !checkValues(*file, values)) return false;
        std::vector<Value> held;
        const bool done = change(*file, [&] {
            int error = 0;
            const std::int64_t at = positionOfId(*file, id, file->m_current, &error);
            if (error != 0) return error;
            if (at < 0) return err::NoCurrentRecord;
            file->m_current = at;
            std::vector<std::uint8_t> record;
            if (const int rc = readCurrentRecord(*file, record); rc != 0) return rc;
            if (expected) {
                bool same = false;
                if (const int rc = file->holdsValues(record.data(), *expected, &same); rc != 0) return rc;
                if (!same) return err::NoCurrentRecord;
            }
            if (before)
                if (const int rc = file->decodeValues(record.data(), &held); rc != 0) return rc;
            if (const int rc = file->encodeValues(values, record.data()); rc != 0) return rc;
            // Written from byte 4, as in modifyRecord, so the id is kept.
            return file->m_data.write(file->recordOffset(at) + 4, record.data() + 4, record.size() - 4);
        });
        if (done && before) *before = std::move(held);
        return done;
    });
}

// A shared whole-file lock is held for the whole visit. The visitor gets a copy of the record, and
// field reads inside it go to that copy through m_underTest. The position does not move, and the
// result is true whatever the visitor leaves in the last error.
bool RecordStore::readRecordWithId(std::int32_t id, const RecordVisitor& visitor)
{
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file) return false;
        ScopedLock whole;
        if (const int rc = file->lockWhole(whole, 0, false); rc != 0) return fail(rc);
        int error = 0;
        const std::int64_t at = positionOfId(*file, id, file->m_current, &error);
        if (error != 0) return fail(error);
        if (at < 0) return fail(err::NoCurrentRecord);
        std::vector<std::uint8_t> record(static_cast<std::size_t>(file->m_recordSize));
        if (const int rc = file->m_data.readExact(file->recordOffset(at), record.data(), record.size(),
                                                  err::RecordReadFailed);
            rc != 0)
            return fail(rc);
        const RecordUnderTest saved = m_underTest;
        m_underTest = {file, record.data()};
        succeed();
        visitor(RecordView(*this, *file, record.data(), at));
        m_underTest = saved;
        return true;
    });
}

bool RecordStore::deleteRecordsWithIds(const std::vector<std::int32_t>& ids, std::vector<std::int32_t>* gone,
                                       std::vector<std::int32_t>* removed,
                                       const std::vector<std::vector<Value>>* expected,
                                       std::vector<RemovedRecord>* removedRecords)
{
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file) return false;
        // Each expected row pairs with the id at the same place in ids, so the two must have the
        // same length.
        if (expected && expected->size() != ids.size()) return fail(err::TypeMismatch);
        // Position 0 is set before the change, so it is also the position change() restores on
        // failure.
        file->m_current = 0;
        std::vector<std::int32_t> missing, positions;
        std::vector<RemovedRecord> records;
        const bool done = change(*file, [&] {
            std::int32_t count = 0;
            if (file->readCount(&count) != 0) return err::CountReadFailed;
            // The ids asked for, each once, in order, with the place of its first mention in ids.
            std::vector<std::pair<std::int32_t, std::size_t>> order;
            // Example: ids 5, 3, 5 give (5,0), (3,1), (5,2); the stable sort gives (3,1), (5,0),
            // (5,2), and unique keeps (3,1), (5,0). wanted is 3, 5, and the record with id 5 is
            // held to expected[0].
            for (std::size_t i = 0; i < ids.size(); ++i)
                order.emplace_back(ids[i], i);
            std::stable_sort(order.begin(), order.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            order.erase(std::unique(order.begin(), order.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        order.end());
            std::vector<std::int32_t> wanted;
            for (const auto& [id, place] : order)
                wanted.push_back(id);
            std::vector<std::pair<std::int64_t, std::size_t>> marks; // position, index in wanted
            std::vector<bool> seen(wanted.size(), false);
            // A record found goes unless it no longer holds the values expected of it; what it
            // holds is read now, before the purge frees its memo blocks.
            const auto take = [&](std::int64_t at, std::size_t w, const std::uint8_t* record) {
                if (expected) {
                    bool same = false;
                    if (const int rc = file->holdsValues(record, (*expected)[order[w].second], &same);
                        rc != 0)
                        return rc;
                    if (!same) return 0;
                }
                if (removedRecords) {
                    records.push_back({wanted[w], {}});
                    if (const int rc = file->decodeValues(record, &records.back().values); rc != 0) return rc;
                }
                seen[w] = true;
                marks.emplace_back(at, w);
                return 0;
            };
            const bool readsRecords = expected || removedRecords;
            // A few ids are found by halving; all of them at once by reading every record when
            // halving misses one or there are many.
            bool searched = wanted.size() <= 64;
            std::vector<std::pair<std::int64_t, std::size_t>> found;
            for (std::size_t i = 0; searched && i < wanted.size(); ++i) {
                int error = 0;
                const std::int64_t at = searchOrderedId(*file, count, wanted[i], &error);
                if (error != 0) return error;
                if (at < 0)
                    searched = false;
                else
                    found.emplace_back(at, i);
            }
            if (searched) {
                // Sorting by position makes the reads go forward and leaves marks, and so
                // positions, in ascending file order.
                std::sort(found.begin(), found.end());
                // The buffer is needed only when records are compared or decoded; otherwise take
                // never looks at it.
                std::vector<std::uint8_t> record(readsRecords ? static_cast<std::size_t>(file->m_recordSize)
                                                              : 0);
                for (const auto& [at, w] : found) {
                    if (readsRecords)
                        if (const int rc = file->m_data.readExact(file->recordOffset(at), record.data(),
                                                                  record.size(), err::RecordReadFailed);
                            rc != 0)
                            return rc;
                    if (const int rc = take(at, w, record.data()); rc != 0) return rc;
                }
            } else {
                // take's error is kept in failure, and returning false stops the scan, since
                // forEachBatch itself then returns 0.
                int failure = 0;
                if (const int rc = forEachBatch(
                        *file, count,
                        [&](std::int64_t index, std::uint8_t* record) {
                            const std::int32_t id = get<std::int32_t>(record);
                            const auto it = std::lower_bound(wanted.begin(), wanted.end(), id);
                            // Deleted records and ids not asked for are passed over; wanted is
                            // sorted, so lower_bound finds a match.
                            if (id <= 0 || it == wanted.end() || *it != id) return true;
                            failure = take(index, static_cast<std::size_t>(it - wanted.begin()), record);
                            return failure == 0;
                        });
                    rc != 0 || failure != 0)
                    return rc != 0 ? rc : failure;
            }
            // missing lists, in ascending order, the ids not found or not holding their expected
            // values.
            for (std::size_t i = 0; i < wanted.size(); ++i)
                if (!seen[i]) missing.push_back(wanted[i]);
            // Positions are reported 1-based and as they were before the purge closes the gaps.
            for (const auto& [at, w] : marks) {
                if (const int rc = file->m_data.writeInt32(file->recordOffset(at), -wanted[w]); rc != 0)
                    return rc;
                positions.push_back(static_cast<std::int32_t>(at + 1));
            }
            return marks.empty() ? 0 : purge(*file);
        });
        // On failure the outputs are emptied rather than left with partial results.
        if (gone) *gone = done ? std::move(missing) : std::vector<std::int32_t>{};
        if (removed) *removed = done ? std::move(positions) : std::vector<std::int32_t>{};
        if (removedRecords) *removedRecords = done ? std::move(records) : std::vector<RemovedRecord>{};
        return done;
    });
}

bool RecordStore::purgeDeleted()
{
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file) return false;
        // The purge moves records, so the position goes back to the first record.
        file->m_current = 0;
        return change(*file, [&] { return purge(*file); });
    });
}

// Compacts in place, batch by batch: a deleted record's memo blocks are freed and the live records
// slide down. kept never exceeds start, so a write never reaches records not yet read. Example
// with batches of 4 and ids 1, -2, 3, 4 | 5, 6, -7, 8: the first batch writes 1, 3, 4 at 0; the
// second writes 5, 6, 8 at 3; the count becomes 6 and the file is cut after it.
int RecordStore::purge(RecordFile& file)
{
    std::int32_t count = 0;
    if (file.readCount(&count) != 0) return err::CountReadFailed;
    const std::size_t size = static_cast<std::size_t>(file.m_recordSize);
    const BlockPlan plan = planBlocks(file.m_data, file.m_recordSize, count);
    const std::int64_t batch = plan.records;
    // Sized for the smaller of a batch and the whole file; with count 0 it is empty and the loop
    // never runs.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(batch, count)) * size);
    std::int64_t kept = 0;
    for (std::int64_t start = 0; start < count; start += batch) {
        const std::int64_t n = std::min<std::int64_t>(batch, count - start);
        if (const int rc = readBlock(file.m_data, plan, file.recordOffset(start), buffer.data(),
                                     static_cast<std::size_t>(n) * size);
            rc != 0)
            return rc;
        std::int64_t live = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            std::uint8_t* record = buffer.data() + static_cast<std::size_t>(i) * size;
            // Each memo field holds a block reference, which is released back to the memo file.
            if (get<std::int32_t>(record) < 0) {
                for (const FieldInfo& f : file.m_fields)
                    if (isMemoField(f.type) && file.m_memo)
                        if (const int rc = file.m_memo->release(get<std::int32_t>(record + f.offset));
                            rc != 0)
                            return rc;
                continue;
            }
            if (live != i) std::memmove(buffer.data() + static_cast<std::size_t>(live) * size, record, size);
            ++live;
        }
        // A batch with no live records writes nothing, and one with no deletions that still sits
        // in its place is not rewritten.
        if (live > 0 && (kept != start || live != n))
            if (const int rc = file.m_data.write(file.recordOffset(kept), buffer.data(),
                                                 static_cast<std::size_t>(live) * size);
                rc != 0)
                return rc;
        kept += live;
    }
    // With nothing deleted, the count and the length stay as they are.
    if (kept == count) return 0;
    if (const int rc = file.m_data.writeInt32(kOffCount, static_cast<std::int32_t>(kept)); rc != 0) return rc;
    return file.m_data.truncate(file.recordOffset(kept));
}

// ---- fields ------------------------------------------------------------------------------------

Value RecordStore::readField(std::string_view name)
{
    // Inside a condition, expression or visitor the record under test is read; otherwise the
    // current record of the current file. An unknown name is fatal.
    RecordFile* file = m_underTest.file ? m_underTest.file : m_current;
    if (!file) {
        raiseFatal(FatalError::noCurrentFile());
        return {};
    }
    const int index = file->fieldIndex(name);
    if (index < 0) {
        raiseFatal(FatalError::noSuchField());
        return {};
    }
    return readFieldAt(*file, index);
}

Value RecordStore::readField(int number)
{
    RecordFile* file = m_underTest.file ? m_underTest.file : m_current;
    if (!file) {
        raiseFatal(FatalError::noCurrentFile());
        return {};
    }
    // Numbers are 1-based, as in RecordView::field.
    if (number < 1 || number > static_cast<int>(file->m_fields.size())) {
        raiseFatal(FatalError::noSuchField());
        return {};
    }
    return readFieldAt(*file, number - 1);
}

// Text names a field; a number is truncated toward zero (2.9 reads field 2). A number outside the
// int range becomes 0, which then raises noSuchField. Any other type is fatal.
Value RecordStore::readFieldBy(const Value& field)
{
    if (field.holds<std::string>()) return readField(std::string_view(field.text()));
    if (field.isNumber()) {
        const double n = field.toDouble();
        return readField(n >= INT32_MIN && n <= INT32_MAX ? static_cast<int>(n) : 0);
    }
    raiseFatal(FatalError::wrongArgumentType());
    return {};
}

Value RecordStore::readFieldAt(RecordFile& file, int index)
{
    // Failures give the empty value of the field's own type.
    return guarded(Value::emptyOf(file.m_fields[static_cast<std::size_t>(index)].type), [&] {
        const FieldInfo& f = file.m_fields[static_cast<std::size_t>(index)];
        int error = 0;
        // A record under test is decoded from memory, with no lock and no file read.
        if (m_underTest.bytes) {
            Value v = file.decodeField(f, m_underTest.bytes + f.offset, &error);
            if (error != 0) return fail(error), Value::emptyOf(f.type);
            return succeed(), v;
        }
        // The position is not checked against the count here; a read outside the records fails,
        // and any read failure is reported as SeekFailed.
        const std::int64_t at = file.m_current;
        if (at < 0) return fail(err::NoCurrentRecord), Value::emptyOf(f.type);
        ScopedLock lock;
        // A shared lock on the record's first byte, held while only the field's own bytes are
        // read.
        if (const int rc = file.lockByte(file.recordOffset(at), lock); rc != 0)
            return fail(rc), Value::emptyOf(f.type);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.size));
        if (file.m_data.readExact(file.recordOffset(at) + static_cast<std::uint64_t>(f.offset), bytes.data(),
                                  bytes.size(), err::SeekFailed) != 0)
            return fail(err::SeekFailed), Value::emptyOf(f.type);
        Value v = file.decodeField(f, bytes.data(), &error);
        if (error != 0) return fail(error), Value::emptyOf(f.type);
        return succeed(), v;
    });
}

// ---- scans -------------------------------------------------------------------------------------

void RecordStore::setDecipherThreads(int threads)
{
    // A negative number becomes 0, which means automatic.
    s_decipherThreads = std::max(threads, 0);
}

int RecordStore::decipherThreads()
{
    // A number that was set is used as it is, with no upper bound. hardware_concurrency gives 0
    // when unknown, which the clamp raises to 1.
    if (const int set = s_decipherThreads; set > 0) return set;
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, kMostDecipherThreads);
}

// Blocks come from the pipeline in file order and an empty one ends the walk. index runs on across
// blocks, and bytes that do not fill a whole record at a block's end are skipped. m_underTest is
// restored on every way out.
int RecordStore::visitBlocks(RecordFile& file, BlockPipeline& pipeline,
                             const std::function<bool(std::int64_t, std::uint8_t*)>& visit)
{
    const std::size_t size = static_cast<std::size_t>(file.m_recordSize);
    const RecordUnderTest saved = m_underTest;
    const auto restore = [&](int rc) {
        m_underTest = saved;
        return rc;
    };
    std::int64_t index = 0;
    for (;;) {
        std::span<std::uint8_t> block;
        if (const int rc = pipeline.next(&block); rc != 0) return restore(rc);
        if (block.empty()) return restore(0);
        for (std::size_t at = 0; at + size <= block.size(); at += size, ++index) {
            std::uint8_t* record = block.data() + at;
            m_underTest = {&file, record};
            const bool goOn = visit(index, record);
            if (m_stopped) return restore(err::NotOpen);
            if (!goOn) return restore(0);
        }
    }
}

int RecordStore::forEachBatch(RecordFile& file, std::int32_t count,
                              const std::function<bool(std::int64_t, std::uint8_t*)>& visit)
{
    const std::size_t size = static_cast<std::size_t>(file.m_recordSize);
    const BlockPlan plan = planBlocks(file.m_data, file.m_recordSize, count);
    const std::int64_t batch = plan.records;
    // Inside a change, reads go through the journaled transaction and stay on this thread. A file
    // of one batch or less gains nothing from reading ahead.
    if (plan.threads > 1 && !file.m_data.inChange() && count > batch) {
        // Outside a change, the blocks ahead are read and deciphered while this thread visits.
        std::optional<BlockPipeline> pipeline;
        try {
            pipeline.emplace(file.m_data, file.recordOffset(0),
                             static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(size),
                             static_cast<std::size_t>(batch) * size, plan.threads);
        } catch (const std::out_of_range&) {
            return err::SeekFailed;
        } catch (const std::system_error&) {
            // No thread to be had: read block by block below.
        }
        if (pipeline) return visitBlocks(file, *pipeline, visit);
    }
    // The sequential path: read a batch, then visit its records, with the plan's threads
    // deciphering each batch.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(batch, count)) * size);
    const RecordUnderTest saved = m_underTest;
    for (std::int64_t start = 0; start < count; start += batch) {
        const std::int64_t n = std::min<std::int64_t>(batch, count - start);
        if (const int rc = readBlock(file.m_data, plan, file.recordOffset(start), buffer.data(),
                                     static_cast<std::size_t>(n) * size);
            rc != 0) {
            m_underTest = saved;
            return rc;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            std::uint8_t* record = buffer.data() + static_cast<std::size_t>(i) * size;
            m_underTest = {&file, record};
            const bool goOn = visit(start + i, record);
            if (m_stopped) {
                m_underTest = saved;
                return err::NotOpen;
            }
            if (!goOn) {
                m_underTest = saved;
                return 0;
            }
        }
    }
    m_underTest = saved;
    return 0;
}

// The search starts at the current record, so calling again without moving finds the same record.
// The count lock is held for the whole search and each record's byte lock while it is read and
// tested. No match, an empty file or a position past the end gives false with error 0, and the
// position stays.
bool RecordStore::find(const Condition& condition)
{
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file) return false;
        ScopedLock countLock;
        if (const int rc = file->lockByte(kOffCount, countLock); rc != 0) return fail(rc);
        std::int32_t count = 0;
        if (file->readCount(&count) != 0) return fail(err::CountReadFailed);
        const std::int64_t start = std::max<std::int64_t>(file->m_current, 0);
        if (count < 1 || start >= count) return fail(0);

        std::vector<std::uint8_t> record(static_cast<std::size_t>(file->m_recordSize));
        const RecordUnderTest saved = m_underTest;
        for (std::int64_t i = start; i < count; ++i) {
            ScopedLock lock;
            if (const int rc = file->lockByte(file->recordOffset(i), lock); rc != 0) return fail(rc);
            if (const int rc = file->m_data.readExact(file->recordOffset(i), record.data(), record.size(),
                                                      err::RecordReadFailed);
                rc != 0)
                return fail(rc);
            m_underTest = {file, record.data()};
            const bool match = condition();
            m_underTest = saved;
            if (m_stopped) return fail(err::NotOpen);
            if (match) {
                file->m_current = i;
                return succeed();
            }
        }
        return fail(0);
    });
}

// A shared whole-file lock keeps changes out. A non-number value raises a fatal error;
// forEachBatch then reports NotOpen, and the sum returns 0.
double RecordStore::sum(const ValueExpression& expression, const Condition& condition)
{
    return guarded(0.0, [&]() -> double {
        RecordFile* file = requireCurrent();
        if (!file) return 0;
        ScopedLock whole;
        if (const int rc = file->lockWhole(whole, 0, false); rc != 0) return fail(rc), 0;
        std::int32_t count = 0;
        if (file->readCount(&count) != 0) return fail(err::CountReadFailed), 0;
        double total = 0;
        const int rc = forEachBatch(*file, count, [&](std::int64_t, std::uint8_t*) {
            if (!condition()) return true;
            const Value v = expression();
            if (!v.isNumber()) {
                raiseFatal(FatalError::wrongArgumentType());
                return false;
            }
            total += v.toDouble();
            return true;
        });
        if (rc != 0) return fail(rc), 0;
        succeed();
        return total;
    });
}

// The visitor returns false to stop early, and that still counts as success. succeed() runs first,
// so the visitor starts with no error set.
bool RecordStore::scan(const RecordVisitor& visitor)
{
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file) return false;
        ScopedLock whole;
        if (const int rc = file->lockWhole(whole, 0, false); rc != 0) return fail(rc);
        std::int32_t count = 0;
        if (file->readCount(&count) != 0) return fail(err::CountReadFailed);
        succeed();
        const int rc = forEachBatch(*file, count, [&](std::int64_t index, std::uint8_t* record) {
            return visitor(RecordView(*this, *file, record, index));
        });
        return rc == 0 ? succeed() : fail(rc);
    });
}

namespace {

// Copies the bytes of one file into another as they are, in steps of a megabyte.
int copyBytes(PlatformFile& from, std::uint64_t length,
              const std::function<int(std::uint64_t, const std::uint8_t*, std::size_t)>& write)
{
    // At most one MiB at a time; a length of 0 reads nothing. Example: 2.5 MiB goes as 1, 1 and
    // 0.5 MiB. A short read is EndOfFile.
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(length, 1u << 20));
    for (std::uint64_t at = 0; at < length;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - at));
        std::size_t got = 0;
        if (const int rc = from.readAt(at, buffer.data(), n, &got); rc != 0) return rc;
        if (got != n) return err::EndOfFile;
        if (const int rc = write(at, buffer.data(), n); rc != 0) return rc;
        at += n;
    }
    return 0;
}

// Copies the raw bytes as stored, so an enciphered file's copy opens with the same password.
int copyFile(PlatformFile& from, const std::string& to)
{
    std::uint64_t length = 0;
    if (const int rc = from.size(&length); rc != 0) return rc;
    PlatformFile out;
    if (const int rc = out.open(to, PlatformFile::Mode::CreateWrite); rc != 0) return rc;
    if (const int rc = copyBytes(from, length,
                                 [&](std::uint64_t at, const std::uint8_t* bytes, std::size_t n) {
                                     return out.writeAt(at, bytes, n);
                                 });
        rc != 0)
        return rc;
    return out.sync();
}

} // namespace

// The shared whole-file lock keeps changes out for the copy of both files. The memo copy is named
// from the target path the way open names it.
bool RecordStore::copyCurrentTo(const std::string& path)
{
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file) return false;
        ScopedLock whole;
        if (const int rc = file->lockWhole(whole, 0, false); rc != 0) return fail(rc);
        if (const int rc = copyFile(file->m_data.raw(), path); rc != 0) return fail(rc);
        if (file->m_memo)
            if (const int rc = copyFile(file->m_memo->file().raw(), memoFileName(path)); rc != 0)
                return fail(rc);
        return succeed();
    });
}

bool RecordStore::replaceCurrentWith(const std::string& sourcePath)
{
    return guarded(false, [&] {
        RecordFile* file = requireCurrent();
        if (!file) return false;
        // Files with a memo file are refused; only the data file could be swapped.
        if (file->hasMemo()) return fail(err::NotRecordFile);
        // The source must read as this file does: the same password, the same field table.
        RecordStore probe([](const FatalError&) {});
        OpenOptions options;
        options.readOnly = 1;
        options.password = file->m_data.password();
        if (!probe.open(sourcePath, options)) return fail(probe.lastError());
        const RecordFile& source = *probe.current();
        const auto sameField = [](const FieldInfo& a, const FieldInfo& b) {
            // Names are compared byte for byte here, not with ASCII case ignored.
            return a.name == b.name && a.type == b.type && a.offset == b.offset && a.width == b.width;
        };
        if (source.recordSize() != file->recordSize() || source.fields().size() != file->fields().size() ||
            !std::equal(source.fields().begin(), source.fields().end(), file->fields().begin(), sameField))
            return fail(err::NotRecordFile);
        PlatformFile from;
        if (const int rc = from.open(sourcePath, PlatformFile::Mode::Read); rc != 0) return fail(rc);
        // The raw handle is opened before the probe closes and is used for the copy.
        probe.close();
        std::uint64_t length = 0;
        if (const int rc = from.size(&length); rc != 0) return fail(rc);
        // Enciphered with the same password, the bytes fit the file at the same places as they are.
        file->m_current = 0;
        // The source's header, count included, replaces this file's, and the file ends where the
        // source ends; all of it is one change.
        return change(*file, [&] {
            if (const int rc = copyBytes(from, length,
                                         [&](std::uint64_t at, const std::uint8_t* bytes, std::size_t n) {
                                             return file->m_data.writePlain(at, bytes, n);
                                         });
                rc != 0)
                return rc;
            return file->m_data.truncate(length);
        });
    });
}

bool RecordStore::setPassword(std::string_view password)
{
    return guarded(false, [&] {
        // "?" and passwords over kMaxPasswordBytes are refused; an empty password removes
        // enciphering.
        if (password == "?" || password.size() > kMaxPasswordBytes) return fail(err::BadPassword);
        RecordFile* file = requireCurrent();
        if (!file) return false;
        // Data and memo files change in one change, so both move to the new password or neither
        // does.
        const bool done = change(*file, [&] {
            // Taken before anything is written; reencipher reads and writes plain bytes, so it
            // does not depend on the password the file holds in memory.
            const std::string oldPassword = file->m_data.password();
            if (reencipher(file->m_data, oldPassword, password) != 0) return err::PasswordChangeFailed;
            if (file->m_memo && reencipher(file->m_memo->file(), oldPassword, password) != 0)
                return err::PasswordChangeFailed;
            // The verifier is written as the new password enciphers it.
            std::uint8_t verifier[kVerifierArea] = {};
            // With no password the verifier area is written as zeros.
            if (!password.empty()) {
                const std::string v = passwordVerifier(password);
                std::memcpy(verifier, v.data(), std::min(v.size(), kVerifierArea));
                // The verifier is enciphered at its own offset and then written plain.
                PageCipher(password).apply(kOffVerifier, verifier, kVerifierArea);
            }
            if (file->m_data.writePlain(0, password.empty() ? kMagicPlain : kMagicCiphered, 4) != 0 ||
                file->m_data.writePlain(kOffVerifier, verifier, kVerifierArea) != 0)
                return err::PasswordChangeFailed;
            return 0;
        });
        if (!done) return false;
        // Only a change that reached the disk switches the open files to the new password.
        file->m_data.setPassword(password);
        if (file->m_memo) file->m_memo->file().setPassword(password);
        return true;
    });
}

} // namespace lumo::store
