// Deleting the ticked entries of the entry list, and reaching the right records afterwards.

#include "app/TickedDeletion.h"
#include "AppFixture.h"
#include "app/EntryEditor.h"
#include "ledger/EntryRecord.h"
#include "store/OleDate.h"

using namespace lumo;
using data::Answer;
using data::DataFile;
using data::MessageButtons;
using data::MessageIcon;
using Message = test::RecordingPrompter::Message;
using text::gbk;

namespace {

class TickedDeletionTest : public test::AppTest
{
protected:
    // Entries "n1".."n6" on 1 to 6 January: the list, newest first, shows them in reverse.
    void SetUp() override
    {
        enterWorkingState();
        for (int day = 1; day <= 6; ++day)
            ASSERT_TRUE(
                store.addRecord({store::DateTime{store::ole::fromCivil(2024, 1, day)}, gbk("张三"),
                                 gbk("支出"), day * 10.0, gbk("餐饮"), "", "n" + std::to_string(day)}));
        list.fill(fileRows());
    }

    std::vector<std::string> notesInList() const
    {
        std::vector<std::string> notes;
        for (const auto& row : list.rows())
            notes.emplace_back(row.cells[6]);
        return notes;
    }

    void tick(std::initializer_list<const char*> notes)
    {
        for (const char* note : notes)
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list.row(i).cells[6] == note) list.setChecked(i, true);
    }

    std::size_t rowOf(const char* note) const
    {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list.row(i).cells[6] == note) return i;
        ADD_FAILURE() << note << " is not listed";
        return 0;
    }

    // Puts the entry file back read-only, so that writing to it fails.
    void reopenReadOnly()
    {
        store.close("记录库");
        store::OpenOptions options;
        options.readOnly = 1;
        options.password = std::string(data::kFilePassword);
        ASSERT_TRUE(store.open(path(DataFile::Entry), options));
    }

    ledger::ListState state;
    ledger::EntryList& list = state.list();
    app::TickedDeletion deletion{store, prompter};
    const Message question{"删除后不可恢复，是否真的要删除被钩选项？", "警告", MessageIcon::Exclamation,
                           MessageButtons::YesNo};
};

} // namespace

TEST_F(TickedDeletionTest, NothingTickedOrNoAnswerChangesNothing)
{
    auto result = deletion.run(state);
    EXPECT_FALSE(result.deleted);
    EXPECT_EQ(prompter.take(),
              (Message{"请钩选要删除的项目! ", "提示", MessageIcon::Information, MessageButtons::Ok}));

    tick({"n2"});
    prompter.answers = {Answer::No};
    result = deletion.run(state);
    EXPECT_FALSE(result.deleted);
    EXPECT_FALSE(result.refillNeeded);
    EXPECT_EQ(prompter.take(), question);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_TRUE(list.row(rowOf("n2")).checked);
    EXPECT_EQ(notesInFile().size(), 6u);
}

TEST_F(TickedDeletionTest, RowsBelowDeletedEntriesStillReachTheirRecords)
{
    tick({"n2", "n3", "n5"}); // two adjacent rows and one apart
    const auto result = deletion.run(state);
    EXPECT_TRUE(result.deleted);
    EXPECT_FALSE(result.refillNeeded);
    EXPECT_EQ(prompter.take(), question);
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n1", "n4", "n6"}));
    EXPECT_EQ(notesInList(), (std::vector<std::string>{"n6", "n4", "n1"}));
    // Every remaining row names the record a refill would give it.
    std::vector<ledger::EntryRow> refilled = fileRows();
    std::reverse(refilled.begin(), refilled.end());
    EXPECT_EQ(list.rows(), refilled);

    // A modify of the row of n6 (record 6 before the purge) reaches n6.
    app::EntryEditor editor(store, run.str(), prompter);
    app::Lookups lookups;
    ASSERT_TRUE(editor.openLookups(&lookups));
    const app::EntryForm changed{
        store::ole::fromCivil(2024, 1, 6), gbk("张三"), gbk("支出"), "66", gbk("餐饮"), "", "n6 changed"};
    const auto modified = editor.modify(changed, list.row(rowOf("n6")));
    ASSERT_TRUE(modified.written);
    list.replaceRow(rowOf("n6"), modified.row);
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n1", "n4", "n6 changed"}));
    prompter.messages.clear();

    // And a delete of the row of n4 (record 4 before the purge) takes n4.
    tick({"n4"});
    EXPECT_TRUE(deletion.run(state).deleted);
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n1", "n6 changed"}));
    refilled = fileRows();
    std::reverse(refilled.begin(), refilled.end());
    EXPECT_EQ(list.rows(), refilled);

    // Deleting every row leaves an empty list and an empty file.
    list.toggleAll();
    EXPECT_TRUE(deletion.run(state).deleted);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(notesInFile().empty());
    EXPECT_TRUE(fatals.empty());
}

