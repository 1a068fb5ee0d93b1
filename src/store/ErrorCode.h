#pragma once

#include <string>
#include <string_view>

namespace lumo::store {

// Error codes of the record store. 0 means success; every failure is one of these negative codes.
namespace err {
inline constexpr int None = 0;
inline constexpr int Unknown = -1;
inline constexpr int FileNotFound = -3;
inline constexpr int BadPath = -4;
inline constexpr int TooManyOpenFiles = -5;
inline constexpr int AccessDenied = -6;
inline constexpr int InvalidHandle = -7;
inline constexpr int SeekFailed = -10;
inline constexpr int HardwareFault = -11;
inline constexpr int SharingViolation = -12;
inline constexpr int LockViolation = -13;
inline constexpr int DiskFull = -14;
inline constexpr int EndOfFile = -15;
inline constexpr int NoFields = -16;
inline constexpr int BadFieldType = -17;
inline constexpr int BadFieldName = -18;
inline constexpr int BadFieldWidth = -19;
inline constexpr int DuplicateFieldName = -20;
inline constexpr int NotRecordFile = -22;
inline constexpr int VersionTooHigh = -23;
inline constexpr int BadAlias = -24;
inline constexpr int NotOpen = -27;
inline constexpr int LockFailed = -28;
inline constexpr int UnlockFailed = -29;
inline constexpr int MemoOpenFailed = -35;
inline constexpr int MemoVersionMismatch = -36;
inline constexpr int MemoDamaged = -37;
inline constexpr int AlreadyOpen = -38;
inline constexpr int OutOfMemory = -45;
inline constexpr int FieldReadFailed = -46;
inline constexpr int FileSizeError = -48;
inline constexpr int MemoCreateFailed = -50;
inline constexpr int NoCurrentRecord = -60;
inline constexpr int RecordReadFailed = -62;
inline constexpr int CountReadFailed = -65;
inline constexpr int NotOpenByName = -66;
inline constexpr int NoCurrentFile = -67;
inline constexpr int TypeMismatch = -72;
inline constexpr int WrongPassword = -78;
inline constexpr int PasswordChangeFailed = -79;
inline constexpr int BadPassword = -80;
} // namespace err

// The user-facing message (UTF-8) of an error code; an unknown code gives "未知错误".
std::string_view errorMessage(int code);

// The reason of a failed system call (an errno value) in Chinese, UTF-8, for the messages the user
// reads: "没有那个文件或目录" for ENOENT. An uncommon number gives "系统错误 N".
std::string systemErrorMessage(int error);

} // namespace lumo::store
