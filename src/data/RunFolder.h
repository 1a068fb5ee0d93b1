#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumo::data {

// What the choice of the run folder looks at outside the program: the environment and whether a
// folder can be written. The program uses the system's; tests give their own, since a test run as
// the administrator can write everywhere.
struct RunFolderProbe
{
    // The value of an environment variable as UTF-8; nothing when it is not set.
    std::function<std::optional<std::string>(const std::string& name)> environment;
    // Whether files can be made in the existing folder.
    std::function<bool(const std::string& folder)> canWrite;
};

RunFolderProbe systemProbe();

// The run folder of one run (its data folder is dir + "/data"), or why none can be used.
struct RunFolder
{
    std::string dir;   // absolute, no trailing separator; empty when no folder can be used
    std::string error; // the reason when dir is empty
    bool ok() const { return !dir.empty(); }
};

// The folder of the running program file, absolute; empty when it cannot be found out.
std::string programFolder();

// The user's own run folder: $XDG_DATA_HOME/lumo, with $HOME/.local/share in place of an unset,
// empty or relative XDG_DATA_HOME; %LOCALAPPDATA%\Lumo on Windows. Nothing when the environment
// names no such folder. Nothing is created.
std::optional<std::string> userRunFolder(const RunFolderProbe& probe);

// The run folder of a program in programDir: programDir itself when it can be written or already
// holds a data folder that can be, as in a build or a portable copy; otherwise, as when installed
// in a system folder, the user's own run folder, created when missing.
RunFolder defaultRunFolder(const std::string& programDir, const RunFolderProbe& probe = systemProbe());

// A run folder named by the person (--data DIR): made absolute and created when missing; an error
// when it cannot be made or written.
RunFolder namedRunFolder(const std::string& dir, const RunFolderProbe& probe = systemProbe());

} // namespace lumo::data