TEST_F(TickedDeletionTest, AFailedMarkingIsReportedAndAsksForARefill)
{
    reopenReadOnly();
    tick({"n2", "n5"});
    prompter.messages.clear();
    const auto result = deletion.run(state);
    EXPECT_FALSE(result.deleted);
    EXPECT_TRUE(result.refillNeeded);
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0], question);
    EXPECT_EQ(prompter.messages[1].icon, MessageIcon::Error);
    EXPECT_EQ(prompter.messages[1].title, "错误");
    EXPECT_NE(prompter.messages[1].text.find("删除记录失败"), std::string::npos);
    EXPECT_EQ(notesInFile().size(), 6u);
}

TEST_F(TickedDeletionTest, AFailedPurgeIsReportedAndAsksForARefill)
{
    // n2's record is marked already, so marking it again writes nothing and succeeds even on a
    // read-only file; the purge then has to write, and fails.
    ASSERT_TRUE(store.goTo(2));
    ASSERT_TRUE(store.deleteRecord());
    reopenReadOnly();
    tick({"n2"});
    const auto result = deletion.run(state);
    EXPECT_FALSE(result.deleted);
    EXPECT_TRUE(result.refillNeeded);
    ASSERT_EQ(prompter.messages.size(), 2u);
    const Message& failure = prompter.messages[1];
    EXPECT_EQ(failure.icon, MessageIcon::Error);
    EXPECT_EQ(failure.title, "错误");
    EXPECT_NE(failure.text.find(std::string(store::errorMessage(store.lastError()))), std::string::npos);
    // The rows below were not renumbered for a purge that did not happen.
    EXPECT_EQ(list.row(rowOf("n3")).rowData, 3);
}

TEST_F(TickedDeletionTest, ARowWhoseRecordIsGoneTakesNoOtherEntry)
{
    // A row naming a position past the end of the file (the file shrank behind the list's back).
    store.goTo(6);
    store.deleteRecord();
    store.purgeDeleted();
    tick({"n6"});
    const auto result = deletion.run(state);
    EXPECT_TRUE(result.refillNeeded);
    EXPECT_FALSE(result.deleted);
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n1", "n2", "n3", "n4", "n5"}));
}

TEST_F(TickedDeletionTest, EntriesAnotherProcessMovedOrDeletedAreFoundByTheirIds)
{
    // Another process deletes n1 and n4 after the list was filled: n2 and n5 move up.
    store::RecordStore other;
    ASSERT_TRUE(data::openDataFile(other, run.str(), DataFile::Entry));
    ASSERT_TRUE(other.deleteRecordsWithIds({1, 4}));

    tick({"n2", "n4", "n5"});
    prompter.answers = {Answer::Yes};
    const auto result = deletion.run(state);
    EXPECT_TRUE(result.deleted);
    EXPECT_TRUE(result.refillNeeded);
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages.back().text, "该记录已被修改或删除，请刷新后重试");
    // Exactly the ticked entries went; n3 and n6, which now stand where n2 and n5 stood, stay.
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n3", "n6"}));
}
