#pragma once

#include "common/TempDir.h"
#include "store/FileFormat.h"
#include "store/RecordStore.h"
#include "store/cipher/PageCipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Small record files for the check and dump tests, and ways to damage their bytes.
namespace lumo::test {

using Bytes = std::vector<unsigned char>;

inline store::FieldDef fieldOf(const std::string& name, store::FieldType type, std::int32_t width = 20)
{
    return {name, static_cast<std::int32_t>(type), width};
}

// "name" Text 8 at offset 4 and "amount" Double at offset 12: 20-byte records from offset 260.
// Three records with ids 1 to 3; a password when one is given.
inline std::string makeSmallFile(const TempDir& dir, const std::string& password = "")
{
    const std::string path = dir.file("small.edb");
    store::RecordStore s;
    EXPECT_TRUE(s.create(
        path, {fieldOf("name", store::FieldType::Text, 8), fieldOf("amount", store::FieldType::Double)}));
    EXPECT_TRUE(s.open(path));
    EXPECT_TRUE(s.addRecord({"a", 1.5}));
    EXPECT_TRUE(s.addRecord({"b", 2.5}));
    EXPECT_TRUE(s.addRecord({"c", 3.5}));
    if (!password.empty()) {
        EXPECT_TRUE(s.setPassword(password));
    }
    s.close();
    return path;
}
inline constexpr std::size_t kSmallDataStart = 260;
inline constexpr std::size_t kSmallRecordSize = 20;

// "name" Text 8 and "note" Memo (20-byte records from offset 260). Record 1's note takes memo
// blocks 1 to 3, record 2's block 4.
inline std::string makeMemoFile(const TempDir& dir)
{
    const std::string path = dir.file("memo.edb");
    store::RecordStore s;
    EXPECT_TRUE(
        s.create(path, {fieldOf("name", store::FieldType::Text, 8), fieldOf("note", store::FieldType::Memo),
                        fieldOf("blob", store::FieldType::Bytes)}));
    EXPECT_TRUE(s.open(path));
    EXPECT_TRUE(s.addRecord({"long", std::string(1200, 'x')}));
    EXPECT_TRUE(s.addRecord({"short", std::string("memo")}));
    s.close();
    return path;
}
inline constexpr std::size_t kMemoRecordStart = 116 + 3 * 72;
inline constexpr std::size_t kMemoRecordSize = 4 + 8 + 4 + 4;
inline constexpr std::size_t kMemoNoteOffset = 12;

inline std::int32_t int32At(const Bytes& b, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

inline void setInt32(Bytes& b, std::size_t offset, std::int32_t v)
{
    std::memcpy(b.data() + offset, &v, 4);
}

// Changes a file's bytes as they read after deciphering; a file with a password is deciphered
// before and enciphered again after.
inline void damage(const std::string& path, const std::function<void(Bytes&)>& change,
                   const std::string& password = "")
{
    Bytes bytes = readBytes(path);
    if (!password.empty()) store::PageCipher(password).apply(0, bytes.data(), bytes.size());
    change(bytes);
    if (!password.empty()) store::PageCipher(password).apply(0, bytes.data(), bytes.size());
    writeBytes(path, bytes);
}

} // namespace lumo::test
