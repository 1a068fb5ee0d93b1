#include "store/TemporaryFile.h"

#include "store/ErrorCode.h"
#include "store/FileNames.h"
#include "store/Journal.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace lumo::store {
namespace {

namespace fs = std::filesystem;

// The byte the maker locks: past every lock the record store takes (which end below 2 GiB), so
// that opening and changing the temporary as a record file never meets it.
constexpr std::uint64_t kHolderByte = 0x80000000ULL;

// ".<stem>.tmp-"; the number and the extension follow.
std::string prefixOf(const fs::path& target)
{
    return "." + utf8Path(target.stem()) + ".tmp-";
}

void removeWithCompanions(const std::string& path)
{
    removeFile(journalPath(path));
    removeFile(memoFileName(path));
    removeFile(path);
}

} // namespace

TemporaryFile::~TemporaryFile()
{
    remove();
}

void TemporaryFile::remove()
{
    if (m_path.empty()) return;
    removeWithCompanions(m_path);
    m_holder.close();
    m_path.clear();
}

int TemporaryFile::create(const std::string& target)
{
    remove();
    thread_local std::mt19937 random{std::random_device{}()};
    const fs::path t = nativePath(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = utf8Path(
            t.parent_path() / nativePath(prefixOf(t) + std::to_string(random()) + utf8Path(t.extension())));
        if (fileExists(candidate)) continue;
        if (const int rc = m_holder.open(candidate, PlatformFile::Mode::CreateWrite); rc != 0) return rc;
        m_path = candidate;
        // Held until the object goes: the file is in use.
        m_holder.tryLock(kHolderByte, 1);
        return 0;
    }
    return err::AccessDenied;
}

int TemporaryFile::moveTo(const std::string& target, bool replace)
{
    PlatformFile file;
    if (const int rc = file.open(m_path, PlatformFile::Mode::ReadWrite); rc != 0) return rc;
    if (const int rc = file.sync(); rc != 0) return rc;
    file.close();
    if (const int rc = renameFile(m_path, target, replace); rc != 0) return rc;
    removeFile(journalPath(m_path));
    m_path.clear();
    m_holder.close();
    // The file is whole and in place; a folder that cannot be synced only leaves the rename to
    // the system's own schedule, so it is not a failure of the move.
    syncFolder(folderOf(target));
    return 0;
}

void TemporaryFile::removeStale(const std::string& target)
{
    const fs::path t = nativePath(target);
    const std::string prefix = prefixOf(t);
    const std::string extension = utf8Path(t.extension());
    std::error_code ec;
    for (fs::directory_iterator it(t.parent_path().empty() ? fs::path(".") : t.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        // Exactly the prefix, a number and the target's extension: a temporary's own journal and
        // memo file go with it.
        const std::string name = utf8Path(it->path().filename());
        if (name.size() <= prefix.size() + extension.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0 ||
            name.find_first_not_of("0123456789", prefix.size()) != name.size() - extension.size())
            continue;
        const std::string path = utf8Path(it->path());
        PlatformFile probe;
        if (probe.open(path, PlatformFile::Mode::ReadWrite) != 0) continue;
        // A lock the maker holds means it is still at work.
        if (probe.tryLock(kHolderByte, 1) != 0) continue;
        probe.close();
        removeWithCompanions(path);
    }
}

} // namespace lumo::store
