#include "backup/BackupPaths.h"

#include "store/OleDate.h"

#include <algorithm>

namespace lumo::backup {

std::string datedName(double days)
{
    const store::ole::CivilDateTime d = store::ole::dateOf(days);
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

std::string defaultBackupFolder(const std::string& runDir, const std::string& dated)
{
    return runDir + "/back/" + dated;
}

std::string normalizedPath(const std::string& path)
{
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

std::string backupFilePath(const std::string& folder, const std::string& dated)
{
    const std::string f = normalizedPath(folder);
    return (f == "/" ? f : f + "/") + dated + ".edb";
}

} // namespace lumo::backup
