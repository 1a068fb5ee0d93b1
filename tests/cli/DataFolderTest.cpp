// Where lumo-cli works without --data: beside the program when it can write there, else in the
// user's own folder. The program is copied into a folder of its own for each case.

#include "CliRun.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32

// A copy of the built lumo-cli in a folder of its own, run with a chosen environment. The
// administrator can write into any folder, so a test run as root runs the copy as "nobody", for
// whom a folder without write permission is really read-only.
class CopiedCli
{
public:
    explicit CopiedCli(bool writable) : m_bin(m_root.str() + "/bin")
    {
        fs::create_directories(m_bin);
        fs::copy_file(LUMO_CLI, m_bin + "/lumo-cli");
        // The user's folders, and a writable program folder, are open to "nobody" as well.
        for (const char* folder : {"home", "xdg"}) {
            fs::create_directories(path(folder));
            fs::permissions(path(folder), fs::perms::all);
        }
        const auto readAndRun = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(m_bin, writable ? fs::perms::all : readAndRun);
    }
    ~CopiedCli() { fs::permissions(m_bin, fs::perms::owner_all, fs::perm_options::add); }

    std::string path(const std::string& relative) const { return m_root.str() + "/" + relative; }
    const std::string& bin() const { return m_bin; }

    // Runs the copy with HOME and XDG_DATA_HOME as given ("" leaves one unset).
    CliRun run(const std::vector<std::string>& args, const std::string& home, const std::string& xdg) const
    {
        std::vector<std::string> prefix = {"env", "-u", "HOME", "-u", "XDG_DATA_HOME"};
        if (!home.empty()) prefix.push_back("HOME=" + home);
        if (!xdg.empty()) prefix.push_back("XDG_DATA_HOME=" + xdg);
        if (geteuid() == 0)
            prefix.insert(prefix.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        return runProgram(prefix, m_bin + "/lumo-cli", args);
    }

private:
    TempDir m_root;
    std::string m_bin;
};

TEST(CliDataFolder, BesideAWritableProgramFolder)
{
    CopiedCli cli(true);
    const CliRun years = cli.run({"years"}, cli.path("home"), cli.path("xdg"));
    EXPECT_EQ(years.code, 1);
    EXPECT_NE(years.err.find("no data folder: " + cli.bin() + "/data "), std::string::npos) << years.err;

    ASSERT_EQ(cli.run({"init", cli.bin()}, cli.path("home"), "").code, 0);
    EXPECT_EQ(cli.run({"years"}, cli.path("home"), "").code, 0);
    EXPECT_FALSE(fs::exists(cli.path("xdg/lumo")));
    EXPECT_FALSE(fs::exists(cli.path("home/.local")));
}

TEST(CliDataFolder, InTheUsersFolderWhenInstalledReadOnly)
{
    CopiedCli cli(false);
    const std::string home = cli.path("home");
    const std::string xdg = cli.path("xdg");

    // Before any data: the command says where it looked, and the user's folder is made for it.
    const CliRun before = cli.run({"years"}, home, xdg);
    EXPECT_EQ(before.code, 1);
    EXPECT_NE(before.err.find("no data folder: " + xdg + "/lumo/data "), std::string::npos) << before.err;
    EXPECT_TRUE(fs::is_directory(xdg + "/lumo"));

    ASSERT_EQ(cli.run({"init", xdg + "/lumo"}, home, xdg).code, 0);
    ASSERT_EQ(cli.run({"people", "add", "张三"}, home, xdg).code, 0);
    const CliRun added = cli.run({"add", "--date", "2024-01-02", "--person", "张三", "--type", "支出",
                                  "--amount", "12.5", "--category", "餐饮", "--note", "午饭"},
                                 home, xdg);
    ASSERT_EQ(added.code, 0) << added.err;
    const CliRun listed = cli.run({"list", "--view", "all"}, home, xdg);
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("午饭"), std::string::npos) << listed.out;
    EXPECT_TRUE(fs::exists(xdg + "/lumo/data/记录库.edb"));
    EXPECT_FALSE(fs::exists(cli.bin() + "/data"));
    // --data still names any folder.
    EXPECT_EQ(cli.run({"list", "--data", xdg + "/lumo", "--view", "all"}, "", "").out, listed.out);

    // Without XDG_DATA_HOME the folder is under HOME; without either there is none.
    const CliRun underHome = cli.run({"years"}, home, "");
    EXPECT_NE(underHome.err.find("no data folder: " + home + "/.local/share/lumo/data "), std::string::npos)
        << underHome.err;
    const CliRun none = cli.run({"years"}, "", "");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(
        none.err.find("lumo-cli years: 没有可用的数据文件夹: 程序所在的文件夹 “" + cli.bin() + "” 不能写入"),
        std::string::npos)
        << none.err;
}

#endif

TEST(CliDataFolder, HelpAndVersion)
{
    for (const char* word : {"help", "--help"}) {
        const CliRun help = runCli({word});
        EXPECT_EQ(help.code, 0);
        EXPECT_NE(help.out.find("list [--data DIR] [--view V]"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("init DIR"), std::string::npos) << help.out;
    }
    const CliRun version = runCli({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("lumo-cli ") + LUMO_VERSION + "\n");
}

} // namespace
} // namespace lumo::test
