// Timings and heap use of the record store on the entry file, with 100,000 realistic entries.
//
//   floorRead               read the whole file in scan-sized chunks and decipher it: the least any
//                           full read can cost
//   scanAllFields/T         RecordStore::scan decoding all seven fields of every entry, the file
//                           deciphered on T threads (1 or 2); CPU time is that of all threads
//   addRecord/N             one entry added at the end of a file of N entries (0 or 100,000), with
//                           the rollback journal and its fsyncs
//   addTodayPlusSync/N      the same add written the way the store wrote it before the journal
//                           (count read, record and count written in place), then one fsync of the
//                           data file
//   addAfterOpen/N          open, add one entry, close: what a single add costs when the file is not
//                           kept open
//   sumExpenses             RecordStore::sum of 金额 over the entries whose 类别 is 支出
//   purgeTodayPlusSync/N    the middle entry of N marked deleted and purged the way the store did it
//                           before the journal, then one fsync of the data file
//   deleteMiddle/N          goTo(middle), deleteRecord, purgeDeleted on N entries, journaled, as the
//                           program deletes an entry
//   scanPeakHeap/N          the most heap bytes live during a scan of N entries (counters)
//
// The two purge benchmarks work on a copy of the 100,000-entry file, since every delete removes an
// entry for good. Everything but scanAllFields deciphers on the store's own choice of threads (the
// machine's cores, at most 4). Benchmarks are repeated 5 times unless --benchmark_repetitions says otherwise;
// the summary at the end gives medians and the ratios the project tracks.

#include "AllFieldsScan.h"
#include "BenchArguments.h"
#include "BenchFiles.h"
#include "EntryMaker.h"
#include "FatalRecorder.h"
#include "HeapCounter.h"
#include "SummaryReporter.h"

#include "data/DataFiles.h"
#include "data/Schema.h"
#include "store/FileFormat.h"
#include "store/PlatformFile.h"
#include "store/RecordStore.h"
#include "store/cipher/PageCipher.h"
#include "text/GbkCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace lumo;
namespace fs = std::filesystem;
using bench::BenchFiles;
using bench::checkFatal;
using bench::EntryTotals;
using bench::recordFatal;

constexpr std::int64_t kBigCount = 100000;
constexpr std::int64_t kSmallCount = 10000;
constexpr int kEntryFields = 7;
// The add benchmarks put the files back to their first size after this many adds, so the file
// hardly drifts and every stretch of adds starts from the same state.
constexpr int kAddsBeforeReset = 200;

fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string entryFile(const std::string& runDir)
{
    return data::dataFilePath(runDir, data::DataFile::Entry);
}

// The run directory of the entry file of `entries` entries: 0, kSmallCount or kBigCount.
const std::string& dirFor(const BenchFiles& files, std::int64_t entries)
{
    return files.runDir(entries == 0 ? "empty" : entries == kSmallCount ? "small" : "big");
}

bool openEntryFile(benchmark::State& state, store::RecordStore& store, const std::string& dir)
{
    if (data::openDataFile(store, dir, data::DataFile::Entry)) return true;
    state.SkipWithError(("cannot open the entry file, error " + std::to_string(store.lastError())).c_str());
    return false;
}

using bench::readAllFields;
using bench::ScanTotals;

// (a) Plain reads of the whole file in chunks of the scan's batch size, each deciphered.
void floorRead(benchmark::State& state, const BenchFiles& files)
{
    const fs::path path = pathOf(entryFile(dirFor(files, kBigCount)));
    const std::uintmax_t size = fs::file_size(path);
    std::ifstream in(path, std::ios::binary);
    store::PageCipher cipher(data::kFilePassword);
    std::vector<std::uint8_t> buffer(store::format::kBatchBytes);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        in.clear();
        in.seekg(0);
        std::uint64_t offset = 0;
        std::uint64_t check = 0;
        while (in) {
            in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            if (got == 0) break;
            cipher.apply(offset, buffer.data(), got);
            check += buffer[got - 1];
            offset += got;
        }
        benchmark::DoNotOptimize(check);
        if (offset != size) {
            state.SkipWithError("short read");
            break;
        }
        bytes += static_cast<std::int64_t>(offset);
    }
    state.SetBytesProcessed(bytes);
}

