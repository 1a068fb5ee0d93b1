#include "data/RunFolder.h"

#include "store/ErrorCode.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace lumo::data {
namespace {

namespace fs = std::filesystem;

fs::path toPath(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string toUtf8(const fs::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

// The absolute, normalised form of a folder without a trailing separator.
fs::path absoluteFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    if (ec) p = folder;
    p = p.lexically_normal();
    while (!p.has_filename() && p != p.root_path())
        p = p.parent_path();
    return p;
}

// An absolute path from the environment; relative ones do not count, as the base directory rules
// say.
std::optional<fs::path> absoluteVariable(const RunFolderProbe& probe, const char* name)
{
    const std::optional<std::string> value = probe.environment(name);
    if (!value || value->empty()) return std::nullopt;
    const fs::path p = toPath(*value);
    if (!p.is_absolute()) return std::nullopt;
    return absoluteFolder(p);
}

bool isFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A run folder can be used when files can be made in it, or in the data folder it already holds.
bool usable(const fs::path& dir, const RunFolderProbe& probe)
{
    if (probe.canWrite(toUtf8(dir))) return true;
    const fs::path data = dir / "data";
    return isFolder(data) && probe.canWrite(toUtf8(data));
}

// Creates the run folder when missing and checks that it can be used.
RunFolder prepared(const fs::path& dir, const RunFolderProbe& probe)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !isFolder(dir))
        return {{},
                "无法创建文件夹 “" + toUtf8(dir) + "”" +
                    (ec ? ": " + store::systemErrorMessage(ec.value()) : std::string())};
    if (!usable(dir, probe)) return {{}, "无法写入文件夹 “" + toUtf8(dir) + "”"};
    return {toUtf8(dir), {}};
}

#ifdef _WIN32
std::wstring wide(const std::string& utf8)
{
    return toPath(utf8).wstring();
}
#endif

} // namespace

RunFolderProbe systemProbe()
{
    RunFolderProbe probe;
    probe.environment = [](const std::string& name) -> std::optional<std::string> {
#ifdef _WIN32
        const wchar_t* value = _wgetenv(wide(name).c_str());
        if (!value) return std::nullopt;
        return toUtf8(fs::path(std::wstring(value)));
#else
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
#endif
    };
    probe.canWrite = [](const std::string& folder) {
        if (!isFolder(toPath(folder))) return false;
#ifdef _WIN32
        // Access rights on Windows are not told by the read-only attribute: try making a file that
        // goes away as soon as it is closed.
        const std::wstring name =
            (toPath(folder) / (L".lumo-write-test-" + std::to_wstring(GetCurrentProcessId()))).wstring();
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        CloseHandle(h);
        return true;
#else
        return access(folder.c_str(), W_OK | X_OK) == 0;
#endif
    };
    return probe;
}

std::string programFolder()
{
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return toUtf8(absoluteFolder(fs::path(buffer).parent_path()));
#else
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return toUtf8(absoluteFolder(exe.parent_path()));
#endif
}

std::optional<std::string> userRunFolder(const RunFolderProbe& probe)
{
#ifdef _WIN32
    if (const auto base = absoluteVariable(probe, "LOCALAPPDATA")) return toUtf8(*base / "Lumo");
#else
    if (const auto base = absoluteVariable(probe, "XDG_DATA_HOME")) return toUtf8(*base / "lumo");
    if (const auto home = absoluteVariable(probe, "HOME")) return toUtf8(*home / ".local" / "share" / "lumo");
#endif
    return std::nullopt;
}

RunFolder defaultRunFolder(const std::string& programDir, const RunFolderProbe& probe)
{
    std::string beside = "程序所在的文件夹不明";
    if (!programDir.empty()) {
        const fs::path dir = absoluteFolder(toPath(programDir));
        if (usable(dir, probe)) return {toUtf8(dir), {}};
        beside = "程序所在的文件夹 “" + toUtf8(dir) + "” 不能写入";
    }
    const std::optional<std::string> user = userRunFolder(probe);
    if (!user) {
#ifdef _WIN32
        return {{}, "没有可用的数据文件夹: " + beside + ", 而且 LOCALAPPDATA 没有指定文件夹"};
#else
        return {{}, "没有可用的数据文件夹: " + beside + ", 而且 XDG_DATA_HOME 和 HOME 都没有指定文件夹"};
#endif
    }
    return prepared(toPath(*user), probe);
}

RunFolder namedRunFolder(const std::string& dir, const RunFolderProbe& probe)
{
    if (dir.empty()) return {{}, "没有指定数据文件夹"};
    return prepared(absoluteFolder(toPath(dir)), probe);
}

} // namespace lumo::data
