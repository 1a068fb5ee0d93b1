// The file layer on the system it runs on: Chinese names reach the disk as they are, and the share
// modes Windows enforces when a file is opened.

#include "store/PlatformFile.h"
#include "common/TempDir.h"
#include "store/ErrorCode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace lumo::store;
using lumo::test::TempDir;

TEST(FileNames, ChineseFolderAndFileNamesAreTheNamesOnDisk)
{
    TempDir dir;
    const std::string folder = dir.file("家庭账本");
    ASSERT_TRUE(std::filesystem::create_directory(nativePath(folder)));
    const std::string made = folder + "/.记录库.tmp-1.edb";
    const std::string path = folder + "/记录库.edb";

    PlatformFile file;
    ASSERT_EQ(file.open(made, PlatformFile::Mode::CreateWrite), 0);
    ASSERT_EQ(file.writeAt(0, "abc", 3), 0);
    file.close();
    ASSERT_EQ(renameFile(made, path, false), 0);
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(folderOf(fullPath(path)), fullPath(folder));

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(nativePath(folder)))
        names.push_back(utf8Path(entry.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"记录库.edb"});
    EXPECT_EQ(lumo::test::readBytes(path), (std::vector<unsigned char>{'a', 'b', 'c'}));

    std::FILE* stream = openStream(nativePath(path), "rb");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    EXPECT_EQ(removeFile(path), 0);
    EXPECT_FALSE(fileExists(path));
}

TEST(ShareModes, AnExclusiveOpenRefusesEveryOtherAndTheOthersRefuseWhatTheyDeny)
{
#ifndef _WIN32
    GTEST_SKIP() << "POSIX systems have no share modes";
#else
    TempDir dir;
    const std::string path = dir.file("共享.edb");
    {
        PlatformFile maker;
        ASSERT_EQ(maker.open(path, PlatformFile::Mode::CreateWrite), 0);
    }
    PlatformFile exclusive, other;
    ASSERT_EQ(exclusive.open(path, PlatformFile::Mode::ReadWrite, PlatformFile::Share::None), 0);
    EXPECT_EQ(other.open(path, PlatformFile::Mode::Read), err::SharingViolation);
    EXPECT_EQ(renameFile(path, dir.file("别名.edb"), false), err::SharingViolation);
    exclusive.close();

    // Others may read but not write: a second reader is let in, a writer is not.
    PlatformFile reader;
    ASSERT_EQ(reader.open(path, PlatformFile::Mode::Read, PlatformFile::Share::ReadOnly), 0);
    EXPECT_EQ(other.open(path, PlatformFile::Mode::Read, PlatformFile::Share::ReadWrite), 0);
    other.close();
    EXPECT_EQ(other.open(path, PlatformFile::Mode::ReadWrite), err::SharingViolation);

    // Shared opens let others rename the file, as POSIX systems do.
    reader.close();
    ASSERT_EQ(reader.open(path, PlatformFile::Mode::Read), 0);
    EXPECT_EQ(renameFile(path, dir.file("别名.edb"), false), 0);
#endif
}
