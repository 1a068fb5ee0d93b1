#pragma once

#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

namespace lumo::test {

// An entry file in a fresh run directory, open and current, with a helper to add entries.
class EntryFile
{
public:
    EntryFile()
    {
        data::makeDataFolder(run.str());
        EXPECT_TRUE(data::createIfMissing(store, run.str(), data::DataFile::Entry));
        EXPECT_TRUE(data::openDataFile(store, run.str(), data::DataFile::Entry));
    }

    // Texts are UTF-8 here and stored as GBK.
    void add(int year, int month, int day, const char* type, double amount, const char* person = "张三",
             const char* category = "餐饮", const char* counterparty = "超市", const char* note = "")
    {
        ASSERT_TRUE(store.addRecord({store::DateTime{store::ole::fromCivil(year, month, day) + 0.5},
                                     text::gbk(person), text::gbk(type), amount, text::gbk(category),
                                     text::gbk(counterparty), text::gbk(note)}));
    }

    TempDir run;
    store::RecordStore store;
};

} // namespace lumo::test
