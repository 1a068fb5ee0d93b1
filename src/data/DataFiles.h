#pragma once

#include "store/FieldDef.h"
#include "store/RecordStore.h"

#include <string>
#include <vector>

namespace lumo::data {

// Every data file carries this file password.
inline constexpr std::string_view kFilePassword = "739158";

enum class DataFile
{
    User,         // 用户库.edb: sign-in accounts
    Entry,        // 记录库.edb: income and expense entries
    Party,        // allname.edb: the people whose money is recorded
    Category,     // save1.edb: item categories
    Counterparty, // save2.edb: counterparties
};

inline constexpr DataFile kAllDataFiles[] = {DataFile::User, DataFile::Entry, DataFile::Party,
                                             DataFile::Category, DataFile::Counterparty};

// The data folder: the run directory (the program's folder, no trailing separator) + "/data".
std::string dataFolder(const std::string& runDir);
// The full path of a data file: the run directory + "/data/<file name>".
std::string dataFilePath(const std::string& runDir, DataFile file);
// The name by which the store selects and closes the file once it is open ("记录库", "save1", ...).
std::string selectName(DataFile file);
// The fields a new file is created with, in order.
const std::vector<store::FieldDef>& schema(DataFile file);

// Creates the data folder; an existing folder is fine. False when it cannot be made.
bool makeDataFolder(const std::string& runDir);

// When the file does not exist: makes it whole under a temporary name (created, given the file
// password, the user file with its first account "admin"/"ormib"), then puts it in place. False
// only when the file had to be made and could not be; the store's last error tells why. The
// store's current file afterwards is the one current before.
bool createIfMissing(store::RecordStore& store, const std::string& runDir, DataFile file);

// Every value of a text field of the data file, which must be open, in record order, read with
// one scan; nothing when the file is not open or has no such field. The current file is left as
// it was.
std::vector<std::string> textColumn(store::RecordStore& store, DataFile file, const std::string& field);

// Whether the data file's path, links followed, stays inside the data folder.
bool insideDataFolder(const std::string& runDir, DataFile file);

// Opens a data file with the file password; it becomes the current file. A file that is a link
// leading out of the data folder is refused (AccessDenied).
bool openDataFile(store::RecordStore& store, const std::string& runDir, DataFile file);

} // namespace lumo::data