// (b) A scan that decodes every field of every entry, deciphering on state.range(0) threads.
void scanAllFields(benchmark::State& state, const BenchFiles& files)
{
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, dirFor(files, kBigCount))) return;
    const EntryTotals& expected = files.totals("big");
    store::RecordStore::setDecipherThreads(static_cast<int>(state.range(0)));
    bench::timeAllFieldsScans(state, store, expected);
    store::RecordStore::setDecipherThreads(0);
    state.SetItemsProcessed(state.iterations() * kBigCount);
    state.SetBytesProcessed(state.iterations() * kBigCount * store.current()->recordSize());
}

// Cuts an entry file back to `size` bytes and writes `count` back into its header, as if the
// entries added since had been removed. The store reads the count from the file on every add, so a
// store that has the file open carries on from there, with its cipher state kept as it was.
bool rewindEntryFile(const std::string& dir, std::uintmax_t size, std::int32_t count)
{
    const fs::path path = pathOf(entryFile(dir));
    std::error_code ec;
    fs::resize_file(path, size, ec);
    if (ec) return false;
    std::uint8_t bytes[4];
    store::format::put(bytes, count);
    store::PageCipher(data::kFilePassword).apply(store::format::kOffCount, bytes, sizeof bytes);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(store::format::kOffCount));
    file.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return static_cast<bool>(file);
}

// A byte-range lock on a plain file, taken without waiting and given back when it goes.
class RangeLock
{
public:
    RangeLock(store::PlatformFile& file, std::uint64_t offset, std::uint64_t length)
        : m_file(file), m_offset(offset), m_length(length), m_held(file.tryLock(offset, length) == 0)
    {
    }
    ~RangeLock()
    {
        if (m_held) m_file.unlock(m_offset, m_length);
    }
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;
    bool held() const { return m_held; }

private:
    store::PlatformFile& m_file;
    std::uint64_t m_offset;
    std::uint64_t m_length;
    bool m_held;
};

// The entry file written the way the store wrote it before every change went through the rollback
// journal: the bytes go straight to the file in place, under the same byte locks, and nothing is
// synced. A store keeps the file open beside the plain handle only for its layout and to encode
// records; it makes no change of its own meanwhile. The entry file has no memo fields, so a purge
// has no memo blocks to give back.
class UnjournaledFile
{
public:
    bool open(const std::string& dir)
    {
        if (!data::openDataFile(m_store, dir, data::DataFile::Entry)) return false;
        m_layout = m_store.current();
        return m_file.open(entryFile(dir), store::PlatformFile::Mode::ReadWrite) == 0;
    }

    store::PlatformFile& file() { return m_file; }

    // The header's record count, held to the whole records the file holds.
    bool readCount(std::int32_t& count)
    {
        using namespace store::format;
        std::uint8_t bytes[4];
        std::size_t got = 0;
        std::uint64_t length = 0;
        if (m_file.readAt(kOffCount, bytes, sizeof bytes, &got) != 0 || got != sizeof bytes ||
            m_file.size(&length) != 0)
            return false;
        m_cipher.apply(kOffCount, bytes, sizeof bytes);
        const std::uint64_t start = m_layout->dataStart();
        const std::int64_t whole =
            length > start ? static_cast<std::int64_t>((length - start) / recordBytes()) : 0;
        count = static_cast<std::int32_t>(std::clamp<std::int64_t>(get<std::int32_t>(bytes), 0, whole));
        return true;
    }

