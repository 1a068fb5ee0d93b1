#include "backup/Backup.h"

#include "backup/BackupPaths.h"
#include "data/DataFiles.h"
#include "data/Patience.h"
#include "store/ErrorCode.h"
#include "store/FileCheck.h"
#include "store/TemporaryFile.h"
#include "text/GbkCodec.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace lumo::backup {

namespace fs = std::filesystem;
using data::DataFile;

namespace {

fs::path fsPath(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8(const fs::path& path)
{
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

std::string storeErrorText(int rc)
{
    return std::string(store::errorMessage(rc));
}

// The reason of a failed file system call, in the user's language.
std::string systemErrorText(const std::error_code& ec)
{
    return store::systemErrorMessage(ec.value());
}

// Copies a file into a temporary made beside target (after clearing away temporaries a killed
// run left there). The copy goes into the temporary's own file, so its maker's hold on it stays.
// Empty on success, else the reason.
std::string copyToTemporary(const fs::path& from, const fs::path& target, store::TemporaryFile& temporary)
{
    store::TemporaryFile::removeStale(utf8(target));
    if (const int rc = temporary.create(utf8(target)); rc != 0) return storeErrorText(rc);
    // Streams rather than fs::copy_file, which MinGW's library refuses over an existing file.
    std::ifstream in(from, std::ios::binary);
    if (!in) return systemErrorText(std::error_code(errno != 0 ? errno : ENOENT, std::generic_category()));
    std::ofstream out(fsPath(temporary.path()), std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.flush();
    if (!out || in.bad())
        return systemErrorText(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
    return {};
}

bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

} // namespace

Backup::Outcome Backup::backupFailed(const std::string& reason)
{
    m_prompter.error("备份失败! " + reason, "错误");
    return Outcome::Failed;
}

bool Backup::restoreFailed(const std::string& reason)
{
    reopenEntryFile();
    m_prompter.error("还原失败! " + reason, "错误");
    return false;
}

bool Backup::reopenEntryFile()
{
    const std::string name = data::selectName(DataFile::Entry);
    bool open = false;
    for (const auto& f : m_store.openFiles())
        open = open || f->baseName() == name;
    if (!open && !data::openDataFile(m_store, m_runDir, DataFile::Entry)) return false;
    return m_store.select(name);
}

Backup::Outcome Backup::backUp(const std::string& folder, const std::string& dated)
{
    const std::string folderText = normalizedPath(folder);
    if (folderText.empty()) return backupFailed("没有填写备份路径。");
    const fs::path dir = fsPath(folderText);
    // Backing up into the data folder would put the copy beside the live files: refused.
    if (sameFile(dir, fsPath(data::dataFolder(m_runDir))))
        return backupFailed("备份路径就是数据文件夹, 请另选一个文件夹。");
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return backupFailed("无法创建文件夹 “" + folderText + "”: " + systemErrorText(ec));

    const std::string targetText = backupFilePath(folderText, dated);
    const fs::path target = fsPath(targetText);
    if (fs::exists(target, ec) &&
        m_prompter.show("已经存在一个备份文件, 是否替换该文件? ", "询问", data::MessageIcon::Question,
                        data::MessageButtons::YesNo) != data::Answer::Yes)
        return Outcome::Declined;

    // The copy is taken under the entry file's lock (others may read, nobody changes it meanwhile)
    // and checked whole before it counts; the old backup stays until the new one is renamed over it.
    store::TemporaryFile::removeStale(utf8(target));
    store::TemporaryFile temporary;
    if (const int rc = temporary.create(utf8(target)); rc != 0)
        return backupFailed("无法写入备份文件 “" + targetText + "”: " + storeErrorText(rc));
    if (!reopenEntryFile()) return backupFailed("无法打开数据文件: " + storeErrorText(m_store.lastError()));
    if (!data::patiently(m_store, [&] { return m_store.copyCurrentTo(temporary.path()); }))
        return backupFailed("无法复制数据文件: " + storeErrorText(m_store.lastError()));
    if (const std::string damage = checkProblem(temporary.path()); !damage.empty())
        return backupFailed("复制出的备份文件没有通过校验: " + damage);
    if (const int rc = temporary.moveTo(targetText, true); rc != 0)
        return backupFailed("无法写入备份文件 “" + targetText + "”: " + storeErrorText(rc));
    m_prompter.inform("备份完毕! ", "提示:");
    return Outcome::Done;
}

std::string Backup::checkProblem(const std::string& file)
{
    for (const auto& finding : store::FileCheck(file, std::string(data::kFilePassword)).run())
        if (finding.severity == store::FileCheck::Severity::Error) return finding.message;
    return {};
}

std::string Backup::restoreProblem(const std::string& file)
{
    store::RecordStore probe([](const store::FatalError&) {});
    store::OpenOptions options;
    options.readOnly = 1;
    options.password = std::string(data::kFilePassword);
    if (!probe.open(file, options)) {
        switch (probe.lastError()) {
        case store::err::WrongPassword: return "所选文件的密码与本系统的数据文件不同, 不是本系统的备份。";
        case store::err::NotRecordFile: return "所选文件不是本系统的记录文件。";
        default: return "所选文件无法打开: " + std::string(store::errorMessage(probe.lastError()));
        }
    }
    const store::RecordFile& opened = *probe.current();
    for (const store::FieldDef& def : data::schema(DataFile::Entry)) {
        const int index = opened.fieldIndex(def.name);
        if (index < 0 ||
            opened.fields()[static_cast<std::size_t>(index)].type != static_cast<store::FieldType>(def.type))
            return "所选文件不是收支记录的备份: 没有字段 “" + text::gbkToUtf8(def.name) + "”。";
    }
    // The check reads every record as well: a record that cannot be read is a damage it names.
    probe.close();
    if (const std::string damage = checkProblem(file); !damage.empty()) return "所选文件已损坏: " + damage;
    return {};
}

bool Backup::restore(const std::string& file)
{
    const std::string sourceText = normalizedPath(file);
    if (sourceText.empty()) return restoreFailed("没有选择备份文件。");
    const fs::path source = fsPath(sourceText);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return restoreFailed("找不到备份文件 “" + sourceText + "”。");
    const fs::path entry = fsPath(data::dataFilePath(m_runDir, DataFile::Entry));
    if (sameFile(source, entry)) return restoreFailed("所选文件就是正在使用的数据文件, 不能用它自己还原。");

    // The copy is made beside the entry file and checked there, so the bytes checked are the bytes
    // put in place; the entry file stays open and untouched until the copy has passed.
    store::TemporaryFile fresh;
    if (const std::string reason = copyToTemporary(source, entry, fresh); !reason.empty())
        return restoreFailed("无法把备份文件复制到数据文件夹: " + reason);
    if (const std::string problem = restoreProblem(fresh.path()); !problem.empty())
        return restoreFailed(problem);
    // The entry file takes the copy's records in place, as one change under its whole-file lock:
    // every process that has it open sees the restored records, and a failure leaves it as it was.
    const bool entryOpen = reopenEntryFile();
    if (!entryOpen && fs::exists(entry, ec))
        return restoreFailed("无法打开数据文件: " + storeErrorText(m_store.lastError()));
    if (entryOpen) {
        if (!data::patiently(m_store, [&] { return m_store.replaceCurrentWith(fresh.path()); }))
            return restoreFailed("无法替换数据文件: " + storeErrorText(m_store.lastError()));
    } else if (const int rc = fresh.moveTo(utf8(entry), false); rc != 0) {
        return restoreFailed("无法替换数据文件: " + storeErrorText(rc));
    }
    reopenEntryFile();
    m_prompter.inform("还原完毕! ", "提示:");
    return true;
}

} // namespace lumo::backup
