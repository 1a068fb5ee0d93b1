#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace lumo::store {

// An open operating-system file with positioned reads and writes and non-blocking byte-range
// locks. Locks belong to this open file: closing another handle of the same file, in this process
// or another, never drops them. Results are 0 or a store error code.
class PlatformFile
{
public:
    enum class Mode
    {
        Read,        // existing file, reading only
        ReadWrite,   // existing file, reading and writing
        CreateWrite, // new or emptied file, writing only
    };

    // What other opens of the file may do meanwhile. Windows enforces it when the file is opened;
    // POSIX systems have no such deny modes, so there it is not enforced. Except for None, others
    // may also rename and remove the file meanwhile, as POSIX systems always allow.
    enum class Share
    {
        ReadWrite, // others may read and write
        WriteOnly, // others may not read
        ReadOnly,  // others may not write
        None,      // exclusive
    };

    PlatformFile() = default;
    ~PlatformFile();
    PlatformFile(PlatformFile&& other) noexcept;
    PlatformFile& operator=(PlatformFile&& other) noexcept;
    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;

    int open(const std::string& path, Mode mode, Share share = Share::ReadWrite);
    void close();
    bool isOpen() const;
    bool isWritable() const { return m_writable; }

    // Reads up to n bytes; *got receives the number read (less than n at the end of the file).
    int readAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got);
    int writeAt(std::uint64_t offset, const void* buffer, std::size_t n);
    int size(std::uint64_t* length);
    int truncate(std::uint64_t length);
    // Waits until everything written so far is on the disk (fsync, FlushFileBuffers).
    int sync();

    // Takes a lock on a byte range without waiting: LockViolation when another open file holds an
    // overlapping lock that the new one cannot share. An exclusive lock shares with nothing, a
    // shared one with other shared ones; a file opened for reading only takes shared locks.
    int tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive = true);
    int unlock(std::uint64_t offset, std::uint64_t length);

private:
    int writeBytes(std::uint64_t offset, const void* buffer, std::size_t n);

#ifdef _WIN32
    void* m_handle = reinterpret_cast<void*>(-1);
#else
    int m_fd = -1;
#endif
    bool m_writable = false;
};

// The path of a UTF-8 file name as the system's file functions take it (wide characters on
// Windows); either separator may be used.
std::filesystem::path nativePath(const std::string& utf8);
// The UTF-8 text of a path.
std::string utf8Path(const std::filesystem::path& path);
// Opens a C stream as std::fopen does, also on Windows for names outside its narrow code page.
std::FILE* openStream(const std::filesystem::path& path, const char* mode);

// The absolute, normalised form of a path; either separator may be used in the input.
std::string fullPath(const std::string& path);
bool fileExists(const std::string& path);
// The folder part of a path ("." when it has none).
std::string folderOf(const std::string& path);

// Renames a file. Without replace it fails, leaving both names as they were, when the target
// exists (AccessDenied); with replace an existing target is replaced in one step.
int renameFile(const std::string& from, const std::string& to, bool replace);
// Removes a file; a file that is not there is no error.
int removeFile(const std::string& path);
// Makes the folder's entries (files created, renamed or removed in it) durable on the disk. A
// no-op where the system has no such call.
int syncFolder(const std::string& folder);

} // namespace lumo::store