    // Appends one record after the last and counts it: the count and next id read under the
    // count's lock, the record written under its slot's lock, then the header.
    bool add(const std::vector<store::Value>& values)
    {
        using namespace store::format;
        const RangeLock countLock(m_file, kOffCount, 1);
        if (!countLock.held()) return false;
        std::uint8_t counts[8];
        std::size_t got = 0;
        if (m_file.readAt(kOffCount, counts, sizeof counts, &got) != 0 || got != sizeof counts) return false;
        m_cipher.apply(kOffCount, counts, sizeof counts);
        const std::int32_t count = std::max(0, get<std::int32_t>(counts));
        const std::int32_t nextId = std::max(1, get<std::int32_t>(counts + 4));
        if (count == INT32_MAX || nextId == INT32_MAX) return false;

        const std::uint64_t slot = recordOffset(count);
        const RangeLock slotLock(m_file, slot, 1);
        if (!slotLock.held()) return false;
        m_record.assign(recordBytes(), 0);
        put(m_record.data(), nextId);
        if (m_layout->encodeValues(values, m_record.data()) != 0) return false;
        m_cipher.apply(slot, m_record.data(), m_record.size());
        if (m_file.writeAt(slot, m_record.data(), m_record.size()) != 0) return false;
        put(counts, count + 1);
        put(counts + 4, nextId + 1);
        m_cipher.apply(kOffCount, counts, sizeof counts);
        return m_file.writeAt(kOffCount, counts, sizeof counts) == 0;
    }

    // Marks the record at a 0-based index deleted by negating its id, under the record's lock.
    bool markDeleted(std::int64_t index)
    {
        std::int32_t count = 0;
        if (!readCount(count) || index < 0 || index >= count) return false;
        const std::uint64_t at = recordOffset(index);
        const RangeLock lock(m_file, at, 1);
        if (!lock.held()) return false;
        std::uint8_t id[4];
        std::size_t got = 0;
        if (m_file.readAt(at, id, sizeof id, &got) != 0 || got != sizeof id) return false;
        m_cipher.apply(at, id, sizeof id);
        const auto value = store::format::get<std::int32_t>(id);
        if (value <= 0) return true;
        store::format::put(id, -value);
        m_cipher.apply(at, id, sizeof id);
        return m_file.writeAt(at, id, sizeof id) == 0;
    }

    // Drops the records marked deleted under the whole-file lock: the records are read in batches
    // of at most kBatchBytes, the live ones moved down, every batch from the first changed one on
    // written back, then the new count written and the file cut after the last record. *kept
    // receives the new count.
    bool purge(std::int32_t* kept)
    {
        using namespace store::format;
        const RangeLock whole(m_file, 0, kWholeFileLength);
        std::int32_t count = 0;
        if (!whole.held() || !readCount(count)) return false;
        const std::size_t size = recordBytes();
        const std::int64_t batch = std::max<std::int64_t>(1, static_cast<std::int64_t>(kBatchBytes / size));
        m_batch.resize(static_cast<std::size_t>(std::min<std::int64_t>(batch, count)) * size);
        std::int64_t live = 0;
        for (std::int64_t start = 0; start < count; start += batch) {
            const std::int64_t n = std::min<std::int64_t>(batch, count - start);
            const std::size_t bytes = static_cast<std::size_t>(n) * size;
            std::size_t got = 0;
            if (m_file.readAt(recordOffset(start), m_batch.data(), bytes, &got) != 0 || got != bytes)
                return false;
            m_cipher.apply(recordOffset(start), m_batch.data(), bytes);
            std::int64_t liveHere = 0;
            for (std::int64_t i = 0; i < n; ++i) {
                const std::uint8_t* record = m_batch.data() + static_cast<std::size_t>(i) * size;
                if (get<std::int32_t>(record) < 0) continue;
                if (liveHere != i)
                    std::memmove(m_batch.data() + static_cast<std::size_t>(liveHere) * size, record, size);
                ++liveHere;
            }
            if (liveHere > 0 && (live != start || liveHere != n)) {
                const std::size_t out = static_cast<std::size_t>(liveHere) * size;
                m_cipher.apply(recordOffset(live), m_batch.data(), out);
                if (m_file.writeAt(recordOffset(live), m_batch.data(), out) != 0) return false;
            }
            live += liveHere;
        }
        *kept = static_cast<std::int32_t>(live);
        if (live == count) return true;
        std::uint8_t bytes[4];
        put(bytes, *kept);
        m_cipher.apply(kOffCount, bytes, sizeof bytes);
        return m_file.writeAt(kOffCount, bytes, sizeof bytes) == 0 &&
               m_file.truncate(recordOffset(live)) == 0;
    }

private:
    std::size_t recordBytes() const { return static_cast<std::size_t>(m_layout->recordSize()); }
    std::uint64_t recordOffset(std::int64_t index) const
    {
        return m_layout->dataStart() + static_cast<std::uint64_t>(index) * recordBytes();
    }

