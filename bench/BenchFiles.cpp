#include "BenchFiles.h"

#include "FatalRecorder.h"

#include "data/DataFiles.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace lumo::bench {

namespace fs = std::filesystem;

namespace {

fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const fs::path& path)
{
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

} // namespace

BenchFiles::BenchFiles(const std::string& prefix, std::vector<PlannedFile> files)
{
    std::random_device seed;
    const auto tag = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() ^ seed());
    m_root = fs::temp_directory_path() / (prefix + tag);
    fs::create_directories(m_root);
    for (PlannedFile& plan : files) {
        const std::string dir = utf8Of(m_root / pathOf(plan.name));
        m_files.push_back(File{std::move(plan), dir, EntryTotals{}});
    }
}

BenchFiles::BenchFiles(KeptIn keep, std::vector<PlannedFile> files)
    : m_root(std::move(keep.folder)), m_keep(true)
{
    fs::create_directories(m_root);
    for (PlannedFile& plan : files) {
        const std::string dir = utf8Of(m_root / pathOf(plan.name));
        m_files.push_back(File{std::move(plan), dir, EntryTotals{}});
    }
}

BenchFiles::~BenchFiles()
{
    if (m_keep) return;
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

bool BenchFiles::build()
{
    const auto start = std::chrono::steady_clock::now();
    for (File& file : m_files)
        if (!fill(file)) return false;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    std::string counts;
    const File* largest = nullptr;
    for (const File& file : m_files) {
        if (file.plan.entries == 0) continue;
        if (!counts.empty()) counts += " + ";
        counts += std::to_string(file.plan.entries);
        if (!largest || file.plan.entries > largest->plan.entries) largest = &file;
    }
    if (!largest) {
        std::fprintf(stderr, "setup: empty entry files made in %.1f s\n", took.count());
        return true;
    }
    const std::string largestFile = data::dataFilePath(largest->dir, data::DataFile::Entry);
    std::fprintf(stderr, "setup: %s entries added in %.1f s; entry file of %lld entries: %.1f MB\n",
                 counts.c_str(), took.count(), static_cast<long long>(largest->plan.entries),
                 static_cast<double>(fs::file_size(pathOf(largestFile))) / 1e6);
    return true;
}

const std::string& BenchFiles::runDir(const std::string& name) const
{
    return find(name).dir;
}

const EntryTotals& BenchFiles::totals(const std::string& name) const
{
    return find(name).totals;
}

const BenchFiles::File& BenchFiles::find(const std::string& name) const
{
    for (const File& file : m_files)
        if (file.plan.name == name) return file;
    throw std::out_of_range("no bench entry file called " + name);
}

bool BenchFiles::fill(File& file) const
{
    const std::string& dir = file.dir;
    store::RecordStore store(recordFatal);
    EntryMaker maker;
    const std::int64_t count = file.plan.entries;
    if (m_keep && fs::exists(pathOf(data::dataFilePath(dir, data::DataFile::Entry))) &&
        data::openDataFile(store, dir, data::DataFile::Entry) && store.recordCount() == count) {
        for (std::int64_t i = 0; i < count; ++i)
            maker.make(i, count, file.totals);
        return true;
    }
    store.close();
    std::error_code ec;
    fs::remove_all(pathOf(dir), ec);
    if (!data::makeDataFolder(dir) || !data::createIfMissing(store, dir, data::DataFile::Entry) ||
        !data::openDataFile(store, dir, data::DataFile::Entry)) {
        std::fprintf(stderr, "cannot make the entry file in %s (error %d)\n", dir.c_str(), store.lastError());
        return false;
    }
    // Added in batches, each one change: adding one by one spends most of the time syncing.
    constexpr std::int64_t kBatch = 4096;
    std::vector<std::vector<store::Value>> batch;
    for (std::int64_t i = 0; i < count; ++i) {
        batch.push_back(maker.make(i, count, file.totals));
        if (static_cast<std::int64_t>(batch.size()) < kBatch && i + 1 < count) continue;
        if (!store.addRecords(batch)) {
            std::fprintf(stderr, "addRecords failed at entry %lld (error %d)\n", static_cast<long long>(i),
                         store.lastError());
            return false;
        }
        batch.clear();
    }
    return true;
}

bool addWindowFiles(const std::string& runDir)
{
    store::RecordStore store(recordFatal);
    for (const data::DataFile file : data::kAllDataFiles)
        if (!data::createIfMissing(store, runDir, file)) return false;
    if (!data::openDataFile(store, runDir, data::DataFile::Party)) return false;
    if (store.recordCount() > 0) return true;
    return store.addRecord({store::Value(text::gbk("张三")), store::Value(text::gbk("男"))});
}

} // namespace lumo::bench
