// The head of a data file (header, field count, field table) is judged by one set of rules: open
// refuses a file with the error the rules name, and the check calls the same file an error. Flaws
// open reads past are only warnings in the check.

#include "common/TempDir.h"
#include "store/ErrorCode.h"
#include "store/FileCheck.h"
#include "store/FileFormat.h"
#include "store/RecordStore.h"
#include "store/cipher/PageCipher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

namespace lumo::store {
namespace {

using Bytes = std::vector<unsigned char>;
using Severity = FileCheck::Severity;
using namespace format;

void setInt(Bytes& b, std::uint64_t at, std::int32_t v)
{
    put(b.data() + at, v);
}

std::uint64_t descriptor(int field, std::size_t part)
{
    return kOffDescriptors + static_cast<std::uint64_t>(field) * kDescriptorSize + part;
}

Severity worst(const std::vector<FileCheck::Finding>& findings)
{
    Severity w = Severity::Ok;
    for (const auto& f : findings)
        w = std::max(w, f.severity);
    return w;
}

std::string describe(const std::vector<FileCheck::Finding>& findings)
{
    std::string out;
    for (const auto& f : findings)
        out += std::string(FileCheck::severityName(f.severity)) + ": " + f.message + "\n";
    return out;
}

// "name" Text 8 at offset 4 and "amount" Double at offset 12 of a 20-byte record; two records.
void makeFile(const std::string& path, const std::string& password)
{
    std::filesystem::remove(path);
    RecordStore store;
    ASSERT_TRUE(store.create(path, {{"name", static_cast<std::int32_t>(FieldType::Text), 8},
                                    {"amount", static_cast<std::int32_t>(FieldType::Double), 0}}));
    ASSERT_TRUE(store.open(path));
    ASSERT_TRUE(store.addRecord({"a", 1.5}));
    ASSERT_TRUE(store.addRecord({"b", 2.5}));
    if (!password.empty()) {
        ASSERT_TRUE(store.setPassword(password));
    }
}

// Changes the file's bytes as they read deciphered.
void damage(const std::string& path, const std::string& password, const std::function<void(Bytes&)>& change)
{
    Bytes bytes = test::readBytes(path);
    if (!password.empty()) PageCipher(password).apply(0, bytes.data(), bytes.size());
    change(bytes);
    if (!password.empty()) PageCipher(password).apply(0, bytes.data(), bytes.size());
    std::filesystem::remove(path);
    test::writeBytes(path, bytes);
}

struct Case
{
    const char* name;
    std::function<void(Bytes&)> change;
    int openError;  // 0: open reads the file
    Severity check; // the worst finding of the check
    bool wrongPassword = false;
};

TEST(HeadRules, OpenRefusesWhatTheCheckCallsAnError)
{
    const auto none = [](Bytes&) {};
    const Case cases[] = {
        {"sound", none, 0, Severity::Ok},
        {"wrong password", none, err::WrongPassword, Severity::Error, true},
        {"older version", [](Bytes& b) { setInt(b, kOffVersion, 0xFFFF); }, 0, Severity::Warning},
        {"creation time is no date",
         [](Bytes& b) { put(b.data() + kOffCreated, std::numeric_limits<double>::quiet_NaN()); }, 0,
         Severity::Warning},
        {"newer version", [](Bytes& b) { setInt(b, kOffVersion, kVersion + 1); }, err::VersionTooHigh,
         Severity::Error},
        {"record size 0", [](Bytes& b) { setInt(b, kOffRecordSize, 0); }, err::NotRecordFile,
         Severity::Error},
        // A record size that is no size outweighs a version the store cannot read.
        {"record size 0 and newer version",
         [](Bytes& b) {
             setInt(b, kOffRecordSize, 0);
             setInt(b, kOffVersion, kVersion + 1);
         },
         err::NotRecordFile, Severity::Error},
        {"negative count", [](Bytes& b) { setInt(b, kOffCount, -1); }, err::NotRecordFile, Severity::Error},
        {"next id 0", [](Bytes& b) { setInt(b, kOffNextId, 0); }, err::NotRecordFile, Severity::Error},
        {"no fields", [](Bytes& b) { setInt(b, kOffFieldCount, 0); }, err::NotRecordFile, Severity::Error},
        {"table past the end", [](Bytes& b) { setInt(b, kOffFieldCount, 100); }, err::NotRecordFile,
         Severity::Error},
        {"cut inside the field count", [](Bytes& b) { b.resize(kOffDescriptors - 1); }, err::NotRecordFile,
         Severity::Error},
        {"unterminated name", [](Bytes& b) { std::memset(b.data() + descriptor(1, 0), 'n', kNameArea); },
         err::NotRecordFile, Severity::Error},
        {"type code 13", [](Bytes& b) { setInt(b, descriptor(1, kOffFieldType), 13); }, err::NotRecordFile,
         Severity::Error},
        {"negative offset", [](Bytes& b) { setInt(b, descriptor(1, kOffFieldOffset), -12); },
         err::NotRecordFile, Severity::Error},
        {"Text width 1025", [](Bytes& b) { setInt(b, descriptor(0, kOffFieldWidth), kMaxTextWidth + 1); },
         err::NotRecordFile, Severity::Error},
        {"fields overlap", [](Bytes& b) { setInt(b, descriptor(1, kOffFieldOffset), 8); }, err::NotRecordFile,
         Severity::Error},
        {"gap after the last field", [](Bytes& b) { setInt(b, kOffRecordSize, 21); }, err::NotRecordFile,
         Severity::Error},
        {"name that is no field name", [](Bytes& b) { b[descriptor(1, 0)] = '9'; }, 0, Severity::Warning},
        {"names differing in case only",
         [](Bytes& b) { std::memcpy(b.data() + descriptor(1, 0), "NAME\0", 5); }, 0, Severity::Warning},
    };
    test::TempDir dir;
    const std::string path = dir.file("head.edb");
    for (const std::string password : {"", "key"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (password.empty() ? "" : " (with a password)"));
            makeFile(path, password);
            ASSERT_FALSE(testing::Test::HasFatalFailure());
            damage(path, password, c.change);
            const std::string given = c.wrongPassword ? password + "x" : password;

            const auto findings = FileCheck(path, given).run();
            EXPECT_EQ(worst(findings), c.check) << describe(findings);
            RecordStore store;
            EXPECT_EQ(store.open(path, given), c.openError == 0);
            EXPECT_EQ(store.lastError(), c.openError);
        }
    }
}

// The cipher takes passwords of up to 256 bytes: the longest one opens its file, and a longer one is
// refused as a wrong password rather than handed to the cipher.
TEST(HeadRules, PasswordsUpToTheCiphersLimitOpen)
{
    test::TempDir dir;
    const std::string path = dir.file("long.edb");
    const std::string longest(kMaxPasswordBytes, 'k');
    makeFile(path, longest);
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    EXPECT_EQ(worst(FileCheck(path, longest).run()), Severity::Ok);
    RecordStore store;
    ASSERT_TRUE(store.open(path, longest)) << store.lastError();
    EXPECT_TRUE(store.current()->header().ciphered());
    store.close();

    const std::string tooLong = longest + "k";
    EXPECT_EQ(worst(FileCheck(path, tooLong).run()), Severity::Error);
    EXPECT_FALSE(store.open(path, tooLong));
    EXPECT_EQ(store.lastError(), err::WrongPassword);
}

// What open read is what the file says, down to the values it reads past.
TEST(HeadRules, TheOpenFileKeepsItsHeaderAsDecoded)
{
    test::TempDir dir;
    const std::string path = dir.file("head.edb");
    makeFile(path, "key");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    damage(path, "key", [](Bytes& b) {
        setInt(b, kOffVersion, 0xFFFF);
        put(b.data() + kOffCreated, 36892.75); // 1 January 2001, 18:00
        setInt(b, kOffNextId, 9);
    });
    RecordStore store;
    ASSERT_TRUE(store.open(path, "key"));
    const Header& h = store.current()->header();
    EXPECT_EQ(std::string(h.magic.data(), 4), "WCDB");
    EXPECT_TRUE(h.ciphered());
    EXPECT_EQ(h.version, 0xFFFF);
    EXPECT_EQ(h.created, 36892.75);
    EXPECT_EQ(h.count, 2);
    EXPECT_EQ(h.nextId, 9);
    EXPECT_EQ(h.recordSize, 20);
    EXPECT_EQ(h.fieldCount, 2);
    EXPECT_EQ(h.dataStart(), kOffDescriptors + 2 * kDescriptorSize);
    EXPECT_EQ(store.current()->dataStart(), h.dataStart());
}

} // namespace
} // namespace lumo::store
