#include "store/PlatformFile.h"

#include "store/ErrorCode.h"
#include "store/FaultPlan.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumo::store {
namespace {

std::filesystem::path toNativePath(const std::string& path)
{
    return nativePath(path);
}

#ifdef _WIN32
int fileError(DWORD e)
{
    switch (e) {
    // A missing folder is a missing file, as ENOENT says on POSIX systems.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return err::FileNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return err::BadPath;
    case ERROR_TOO_MANY_OPEN_FILES: return err::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return err::AccessDenied;
    case ERROR_INVALID_HANDLE: return err::InvalidHandle;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK: return err::SeekFailed;
    case ERROR_CRC:
    case ERROR_GEN_FAILURE: return err::HardwareFault;
    case ERROR_SHARING_VIOLATION: return err::SharingViolation;
    case ERROR_LOCK_VIOLATION: return err::LockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return err::DiskFull;
    case ERROR_HANDLE_EOF: return err::EndOfFile;
    default: return err::Unknown;
    }
}
#else
int fileError(int e)
{
    switch (e) {
    case ENOENT: return err::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return err::BadPath;
    case EMFILE:
    case ENFILE: return err::TooManyOpenFiles;
    case EACCES:
    case EISDIR:
    case EPERM:
    case EROFS: return err::AccessDenied;
    case EBADF: return err::InvalidHandle;
    case EINVAL:
    case EOVERFLOW: return err::SeekFailed;
    case EIO: return err::HardwareFault;
    case ETXTBSY: return err::SharingViolation;
    case EAGAIN: return err::LockViolation;
    case ENOSPC:
    case EDQUOT: return err::DiskFull;
    case ENOMEM: return err::OutOfMemory;
    default: return err::Unknown;
    }
}
#endif

} // namespace

PlatformFile::~PlatformFile()
{
    close();
}

PlatformFile::PlatformFile(PlatformFile&& other) noexcept
{
    *this = std::move(other);
}

#ifdef _WIN32

PlatformFile& PlatformFile::operator=(PlatformFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = other.m_handle;
        m_writable = other.m_writable;
        other.m_handle = INVALID_HANDLE_VALUE;
    }
    return *this;
}

int PlatformFile::open(const std::string& path, Mode mode, Share share)
{
    close();
    if (const int rc = mode == Mode::CreateWrite ? fault::beforeChange() : fault::beforeIo(); rc != 0)
        return rc;
    const std::wstring name = toNativePath(path).wstring();
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (mode == Mode::ReadWrite) access |= GENERIC_WRITE;
    if (mode == Mode::CreateWrite) {
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
    }
    // Others may rename and remove the file as on POSIX systems: a temporary is renamed into place
    // while its maker still holds it, and a journal is removed while others have it open.
    DWORD shareFlags = FILE_SHARE_DELETE;
    switch (share) {
    case Share::ReadWrite: shareFlags |= FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    case Share::WriteOnly: shareFlags |= FILE_SHARE_WRITE; break;
    case Share::ReadOnly: shareFlags |= FILE_SHARE_READ; break;
    case Share::None: shareFlags = 0; break;
    }
    HANDLE h =
        CreateFileW(name.c_str(), access, shareFlags, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fileError(GetLastError());
    m_handle = h;
    m_writable = mode != Mode::Read;
    return 0;
}

void PlatformFile::close()
{
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_writable = false;
}

bool PlatformFile::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

int PlatformFile::readAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got)
{
    *got = 0;
    if (const int rc = fault::beforeIo(); rc != 0) return rc;
    auto* p = static_cast<char*>(buffer);
    while (*got < n) {
        OVERLAPPED ov{};
        const std::uint64_t at = offset + *got;
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - *got, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(m_handle, p + *got, chunk, &read, &ov)) {
            const DWORD e = GetLastError();
            if (e == ERROR_HANDLE_EOF) break;
            return fileError(e);
        }
        if (read == 0) break;
        *got += read;
    }
    return 0;
}

