#pragma once

#include <string>

// The names and paths of backups. Paths are UTF-8 texts; "\" and "/" both separate folders, so a
// path typed either way names the same place.
namespace lumo::backup {

// The dated name of a day: year, month and day without leading zeros, joined by "-" ("2014-5-3").
std::string datedName(double days);

// The default backup folder of a day: the run directory + "/back/" + the dated name.
std::string defaultBackupFolder(const std::string& runDir, const std::string& dated);

// A folder or file path with every "\" turned into "/" and trailing separators dropped (a lone
// "/" stays).
std::string normalizedPath(const std::string& path);

// The backup file inside a backup folder: the folder + "/" + the dated name + ".edb".
std::string backupFilePath(const std::string& folder, const std::string& dated);

} // namespace lumo::backup