    store::RecordStore m_store{recordFatal};
    store::RecordFile* m_layout = nullptr;
    store::PlatformFile m_file;
    store::PageCipher m_cipher{data::kFilePassword};
    std::vector<std::uint8_t> m_record;
    std::vector<std::uint8_t> m_batch;
};

// Whether the entry file in `dir` opens with `count` entries whose ids rise from first to last, as
// adds and purges that wrote the right bytes at the right places leave them.
bool holdsRisingIds(const std::string& dir, std::int32_t count)
{
    store::RecordStore store(recordFatal);
    if (!data::openDataFile(store, dir, data::DataFile::Entry) || store.recordCount() != count) return false;
    std::int32_t last = 0;
    std::int64_t seen = 0;
    const bool scanned = store.scan([&](const store::RecordView& r) {
        if (r.id() <= last) return false;
        last = r.id();
        ++seen;
        return true;
    });
    return scanned && seen == count;
}

// Times adds at the end of the entry file of dir: an untimed first stretch of adds lets the adder
// build its state for the end of the file, then every timed add is followed, each
// kAddsBeforeReset adds, by an untimed rewind of the file to its first size. *added receives the
// adds since the last rewind. False when an add or a rewind failed.
template <class Add>
bool timeAdds(benchmark::State& state, const std::string& dir, std::uintmax_t size, std::int32_t count,
              Add&& add, int* added)
{
    bool ok = true;
    for (int i = 0; i < kAddsBeforeReset; ++i)
        ok = add() && ok;
    ok = rewindEntryFile(dir, size, count) && ok;
    *added = 0;
    for (auto _ : state) {
        if (*added == kAddsBeforeReset) {
            state.PauseTiming();
            ok = rewindEntryFile(dir, size, count) && ok;
            *added = 0;
            state.ResumeTiming();
        }
        ok = add() && ok;
        ++*added;
    }
    return ok;
}

// (c) One entry added to a file kept open, journaled: the steady cost of an add.
void addRecord(benchmark::State& state, const BenchFiles& files)
{
    const std::string& dir = dirFor(files, state.range(0));
    const std::uintmax_t size = fs::file_size(pathOf(entryFile(dir)));
    const auto count = static_cast<std::int32_t>(state.range(0));
    const std::vector<store::Value> entry = bench::EntryMaker::typicalEntry();
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, dir)) return;
    int added = 0;
    bool ok = timeAdds(
        state, dir, size, count, [&] { return store.addRecord(entry); }, &added);
    ok = rewindEntryFile(dir, size, count) && store.recordCount() == count && ok;
    if (!checkFatal(state)) return;
    if (!ok) state.SkipWithError("an add or a rewind failed");
}

