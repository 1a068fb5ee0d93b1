#pragma once

#include "app/MainFiles.h"
#include "common/RecordingPrompter.h"
#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "data/Schema.h"
#include "store/ErrorCode.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace lumo::test {

// A run directory, a store whose fatal errors are recorded, and a prompter that records messages.
class AppTest : public ::testing::Test
{
protected:
    AppTest() : store([this](const store::FatalError& e) { fatals.push_back(e.message()); }) {}

    std::string path(data::DataFile f) const { return data::dataFilePath(run.str(), f); }

    // Adds accounts to the user file (creating it first when missing), leaving no file open.
    void addAccounts(const std::vector<std::pair<const char*, const char*>>& accounts)
    {
        data::makeDataFolder(run.str());
        ASSERT_TRUE(data::createIfMissing(store, run.str(), data::DataFile::User));
        ASSERT_TRUE(data::openDataFile(store, run.str(), data::DataFile::User));
        for (const auto& [account, password] : accounts)
            ASSERT_TRUE(store.addRecord({text::gbk(account), text::gbk(password)}));
        store.close();
    }

    // The working state: the user file made, the entry file open and current.
    void enterWorkingState()
    {
        addAccounts({});
        app::Lookups lookups;
        ASSERT_TRUE(app::MainFiles(store, run.str(), prompter).prepare(&lookups));
    }

    std::vector<std::string> openNames() const
    {
        std::vector<std::string> names;
        for (const auto& f : store.openFiles())
            names.push_back(f->baseName());
        return names;
    }

    std::string currentName() { return store.current() ? store.current()->baseName() : ""; }

    TempDir run;
    std::vector<std::string> fatals;
    store::RecordStore store;
    RecordingPrompter prompter;
};

} // namespace lumo::test