int PlatformFile::writeBytes(std::uint64_t offset, const void* buffer, std::size_t n)
{
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < n) {
        OVERLAPPED ov{};
        const std::uint64_t at = offset + done;
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(m_handle, p + done, chunk, &written, &ov)) return fileError(GetLastError());
        done += written;
    }
    return 0;
}

int PlatformFile::size(std::uint64_t* length)
{
    if (const int rc = fault::beforeIo(); rc != 0) return rc;
    LARGE_INTEGER s;
    if (!GetFileSizeEx(m_handle, &s)) return fileError(GetLastError());
    *length = static_cast<std::uint64_t>(s.QuadPart);
    return 0;
}

int PlatformFile::truncate(std::uint64_t length)
{
    if (const int rc = fault::beforeChange(); rc != 0) return rc;
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFileInformationByHandle(m_handle, FileEndOfFileInfo, &info, sizeof info))
        return fileError(GetLastError());
    return 0;
}

int PlatformFile::sync()
{
    if (const int rc = fault::beforeChange(); rc != 0) return rc;
    if (!FlushFileBuffers(m_handle)) return fileError(GetLastError());
    return 0;
}

int PlatformFile::tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive)
{
    if (const int rc = fault::beforeIo(); rc != 0) return rc;
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive && m_writable ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!LockFileEx(m_handle, flags, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &ov))
        return fileError(GetLastError());
    return 0;
}

int PlatformFile::unlock(std::uint64_t offset, std::uint64_t length)
{
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!UnlockFileEx(m_handle, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &ov))
        return err::UnlockFailed;
    return 0;
}

#else

PlatformFile& PlatformFile::operator=(PlatformFile&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_writable = other.m_writable;
        other.m_fd = -1;
    }
    return *this;
}

int PlatformFile::open(const std::string& path, Mode mode, Share)
{
    close();
    if (const int rc = mode == Mode::CreateWrite ? fault::beforeChange() : fault::beforeIo(); rc != 0)
        return rc;
    const std::string name = toNativePath(path).string();
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::CreateWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    }
    const int fd = ::open(name.c_str(), flags, 0644);
    if (fd < 0) return fileError(errno);
    struct stat st
    {
    };
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return err::AccessDenied;
    }
    m_fd = fd;
    m_writable = mode != Mode::Read;
    return 0;
}

void PlatformFile::close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_writable = false;
}

bool PlatformFile::isOpen() const
{
    return m_fd >= 0;
}

int PlatformFile::readAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got)
{
    *got = 0;
    if (const int rc = fault::beforeIo(); rc != 0) return rc;
    auto* p = static_cast<char*>(buffer);
    while (*got < n) {
        const ssize_t r = ::pread(m_fd, p + *got, n - *got, static_cast<off_t>(offset + *got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return fileError(errno);
        }
        if (r == 0) break;
        *got += static_cast<std::size_t>(r);
    }
    return 0;
}

int PlatformFile::writeBytes(std::uint64_t offset, const void* buffer, std::size_t n)
{
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < n) {
        const ssize_t w = ::pwrite(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return fileError(errno);
        }
        if (w == 0) return err::DiskFull;
        done += static_cast<std::size_t>(w);
    }
    return 0;
}

int PlatformFile::size(std::uint64_t* length)
{
    if (const int rc = fault::beforeIo(); rc != 0) return rc;
    struct stat st
    {
    };
    if (fstat(m_fd, &st) != 0) return fileError(errno);
    *length = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int PlatformFile::truncate(std::uint64_t length)
{
    if (const int rc = fault::beforeChange(); rc != 0) return rc;
    while (::ftruncate(m_fd, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) return fileError(errno);
    }
    return 0;
}

int PlatformFile::sync()
{
    if (const int rc = fault::beforeChange(); rc != 0) return rc;
    while (::fsync(m_fd) != 0) {
        if (errno != EINTR) return fileError(errno);
    }
    return 0;
}

namespace {
// Open-file-description locks: owned by this open file, not by the process, so that another
// descriptor of the same file closing elsewhere in the process leaves them in place.
int setLock(int fd, short type, std::uint64_t offset, std::uint64_t length)
{
    struct flock fl
    {
    };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EACCES ? err::LockViolation : fileError(errno);
    }
    return 0;
}
} // namespace