// (e) The add of (c) as the store made it before the journal, then one fsync of the data file: the
// cost the journaled add is held against, timed the same way.
void addTodayPlusSync(benchmark::State& state, const BenchFiles& files)
{
    const std::string& dir = dirFor(files, state.range(0));
    const std::uintmax_t size = fs::file_size(pathOf(entryFile(dir)));
    const auto count = static_cast<std::int32_t>(state.range(0));
    const std::vector<store::Value> entry = bench::EntryMaker::typicalEntry();
    UnjournaledFile file;
    if (!file.open(dir)) {
        state.SkipWithError("cannot open the entry file");
        return;
    }
    int added = 0;
    bool ok = timeAdds(
        state, dir, size, count, [&] { return file.add(entry) && file.file().sync() == 0; }, &added);
    ok = holdsRisingIds(dir, count + added) && ok;
    ok = rewindEntryFile(dir, size, count) && ok;
    if (!checkFatal(state)) return;
    if (!ok) state.SkipWithError("an add or a rewind failed, or left a file the store does not read back");
}

// (c') Open, add one entry, close: every add starts with a fresh cipher and fresh file state, as
// when the program opens the file only to add an entry.
void addAfterOpen(benchmark::State& state, const BenchFiles& files)
{
    const std::string& dir = dirFor(files, state.range(0));
    const std::uintmax_t size = fs::file_size(pathOf(entryFile(dir)));
    const auto count = static_cast<std::int32_t>(state.range(0));
    const std::vector<store::Value> entry = bench::EntryMaker::typicalEntry();
    store::RecordStore store(recordFatal);
    bool ok = true;
    int added = 0;
    for (auto _ : state) {
        if (added == kAddsBeforeReset) {
            state.PauseTiming();
            ok = rewindEntryFile(dir, size, count) && ok;
            added = 0;
            state.ResumeTiming();
        }
        ok = data::openDataFile(store, dir, data::DataFile::Entry) && ok;
        ok = store.addRecord(entry) && ok;
        store.close();
        ++added;
    }
    ok = rewindEntryFile(dir, size, count) && ok;
    if (!checkFatal(state)) return;
    if (!ok) state.SkipWithError("an open, add or rewind failed");
}

