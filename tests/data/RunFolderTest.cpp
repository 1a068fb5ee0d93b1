// Where a run keeps its data: beside the program when it can write there, else in the user's own
// folder, or in the folder named on the command line.

#include "data/RunFolder.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace lumo;
using namespace lumo::data;
namespace fs = std::filesystem;

namespace {

// A world of temporary folders: the environment is a table, and the folders listed as read-only
// cannot be written even by a test that runs as the administrator.
struct World
{
    // Owns the temporary root that every path of a case is built under.
    test::TempDir root;
    // The probe answers environment lookups from this table only; a name missing here reads as
    // unset.
    std::map<std::string, std::string> environment;
    // Folders the probe reports as not writable, whatever the file system allows.
    std::set<std::string> readOnly;

    std::string path(const std::string& relative) const { return (fs::path(root.str()) / relative).string(); }

    // The environment lookup reads only the table, and the write check is false for listed folders
    // and otherwise defers to the system probe. Both lambdas capture this, so the probe must not
    // outlive its World.
    RunFolderProbe probe() const
    {
        const RunFolderProbe system = systemProbe();
        return {[this](const std::string& name) -> std::optional<std::string> {
                    const auto it = environment.find(name);
                    if (it == environment.end()) return std::nullopt;
                    return it->second;
                },
                [this, system](const std::string& folder) {
                    return !readOnly.contains(folder) && system.canWrite(folder);
                }};
    }
};

} // namespace

#ifndef _WIN32
TEST(RunFolder, BesideTheProgramWhenItCanWriteThereElseInTheUsersFolder)
{
    enum class DataBeside
    {
        None,
        Writable,
        ReadOnly
    };
    struct Case
    {
        const char* what;
        bool programWritable;
        DataBeside data;
        std::map<std::string, std::string> environment; // "@" stands for the temporary root
        const char* expected; // relative to the root, or the reason when no folder can be used
        bool userReadOnly = false;
    };
    // Matched as a substring of the error, not as the whole message.
    const char* const kNoHome = "” 不能写入, 而且 XDG_DATA_HOME 和 HOME 都没有指定文件夹";
    const std::vector<Case> cases = {
        {"a build or portable copy",
         true,
         DataBeside::None,
         {{"XDG_DATA_HOME", "@/xdg"}, {"HOME", "@/home"}},
         "bin"},
        {"installed, XDG_DATA_HOME set",
         false,
         DataBeside::None,
         {{"XDG_DATA_HOME", "@/xdg"}, {"HOME", "@/home"}},
         "xdg/lumo"},
        {"installed, XDG_DATA_HOME unset",
         false,
         DataBeside::None,
         {{"HOME", "@/home"}},
         "home/.local/share/lumo"},
        {"installed, XDG_DATA_HOME empty",
         false,
         DataBeside::None,
         {{"XDG_DATA_HOME", ""}, {"HOME", "@/home"}},
         "home/.local/share/lumo"},
        {"installed, XDG_DATA_HOME relative",
         false,
         DataBeside::None,
         {{"XDG_DATA_HOME", "xdg"}, {"HOME", "@/home"}},
         "home/.local/share/lumo"},
        {"installed, XDG_DATA_HOME with a trailing slash and no HOME",
         false,
         DataBeside::None,
         {{"XDG_DATA_HOME", "@/xdg/"}},
         "xdg/lumo"},
        {"a read-only folder that holds a writable data folder",
         false,
         DataBeside::Writable,
         {{"HOME", "@/home"}},
         "bin"},
        {"a read-only folder with a read-only data folder",
         false,
         DataBeside::ReadOnly,
         {{"HOME", "@/home"}},
         "home/.local/share/lumo"},
        {"installed, HOME unset", false, DataBeside::None, {}, kNoHome},
        {"installed, HOME empty", false, DataBeside::None, {{"HOME", ""}}, kNoHome},
        {"installed, HOME relative",
         false,
         DataBeside::None,
         {{"HOME", "home"}, {"XDG_DATA_HOME", "xdg"}},
         kNoHome},
        {"installed, the user's folder cannot be written",
         false,
         DataBeside::None,
         {{"HOME", "@/home"}},
         "无法写入文件夹 ",
         true},
    };
    // Each case gets a fresh World, so folders and environment never carry over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        const std::string program = world.path("bin");
        fs::create_directories(program);
        // An unwritable program folder is what makes a case behave as installed.
        if (!c.programWritable) world.readOnly.insert(program);
        if (c.data != DataBeside::None) fs::create_directories(program + "/data");
        if (c.data == DataBeside::ReadOnly) world.readOnly.insert(program + "/data");
        // Blocks the folder the HOME fallback would give, so no usable folder remains.
        if (c.userReadOnly) world.readOnly.insert(world.path("home/.local/share/lumo"));
        // Taken by value so the "@" can be replaced in the copy: "@/xdg" becomes the root followed
        // by "/xdg".
        for (auto [name, value] : c.environment) {
            if (value.starts_with('@')) value = world.root.str() + value.substr(1);
            world.environment[name] = value;
        }

        // The program path is given with a trailing slash, but the expected folder has none, so
        // the chosen folder must come back without it.
        const RunFolder chosen = defaultRunFolder(program + "/", world.probe());
        // Expected folders in the table contain no space, while every error fragment does, which
        // is how the two kinds of case are told apart.
        if (std::string(c.expected).find(' ') != std::string::npos) {
            EXPECT_FALSE(chosen.ok()) << chosen.dir;
            EXPECT_NE(chosen.error.find(c.expected), std::string::npos) << chosen.error;
            continue;
        }
        EXPECT_EQ(chosen.dir, world.path(c.expected)) << chosen.error;
        // The user's folder is made for the first start, which makes the data folder in it.
        EXPECT_TRUE(fs::is_directory(world.path(c.expected)));
        // When a data folder already existed, only the chosen folder's existence is checked.
        if (c.data == DataBeside::None) {
            EXPECT_FALSE(fs::exists(world.path(c.expected) + "/data"));
        }
    }
}