int PlatformFile::tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive)
{
    if (const int rc = fault::beforeIo(); rc != 0) return rc;
    return setLock(m_fd, exclusive && m_writable ? F_WRLCK : F_RDLCK, offset, length);
}

int PlatformFile::unlock(std::uint64_t offset, std::uint64_t length)
{
    return setLock(m_fd, F_UNLCK, offset, length) == 0 ? 0 : err::UnlockFailed;
}

#endif

int PlatformFile::writeAt(std::uint64_t offset, const void* buffer, std::size_t n)
{
    bool partial = false;
    if (const int rc = fault::beforeChange(&partial); rc != 0) {
        // A crash in the middle of a write leaves its first half on the disk.
        if (partial && n > 1) writeBytes(offset, buffer, n / 2);
        return rc;
    }
    return writeBytes(offset, buffer, n);
}

std::filesystem::path nativePath(const std::string& utf8)
{
    std::string p = utf8;
#ifndef _WIN32
    for (char& c : p)
        if (c == '\\') c = '/';
#endif
    return std::filesystem::path(std::u8string(p.begin(), p.end()));
}

std::string utf8Path(const std::filesystem::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

std::FILE* openStream(const std::filesystem::path& path, const char* mode)
{
#ifdef _WIN32
    const std::string m = mode;
    return _wfopen(path.c_str(), std::wstring(m.begin(), m.end()).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

std::string fullPath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(toNativePath(path), ec);
    if (ec) p = toNativePath(path);
    const std::u8string s = p.lexically_normal().u8string();
    return std::string(s.begin(), s.end());
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(toNativePath(path), ec);
}

std::string folderOf(const std::string& path)
{
    const std::u8string s = toNativePath(path).parent_path().u8string();
    return s.empty() ? std::string(".") : std::string(s.begin(), s.end());
}

#ifdef _WIN32

int renameFile(const std::string& from, const std::string& to, bool replace)
{
    if (const int rc = fault::beforeChange(); rc != 0) return rc;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(toNativePath(from).wstring().c_str(), toNativePath(to).wstring().c_str(), flags)) {
        const DWORD e = GetLastError();
        return e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS ? err::AccessDenied : fileError(e);
    }
    return 0;
}

int removeFile(const std::string& path)
{
    if (const int rc = fault::beforeChange(); rc != 0) return rc;
    if (!DeleteFileW(toNativePath(path).wstring().c_str())) {
        const DWORD e = GetLastError();
        if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) return fileError(e);
    }
    return 0;
}

int syncFolder(const std::string&)
{
    // NTFS keeps its folder entries in its own log; MoveFileEx above writes through.
    return fault::beforeChange();
}

#else

int renameFile(const std::string& from, const std::string& to, bool replace)
{
    if (const int rc = fault::beforeChange(); rc != 0) return rc;
    const std::string a = toNativePath(from).string();
    const std::string b = toNativePath(to).string();
    if (replace) return ::rename(a.c_str(), b.c_str()) == 0 ? 0 : fileError(errno);
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return err::AccessDenied;
    if (errno != EINVAL && errno != ENOSYS) return fileError(errno);
    // A file system without the no-replace rename: a new link fails when the target exists.
    if (::link(a.c_str(), b.c_str()) != 0) return errno == EEXIST ? err::AccessDenied : fileError(errno);
    ::unlink(a.c_str());
    return 0;
}

int removeFile(const std::string& path)
{
    if (const int rc = fault::beforeChange(); rc != 0) return rc;
    if (::unlink(toNativePath(path).string().c_str()) != 0 && errno != ENOENT) return fileError(errno);
    return 0;
}

int syncFolder(const std::string& folder)
{
    if (const int rc = fault::beforeChange(); rc != 0) return rc;
    const int fd = ::open(toNativePath(folder).string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fileError(errno);
    int rc = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        // Some file systems cannot sync a folder; their entries are as durable as they get.
        if (errno != EINVAL && errno != EBADF) rc = fileError(errno);
        break;
    }
    ::close(fd);
    return rc;
}

#endif

} // namespace lumo::store