// (d) The sum the program makes for its totals: 金额 of the entries whose 类别 is 支出.
void sumExpenses(benchmark::State& state, const BenchFiles& files)
{
    store::RecordStore store(recordFatal);
    if (!openEntryFile(state, store, dirFor(files, kBigCount))) return;
    const std::string amount = data::field::amount();
    const std::string type = data::field::type();
    const std::string expense = text::gbk("支出");
    const double expected = files.totals("big").expense;
    for (auto _ : state) {
        const double total =
            store.sum([&] { return store.readField(amount); },
                      store::Condition([&] { return store.readField(type).text() == expense; }));
        benchmark::DoNotOptimize(total);
        if (!checkFatal(state)) break;
        if (std::abs(total - expected) > 1e-6 * std::abs(expected)) {
            state.SkipWithError("the sum differs from the amounts written");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBigCount);
}

// The purge benchmarks delete entries for good, so they work on a copy of the 100,000-entry file
// made on first use in a run directory beside the others (and removed with them), leaving the file
// the scans check as it was. Empty when the copy could not be made.
const std::string& purgeDir(const BenchFiles& files)
{
    static const std::string dir = [&] {
        const std::string& big = dirFor(files, kBigCount);
        const auto u8 = (pathOf(big).parent_path() / "purge").u8string();
        const std::string copy(u8.begin(), u8.end());
        if (!data::makeDataFolder(copy)) return std::string();
        std::error_code ec;
        fs::copy_file(pathOf(entryFile(big)), pathOf(entryFile(copy)), fs::copy_options::overwrite_existing,
                      ec);
        // On the disk before any timing, so that the first fsync of a purge does not write the copy.
        store::PlatformFile file;
        if (ec || file.open(entryFile(copy), store::PlatformFile::Mode::ReadWrite) != 0 || file.sync() != 0)
            return std::string();
        return copy;
    }();
    return dir;
}

// (f) One entry from the middle marked deleted and the file purged the way the store did it before
// the journal, then one fsync of the data file: the cost the journaled delete is held against.
// Each iteration removes one entry for good.
void purgeTodayPlusSync(benchmark::State& state, const BenchFiles& files)
{
    const std::string& dir = purgeDir(files);
    UnjournaledFile file;
    std::int32_t count = 0;
    if (dir.empty() || !file.open(dir) || !file.readCount(count)) {
        state.SkipWithError("cannot copy or open the entry file");
        return;
    }
    bool ok = true;
    for (auto _ : state) {
        std::int32_t kept = 0;
        ok = file.markDeleted(count / 2) && file.purge(&kept) && file.file().sync() == 0 && kept == count - 1;
        if (!ok) break;
        count = kept;
    }
    ok = ok && holdsRisingIds(dir, count);
    if (!checkFatal(state)) return;
    if (!ok) state.SkipWithError("a delete or purge failed, or left a file the store does not read back");
}

// (g) What the program does to delete an entry: goTo(middle), deleteRecord(), purgeDeleted(), each
// change journaled. Each iteration removes one entry.
void deleteMiddle(benchmark::State& state, const BenchFiles& files)
{
    const std::string& dir = purgeDir(files);
    store::RecordStore store(recordFatal);
    if (dir.empty()) {
        state.SkipWithError("cannot copy the entry file");
        return;
    }
    if (!openEntryFile(state, store, dir)) return;
    std::int32_t count = store.recordCount();
    bool ok = true;
    for (auto _ : state) {
        ok = store.goTo(count / 2 + 1) && store.deleteRecord() && store.purgeDeleted() && ok;
        --count;
    }
    ok = store.recordCount() == count && ok;
    store.close();
    ok = holdsRisingIds(dir, count) && ok;
    if (!checkFatal(state)) return;
    if (!ok) state.SkipWithError("a delete or purge failed, or left a file the store does not read back");
}

// The most heap bytes live during a scan reading every field, above what was live before it:
// once for the first scan after opening the file, once for a second scan.
void scanPeakHeap(benchmark::State& state, const BenchFiles& files)
{
    const std::int64_t entries = state.range(0);
    std::size_t first = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        store::RecordStore store(recordFatal);
        if (!openEntryFile(state, store, dirFor(files, entries))) return;
        for (std::size_t* peak : {&first, &next}) {
            ScanTotals totals;
            bench::heap::resetPeak();
            const std::size_t before = bench::heap::currentBytes();
            store.scan([&](const store::RecordView& r) { return readAllFields(r, totals); });
            *peak = bench::heap::peakBytes() - before;
            if (totals.records != entries) state.SkipWithError("the scan missed records");
        }
    }
    using benchmark::Counter;
    state.counters["first_scan_peak"] =
        Counter(static_cast<double>(first), Counter::kDefaults, Counter::kIs1024);
    state.counters["next_scan_peak"] =
        Counter(static_cast<double>(next), Counter::kDefaults, Counter::kIs1024);
}

