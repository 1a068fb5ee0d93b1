#pragma once

#include "app/MainFiles.h"
#include "common/RecordingPrompter.h"
#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "data/Schema.h"
#include "ledger/EntryRecord.h"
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

    // The rows the entry file holds now, in file order, as a refill would show them.
    std::vector<ledger::EntryRow> fileRows()
    {
        std::vector<ledger::EntryRow> rows;
        EXPECT_TRUE(store.select("记录库"));
        const auto fields = ledger::EntryFields::of(*store.current());
        store.scan([&](const store::RecordView& r) {
            rows.push_back(ledger::entryRow(r, *fields, static_cast<std::int32_t>(r.index() + 1)));
            return true;
        });
        return rows;
    }

    // The notes of the entries in file order.
    std::vector<std::string> notesInFile()
    {
        std::vector<std::string> notes;
        for (const auto& row : fileRows())
            notes.emplace_back(row.cells[6]);
        return notes;
    }

    TempDir run;
    std::vector<std::string> fatals;
    store::RecordStore store;
    RecordingPrompter prompter;
};

} // namespace lumo::test
