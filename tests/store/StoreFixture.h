#pragma once

#include "common/TempDir.h"
#include "store/ErrorCode.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo::test {

inline store::FieldDef textField(const std::string& gbkName, std::int32_t width)
{
    return {gbkName, static_cast<std::int32_t>(store::FieldType::Text), width};
}

inline store::FieldDef typedField(const std::string& name, store::FieldType type)
{
    return {name, static_cast<std::int32_t>(type), 20};
}

// A store whose fatal errors are recorded instead of ending the process, in a fresh folder.
class StoreTest : public ::testing::Test
{
protected:
    StoreTest() : store([this](const store::FatalError& e) { fatals.push_back(e); }) {}

    // Creates and opens a file with the given fields; it becomes the current file.
    void makeFile(const std::string& name, const std::vector<store::FieldDef>& fields)
    {
        ASSERT_TRUE(store.create(dir.file(name), fields)) << store.lastError();
        ASSERT_TRUE(store.open(dir.file(name))) << store.lastError();
    }

    std::string text(const char* field) { return store.readField(std::string_view(field)).text(); }

    TempDir dir;
    std::vector<store::FatalError> fatals;
    store::RecordStore store;
};

} // namespace lumo::test