void printSummary(std::ostream& out, const bench::SummaryReporter& results)
{
    const auto a = results.median("floorRead");
    const auto b = results.median("scanAllFields/1");
    const auto b2 = results.median("scanAllFields/2");
    const auto cBig = results.median("addRecord/" + std::to_string(kBigCount));
    const auto cEmpty = results.median("addRecord/0");
    const auto cOpenBig = results.median("addAfterOpen/" + std::to_string(kBigCount));
    const auto cOpenEmpty = results.median("addAfterOpen/0");
    const auto d = results.median("sumExpenses");
    const auto e = results.median("addTodayPlusSync/" + std::to_string(kBigCount));
    const auto f = results.median("purgeTodayPlusSync/" + std::to_string(kBigCount));
    const auto g = results.median("deleteMiddle/" + std::to_string(kBigCount));

    out << "\nSummary: medians over the repetitions, real time (CPU time)\n" << std::fixed;
    const auto line = [&](const char* label, const std::optional<bench::Figures>& f, double scale,
                          const char* unit) { bench::printTimes(out, label, f, {}, scale, unit); };
    line("(a) read + decipher the whole file", a, 1e3, "ms");
    line("(b) scan, all seven fields, 1 thread", b, 1e3, "ms");
    line("(b) scan, all seven fields, 2 threads", b2, 1e3, "ms");
    line("(c) addRecord, 100000 entries", cBig, 1e6, "us");
    line("(c) addRecord, empty file", cEmpty, 1e6, "us");
    line("    open + addRecord + close, 100000 entries", cOpenBig, 1e6, "us");
    line("    open + addRecord + close, empty file", cOpenEmpty, 1e6, "us");
    line("(d) sum of amounts of expense entries", d, 1e3, "ms");
    line("(e) add as before the journal + fsync, 100000", e, 1e6, "us");
    line("(f) purge as before the journal + fsync, 100000", f, 1e3, "ms");
    line("(g) delete from the middle + purge, 100000", g, 1e3, "ms");

    // A target of 0 means the ratio is shown for information only.
    const auto ratio = [&](const char* label, const std::optional<bench::Figures>& num,
                           const std::optional<bench::Figures>& den,
                           double target) { bench::printRatio(out, label, num, den, target); };
    ratio("ratio (b 1 thread)/(a)", b, a, 1.5);
    ratio("ratio (b 2 threads)/(b 1 thread)", b2, b, 0);
    ratio("ratio (c 100000)/(c empty)", cBig, cEmpty, 2.0);
    ratio("ratio open+add+close, 100000/empty", cOpenBig, cOpenEmpty, 0);
    ratio("ratio journaled add/(old add + fsync)", cBig, e, 3.0);
    ratio("ratio delete middle/(old purge + fsync)", g, f, 2.0);

    for (const std::int64_t n : {kSmallCount, kBigCount}) {
        const auto m = results.median("scanPeakHeap/" + std::to_string(n));
        if (!m) continue;
        out << "  peak heap during a scan of " << std::setw(6) << n << " entries: first after open "
            << std::setprecision(1) << m->counters.at("first_scan_peak") / 1024 << " KiB, later "
            << m->counters.at("next_scan_peak") / 1024 << " KiB\n";
    }
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (!lumo::bench::initializeBenchmarks(argc, argv)) return 1;

    BenchFiles files("lumo_store_bench_", {{"big", kBigCount}, {"small", kSmallCount}, {"empty", 0}});
    if (!files.build()) return 1;

    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("floorRead", floorRead, std::cref(files))->Unit(kMillisecond);
    // Deciphering threads add their processor time to the process, not to the timing thread.
    benchmark::RegisterBenchmark("scanAllFields", scanAllFields, std::cref(files))
        ->Arg(1)
        ->Arg(2)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("addRecord", addRecord, std::cref(files))
        ->Arg(kBigCount)
        ->Arg(0)
        ->Unit(kMicrosecond);
    // The unjournaled add waits on its fsync far longer than it computes, so its iteration count
    // follows the wall clock (by processor time it would run thousands of times); the two purges
    // are counted the same way, so that they are measured alike.
    benchmark::RegisterBenchmark("addTodayPlusSync", addTodayPlusSync, std::cref(files))
        ->Arg(kBigCount)
        ->UseRealTime()
        ->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("addAfterOpen", addAfterOpen, std::cref(files))
        ->Arg(kBigCount)
        ->Arg(0)
        ->Unit(kMicrosecond);
    benchmark::RegisterBenchmark("sumExpenses", sumExpenses, std::cref(files))->Unit(kMillisecond);
    benchmark::RegisterBenchmark("purgeTodayPlusSync", purgeTodayPlusSync, std::cref(files))
        ->Arg(kBigCount)
        ->UseRealTime()
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("deleteMiddle", deleteMiddle, std::cref(files))
        ->Arg(kBigCount)
        ->UseRealTime()
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("scanPeakHeap", scanPeakHeap, std::cref(files))
        ->Arg(kSmallCount)
        ->Arg(kBigCount)
        ->Iterations(1)
        ->Unit(kMillisecond);

    return bench::runWithSummary(printSummary);
}
