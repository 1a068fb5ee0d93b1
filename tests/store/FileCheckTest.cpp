/*
 * Tests FileCheck by building small sound files with the sample helpers, damaging chosen bytes or
 * whole files, running the check and asserting on its findings. Each finding carries a severity
 * and a message, and the tests match the worst severity and a fragment of a message of that
 * severity. Two parameterised suites apply their damage tables, one to the record file and one to
 * its memo file. Other tests cover passwords, file naming, a file deleted through the store, a
 * long report kept short, and a free list made by the store itself.
 */
#include "common/SampleFiles.h"

#include "store/FileCheck.h"
#include "store/FileNames.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumo::test {
namespace {

using store::FileCheck;
using Severity = FileCheck::Severity;

// Joins the findings one per line as "severity: message", so a failed expectation shows the whole
// report.
std::string describe(const std::vector<FileCheck::Finding>& findings)
{
    std::string out;
    for (const auto& f : findings)
        out += std::string(FileCheck::severityName(f.severity)) + ": " + f.message + "\n";
    return out;
}

// A finding matches when its severity is equal and its message contains part anywhere. For
// example, part "2 chains" matches a longer Ok message.
bool hasFinding(const std::vector<FileCheck::Finding>& findings, Severity severity, const std::string& part)
{
    for (const auto& f : findings)
        if (f.severity == severity && f.message.find(part) != std::string::npos) return true;
    return false;
}

// Relies on Severity ordering Ok below Warning below Error, so std::max keeps the gravest. No
// findings give Ok.
Severity worst(const std::vector<FileCheck::Finding>& findings)
{
    Severity w = Severity::Ok;
    for (const auto& f : findings)
        w = std::max(w, f.severity);
    return w;
}

// One row of the record-file damage table: an edit made to the file's bytes and the worst finding
// it must cause.
struct DamageCase
{
    const char* name;
    // Edits the decrypted bytes in place. damage() writes them back to the file.
    std::function<void(Bytes&)> change;
    Severity worst;
    const char* finding; // part of a finding of that severity
};

// Lets gtest print a failing parameter by its case name instead of dumping its bytes.
void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

// The second field descriptor. Cases that write here are reported as field 2, and field 1's
// descriptor starts at 116.
constexpr std::size_t kDescriptor2 = 116 + 72;
// Byte offsets of the first and second records, which start with their id: setting kRecord2 gives
// "record 2: id ...".
constexpr std::size_t kRecord1 = kSmallDataStart;
constexpr std::size_t kRecord2 = kSmallDataStart + kSmallRecordSize;

// The memo file is opened again by name to check that its two note chains are counted.
TEST(FileCheck, SoundFilesGiveOnlyOkFindings)
{
    TempDir dir;
    for (const std::string& path : {makeSmallFile(dir), makeMemoFile(dir)}) {
        const auto findings = FileCheck(path, "").run();
        EXPECT_EQ(worst(findings), Severity::Ok) << describe(findings);
        EXPECT_TRUE(hasFinding(findings, Severity::Ok, "record ids: ")) << describe(findings);
    }
    const auto memo = FileCheck(dir.file("memo.edb"), "").run();
    EXPECT_TRUE(hasFinding(memo, Severity::Ok, "2 chains")) << describe(memo);
}

// A deleted record is only marked, so the check counts it beside the live ones and reports no
// warning.
TEST(FileCheck, MarkedDeletedRecordsAreCountedNotFlagged)
{
    TempDir dir;
    const std::string path = makeSmallFile(dir);
    store::RecordStore s;
    ASSERT_TRUE(s.open(path));
    ASSERT_TRUE(s.goTo(2));
    ASSERT_TRUE(s.deleteRecord());
    s.close();
    const auto findings = FileCheck(path, "").run();
    EXPECT_EQ(worst(findings), Severity::Ok) << describe(findings);
    EXPECT_TRUE(hasFinding(findings, Severity::Ok, "2 live, 1 marked deleted")) << describe(findings);
}

// The unciphered file is moved aside first, so the check is run on one file of each kind.
TEST(FileCheck, PasswordMustMatchTheFile)
{
    TempDir dir;
    const std::string plain = makeSmallFile(dir);
    std::filesystem::rename(plain, dir.file("plain.edb"));
    const std::string ciphered = makeSmallFile(dir, "pw");

    EXPECT_EQ(worst(FileCheck(ciphered, "pw").run()), Severity::Ok);
    EXPECT_TRUE(hasFinding(FileCheck(ciphered, "").run(), Severity::Error, "none was given"));
    EXPECT_TRUE(hasFinding(FileCheck(ciphered, "px").run(), Severity::Error, "wrong password"));
    // A 300-character password must be reported as wrong rather than failing in another way.
    EXPECT_TRUE(
        hasFinding(FileCheck(ciphered, std::string(300, 'p')).run(), Severity::Error, "wrong password"));
    EXPECT_TRUE(hasFinding(FileCheck(dir.file("plain.edb"), "pw").run(), Severity::Error, "no password"));
}

TEST(FileCheck, NamesTheFileWithTheDefaultExtensionAndReportsAMissingOne)
{
    TempDir dir;
    // The check is given a name with no extension. It must still find the file even though the
    // file's extension is upper case.
    std::filesystem::rename(makeSmallFile(dir), dir.file("small.EDB"));
    EXPECT_EQ(worst(FileCheck(dir.file("small"), "").run()), Severity::Ok);
    const auto missing = FileCheck(dir.file("absent.edb"), "").run();
    EXPECT_TRUE(hasFinding(missing, Severity::Error, "cannot open the file")) << describe(missing);
}

class DataFileDamage : public testing::TestWithParam<DamageCase>
{
};

// The snapshot is taken after the damage, so the last expectation proves the check only reads the
// file.
TEST_P(DataFileDamage, IsFound)
{
    TempDir dir;
    const std::string path = makeSmallFile(dir);
    damage(path, GetParam().change);
    const Bytes before = readBytes(path);
    const auto findings = FileCheck(path, "").run();
    EXPECT_EQ(worst(findings), GetParam().worst) << describe(findings);
    EXPECT_TRUE(hasFinding(findings, GetParam().worst, GetParam().finding)) << describe(findings);
    EXPECT_EQ(readBytes(path), before) << "the check changed the file";
}

// Header fields are set at the offsets the case messages tie them to: 4 version, 16 record count,
// 20 next id, 24 record size, 112 field count. Per descriptor, +20 is the type code, +24 the
// offset in the record, and +28 the Text width. Records are 20 bytes, so SurplusTail adds 20+3 =
// 23 bytes. ShorterThanCount cuts 10 bytes from 3 records, leaving 2 whole records and 10 torn
// bytes.
const DamageCase kDataFileCases[] = {
    {"TornTail", [](Bytes& b) { b.resize(b.size() + 7, 0xEE); }, Severity::Error,
     "a torn record of 7 bytes follows the last record"},
    {"SurplusTail", [](Bytes& b) { b.resize(b.size() + kSmallRecordSize + 3, 0xEE); }, Severity::Error,
     "a surplus tail of 23 bytes"},
    {"ShorterThanCount", [](Bytes& b) { b.resize(b.size() - 10); }, Severity::Error,
     "counts 3 records but only 2 whole records are present, followed by a torn record of 10 bytes"},
    {"HugeRecordCount", [](Bytes& b) { setInt32(b, 16, INT32_MAX); }, Severity::Error,
     "only 3 whole records are present"},
    {"TooShortForHeader", [](Bytes& b) { b.resize(50); }, Severity::Error, "too short"},
    {"NotARecordFile", [](Bytes& b) { b[0] = 'X'; }, Severity::Error, "not a record file"},
    {"VersionTooHigh", [](Bytes& b) { setInt32(b, 4, 0x20000); }, Severity::Error,
     "newer than the store reads"},
    {"RecordSizeZero", [](Bytes& b) { setInt32(b, 24, 0); }, Severity::Error,
     "record size 0 is not positive"},
    {"NextIdZero", [](Bytes& b) { setInt32(b, 20, 0); }, Severity::Error, "next record id 0 is not positive"},
    {"HugeFieldCount", [](Bytes& b) { setInt32(b, 112, INT32_MAX); }, Severity::Error, "past the end"},
    {"ZeroFieldCount", [](Bytes& b) { setInt32(b, 112, 0); }, Severity::Error, "field count 0"},
    {"HugeRecordSize", [](Bytes& b) { setInt32(b, 24, INT32_MAX); }, Severity::Error, "belong to no field"},
    {"UnterminatedName", [](Bytes& b) { std::memset(b.data() + 116, 'n', 17); }, Severity::Error,
     "field 1: its name is not terminated"},
    {"EmptyName", [](Bytes& b) { b[kDescriptor2] = 0; }, Severity::Error, "field 2: its name is empty"},
    {"BadType", [](Bytes& b) { setInt32(b, kDescriptor2 + 20, 13); }, Severity::Error, "type code 13"},
    {"TextWidthZero", [](Bytes& b) { setInt32(b, 116 + 28, 0); }, Severity::Error, "Text width 0"},
    {"Overlap", [](Bytes& b) { setInt32(b, kDescriptor2 + 24, 8); }, Severity::Error,
     "field 1 \"name\" and field 2 \"amount\" overlap at bytes 8 to 11"},
    // Fields that start at one offset are taken in the order of their names.
    {"SameOffset", [](Bytes& b) { setInt32(b, kDescriptor2 + 24, 4); }, Severity::Error,
     "field 2 \"amount\" and field 1 \"name\" overlap at bytes 4 to 11"},
    {"OverTheId", [](Bytes& b) { setInt32(b, kDescriptor2 + 24, 0); }, Severity::Error,
     "lies over the record id"},
    {"PastTheRecord", [](Bytes& b) { setInt32(b, kDescriptor2 + 24, 16); }, Severity::Error,
     "runs past the end of the 20-byte record"},
    {"InvalidName", [](Bytes& b) { b[kDescriptor2] = '9'; }, Severity::Warning, "is not a valid field name"},
    {"SameNameInOtherCase", [](Bytes& b) { std::memcpy(b.data() + kDescriptor2, "NAME\0\0", 6); },
     Severity::Warning, "have the same name"},
    {"IdNotBelowNextId", [](Bytes& b) { setInt32(b, kRecord2, 4); }, Severity::Error,
     "record 2: id 4 is not below the next id 4"},
    {"DuplicateId", [](Bytes& b) { setInt32(b, kRecord2, 1); }, Severity::Error,
     "id 1 is used by 2 live records"},
    {"IdZero", [](Bytes& b) { setInt32(b, kRecord1, 0); }, Severity::Error, "record 1: id 0"},
    {"TextCutAfterLeadByte", [](Bytes& b) { std::memcpy(b.data() + kRecord1 + 4, "ab\xD6\0", 4); },
     Severity::Warning, "record 1 (id 1), field 1 \"name\": the text ends inside a double-byte character"},
    {"FullWidthTextCutInFourByteCharacter",
     [](Bytes& b) { std::memcpy(b.data() + kRecord2 + 4, "abcde\x81\x30\x81", 8); }, Severity::Warning,
     "record 2 (id 2)"},
};

// Each case's name becomes the suffix of its test name, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(FileCheck, DataFileDamage, testing::ValuesIn(kDataFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileCheck, WholeDoubleByteTextsAreNotFlagged)
{
    TempDir dir;
    const std::string path = makeSmallFile(dir);
    // Whole double-byte characters before the zero byte, and double-byte and four-byte characters
    // filling the width exactly.
    damage(path, [](Bytes& b) {
        // The text field is 8 bytes from offset 4. The first write ends with a zero byte and the
        // second fills all 8 bytes.
        std::memcpy(b.data() + kRecord1 + 4, "ab\xD6\xD0\xCE\xC4\0", 7);
        std::memcpy(b.data() + kRecord2 + 4, "\x81\x30\x81\x30\xD6\xD0\xCE\xC4", 8);
    });
    const auto findings = FileCheck(path, "").run();
    EXPECT_EQ(worst(findings), Severity::Ok) << describe(findings);
}

// 503 records counted at offset 16. Even i (250 copies) plus the original record 1 give 251 live
// records with id 1. The 250 odd i give ids 101 to 599, all past the next id. The report names
// some and sums the rest as "240 more", staying under 20 findings.
TEST(FileCheck, ManyBadRecordsGiveAShortReport)
{
    TempDir dir;
    const std::string path = makeSmallFile(dir);
    // 500 more records: every other one repeats id 1, the rest have ids past the next id.
    damage(path, [](Bytes& b) {
        // A copy of record 1's bytes, reused as the template for each appended record.
        const Bytes record(b.begin() + kRecord1, b.begin() + kRecord2);
        for (int i = 0; i < 500; ++i) {
            const std::size_t at = b.size();
            b.insert(b.end(), record.begin(), record.end());
            setInt32(b, at, i % 2 == 0 ? 1 : 100 + i);
        }
        setInt32(b, 16, 503);
    });
    const auto findings = FileCheck(path, "").run();
    EXPECT_LT(findings.size(), 20u) << describe(findings);
    EXPECT_TRUE(hasFinding(findings, Severity::Error, "id 1 is used by 251 live records"))
        << describe(findings);
    EXPECT_TRUE(hasFinding(findings, Severity::Error, "and 240 more ids at or past the next id"))
        << describe(findings);
}

TEST(FileCheck, ReadsThroughThePassword)
{
    TempDir dir;
    const std::string path = makeSmallFile(dir, "pw");
    // damage() is given the password so it edits the decrypted bytes and re-enciphers them, and
    // the check must decrypt to find the overlap.
    damage(
        path, [](Bytes& b) { setInt32(b, kDescriptor2 + 24, 8); }, "pw");
    const auto findings = FileCheck(path, "pw").run();
    EXPECT_TRUE(hasFinding(findings, Severity::Error, "overlap at bytes 8 to 11")) << describe(findings);
}

// Damage to the memo file of makeMemoFile. Blocks: 0 header, 1-3 record 1's note, 4 record 2's.
struct MemoCase
{
    // One row of the memo damage table. The edit may touch the record file, the memo file, or
    // both.
    const char* name;
    std::function<void(Bytes& data, Bytes& memo)> change;
    Severity worst;
    const char* finding;
};

void PrintTo(const MemoCase& c, std::ostream* os)
{
    *os << c.name;
}

// Where record 2's note stores the number of the first memo block of its chain.
constexpr std::size_t kNote2 = kMemoRecordStart + kMemoRecordSize + kMemoNoteOffset;

// Byte offset of a position within a memo block. The cases use +4 for a block's link to the next
// block and +8 for its used byte count.
std::size_t blockAt(int block, std::size_t offset)
{
    return static_cast<std::size_t>(block) * store::format::kBlockSize + offset;
}

// Appends empty blocks to the memo file and raises its block count to match.
void appendBlocks(Bytes& memo, int n)
{
    // Raises the count at header offset 16 to the new total. Without it the new blocks would show
    // as uncounted rather than as lost or free.
    memo.resize(memo.size() + static_cast<std::size_t>(n) * store::format::kBlockSize, 0);
    setInt32(memo, 16, static_cast<std::int32_t>(memo.size() / store::format::kBlockSize));
}

class MemoDamage : public testing::TestWithParam<MemoCase>
{
};

// The preconditions pin the layout every case assumes: 5 counted blocks, with record 2's note
// starting at block 4.
TEST_P(MemoDamage, IsFound)
{
    TempDir dir;
    const std::string path = makeMemoFile(dir);
    const std::string memoPath = store::memoFileName(path);
    Bytes data = readBytes(path);
    Bytes memo = readBytes(memoPath);
    ASSERT_EQ(int32At(memo, 16), 5);
    ASSERT_EQ(int32At(data, kNote2), 4);
    GetParam().change(data, memo);
    writeBytes(path, data);
    writeBytes(memoPath, memo);

    const auto findings = FileCheck(path, "").run();
    EXPECT_EQ(worst(findings), GetParam().worst) << describe(findings);
    EXPECT_TRUE(hasFinding(findings, GetParam().worst, GetParam().finding)) << describe(findings);
}

// The memo header keeps the free count at 20 and the first free block at 24. In FreeListLoop the
// appended blocks 5 and 6 link to each other. In FreeListLongerThanItsCount block 6 keeps a zero
// link, so the chain is 5, 6 while the header counts 1. UncountedBlocks appends 2 whole blocks and
// 100 stray bytes.
const MemoCase kMemoCases[] = {
    {"ChainLoop", [](Bytes&, Bytes& m) { setInt32(m, blockAt(3, 4), 1); }, Severity::Error,
     "record 1, field 2 \"note\": the chain loops back to block 1"},
    {"SelfLoop", [](Bytes&, Bytes& m) { setInt32(m, blockAt(4, 4), 4); }, Severity::Error,
     "the chain loops back to block 4"},
    {"SharedBlock", [](Bytes& d, Bytes&) { setInt32(d, kNote2, 2); }, Severity::Error,
     "record 2, field 2 \"note\": block 2 also belongs to record 1, field 2 \"note\""},
    {"LinkOutsideTheFile", [](Bytes&, Bytes& m) { setInt32(m, blockAt(2, 4), 99); }, Severity::Error,
     "leads to block 99, outside the memo file's blocks 1 to 4"},
    {"NegativeLink", [](Bytes& d, Bytes&) { setInt32(d, kNote2, -3); }, Severity::Error, "leads to block -3"},
    {"UsedCountTooLarge", [](Bytes&, Bytes& m) { setInt32(m, blockAt(4, 8), 600); }, Severity::Error,
     "block 4 says it holds 600 bytes"},
    {"FreeBlockInUse",
     [](Bytes&, Bytes& m) {
         // Puts block 4, which holds record 2's note, alone on the free list.
         setInt32(m, 20, 1);
         setInt32(m, 24, 4);
     },
     Severity::Error, "block 4 is on the free list and in use by record 2, field 2 \"note\""},
    {"FreeListLoop",
     [](Bytes&, Bytes& m) {
         appendBlocks(m, 2);
         setInt32(m, blockAt(5, 4), 6);
         setInt32(m, blockAt(6, 4), 5);
         setInt32(m, 20, 2);
         setInt32(m, 24, 5);
     },
     Severity::Error, "the free list loops back to block 5"},
    {"FreeListLongerThanItsCount",
     [](Bytes&, Bytes& m) {
         appendBlocks(m, 2);
         setInt32(m, blockAt(5, 4), 6);
         setInt32(m, 20, 1);
         setInt32(m, 24, 5);
     },
     Severity::Warning, "the free list holds 2 blocks but the header counts 1"},
    {"FreeCountOutOfRange", [](Bytes&, Bytes& m) { setInt32(m, 20, 5); }, Severity::Error,
     "the store refuses the file"},
    {"LostBlock", [](Bytes&, Bytes& m) { appendBlocks(m, 1); }, Severity::Warning,
     "1 memo block belongs to no chain"},
    {"HugeBlockCount", [](Bytes&, Bytes& m) { setInt32(m, 16, INT32_MAX); }, Severity::Error,
     "counts 2147483647 blocks but only 5 are present"},
    {"UncountedBlocks", [](Bytes&, Bytes& m) { m.resize(m.size() + 2 * 512 + 100); }, Severity::Error,
     "2 blocks past the counted 5 are unused"},
    {"BadMagic", [](Bytes&, Bytes& m) { m[3] = 'X'; }, Severity::Error, "does not start with WEDT"},
    {"VersionMismatch", [](Bytes&, Bytes& m) { setInt32(m, 4, 0x8000); }, Severity::Error,
     "the store refuses the pair"},
    {"Empty", [](Bytes&, Bytes& m) { m.clear(); }, Severity::Error, "shorter than its 512-byte header"},
};

INSTANTIATE_TEST_SUITE_P(FileCheck, MemoDamage, testing::ValuesIn(kMemoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Deletes only the memo file, leaving a record file whose note field points into a file that is
// missing.
TEST(FileCheck, MissingMemoFileIsAnError)
{
    TempDir dir;
    const std::string path = makeMemoFile(dir);
    std::filesystem::remove(store::memoFileName(path));
    const auto findings = FileCheck(path, "").run();
    EXPECT_TRUE(hasFinding(findings, Severity::Error, "cannot open the memo file")) << describe(findings);
}

TEST(FileCheck, FollowsAFreeListTheStoreMade)
{
    TempDir dir;
    const std::string path = makeMemoFile(dir);
    store::RecordStore s;
    ASSERT_TRUE(s.open(path));
    ASSERT_TRUE(s.goTo(1));
    // Shortening record 1's note releases the tail of its chain. Setting the password afterwards
    // enciphers the pair with that free list in place.
    ASSERT_TRUE(s.modifyRecord({store::Value(), std::string("now short")})); // frees blocks 2 and 3
    ASSERT_TRUE(s.setPassword("pw"));
    s.close();
    auto findings = FileCheck(path, "pw").run();
    EXPECT_EQ(worst(findings), Severity::Ok) << describe(findings);
    EXPECT_TRUE(hasFinding(findings, Severity::Ok, "free list of 2 blocks")) << describe(findings);

    // Record 2's note pointed at a free block: found through the cipher of the memo file.
    damage(
        path, [](Bytes& b) { setInt32(b, kNote2, 3); }, "pw");
    // Block 3 is one of those freed, so pointing record 2 at it must be found on the free list,
    // after both files are read through the cipher.
    findings = FileCheck(path, "pw").run();
    EXPECT_TRUE(hasFinding(findings, Severity::Error, "block 3 is on the free list and in use by record 2"))
        << describe(findings);
}

} // namespace
} // namespace lumo::test