TEST(RunFolder, AFolderThatCannotBeWrittenIsNotUsedWithTheSystemsOwnCheck)
{
    // The administrator ignores permission bits, so the read-only folder would still be writable
    // and the check would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "run as the administrator, who can write into any folder";
    World world;
    const std::string program = world.path("bin");
    fs::create_directories(program);
    // Real permissions are used here instead of the readOnly set, because the probe below pairs
    // the table's environment with the system's own write check.
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
    world.environment["HOME"] = world.path("home");
    const RunFolder chosen = defaultRunFolder(program, {world.probe().environment, systemProbe().canWrite});
    // Write permission is restored before any check, so the temporary root can be removed
    // afterwards.
    fs::permissions(program, fs::perms::owner_all);
    EXPECT_EQ(chosen.dir, world.path("home/.local/share/lumo")) << chosen.error;
}
#endif

TEST(RunFolder, ANamedFolderIsMadeAbsoluteAndCreatedOrRefusedWithAReason)
{
    World world;
    fs::create_directories(world.path("locked"));
    world.readOnly.insert(world.path("locked"));
    test::writeBytes(world.path("file"), {'x'});

    const fs::path before = fs::current_path();
    // The relative name is resolved against the current folder, which is restored right away so
    // later tests see the original.
    fs::current_path(world.root.str());
    const RunFolder relative = namedRunFolder("new/run/", world.probe());
    fs::current_path(before);
    // Compared as paths: on Windows the folder comes back with the system's separators.
    EXPECT_EQ(fs::path(relative.dir), fs::path(world.path("new/run")).make_preferred()) << relative.error;
    EXPECT_TRUE(fs::is_directory(world.path("new/run")));

    struct Case
    {
        std::string dir;
        const char* error;
    };
    // An existing folder that cannot be written, a folder under a regular file, a path that is
    // itself a regular file, and an empty name; each must fail with its own error fragment.
    for (const Case& c :
         {Case{world.path("locked"), "无法写入文件夹 "}, Case{world.path("file/run"), "无法创建文件夹 "},
          Case{world.path("file"), "无法创建文件夹 "}, Case{"", "没有指定数据文件夹"}}) {
        const RunFolder named = namedRunFolder(c.dir, world.probe());
        EXPECT_FALSE(named.ok()) << c.dir;
        EXPECT_NE(named.error.find(c.error), std::string::npos) << c.dir << ": " << named.error;
    }
}

TEST(RunFolder, TheProgramFolderIsTheFolderOfTheRunningTestProgram)
{
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::path(folder).is_absolute());
    // The program's own file, named as in argv[0], must lie in the returned folder.
    EXPECT_TRUE(fs::exists(fs::path(folder) / fs::path(testing::internal::GetArgvs()[0]).filename()));
}
