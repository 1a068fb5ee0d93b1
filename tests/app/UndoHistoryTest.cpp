// Undoing and redoing the changes of the entry file made in this run, also when another process
// changed their entries since.

#include "app/UndoHistory.h"
#include "AppFixture.h"
#include "app/EntryEditor.h"
#include "app/TickedDeletion.h"
#include "ledger/EntryRecord.h"
#include "store/OleDate.h"

using namespace lumo;
using data::DataFile;
using data::MessageButtons;
using data::MessageIcon;
using Message = test::RecordingPrompter::Message;
using text::gbk;

namespace {

using Values = std::vector<store::Value>;

class UndoHistoryTest : public test::AppTest
{
protected:
    void SetUp() override
    {
        enterWorkingState();
        prompter.messages.clear();
    }

    static Values entry(int i)
    {
        return {store::DateTime{store::ole::fromCivil(2024, 1, 1) + i},
                gbk("张三"),
                gbk("支出"),
                i * 1.5,
                gbk("餐饮"),
                gbk("超市"),
                "n" + std::to_string(i)};
    }

    // Adds entries as an import would: one change, recorded as one step.
    std::vector<std::int32_t> import(int first, int count)
    {
        std::vector<Values> rows;
        for (int i = first; i < first + count; ++i)
            rows.push_back(entry(i));
        std::vector<std::int32_t> ids;
        EXPECT_TRUE(store.addRecords(rows, &ids));
        history.recordAdded("导入 " + std::to_string(count) + " 条记录", ids, rows);
        return ids;
    }

    // The amounts of the entries in file order.
    std::vector<double> amounts()
    {
        std::vector<double> out;
        for (const auto& row : fileRows())
            out.push_back(row.amount);
        return out;
    }

    // Another process with the entry file open.
    store::RecordStore& other()
    {
        if (!m_other) {
            m_other = std::make_unique<store::RecordStore>();
            EXPECT_TRUE(data::openDataFile(*m_other, run.str(), DataFile::Entry));
        }
        return *m_other;
    }

    static Message conflict(int count, const char* undone)
    {
        return {"有 " + std::to_string(count) + " 条记录已被其他用户修改或删除，" + undone, "错误",
                MessageIcon::Error, MessageButtons::Ok};
    }

    app::UndoHistory history{store, prompter};

private:
    std::unique_ptr<store::RecordStore> m_other;
};

} // namespace

TEST_F(UndoHistoryTest, AddModifyAndDeleteAreUndoneAndRedoneStepByStep)
{
    import(1, 2);
    app::EntryEditor editor(store, run.str(), prompter, &history);
    app::Lookups lookups;
    editor.openLookups(&lookups);
    const app::EntryForm form{
        store::ole::fromCivil(2024, 3, 5), gbk("张三"), gbk("收入"), "12.50", gbk("工资"), "", "added"};
    const auto added = editor.add(form);
    ASSERT_TRUE(added);
    EXPECT_EQ(history.undoName(), "添加 1 条记录");

    // The amount left as the row shows it is not written: the step still knows the whole entry.
    app::EntryForm changed = app::formOf(added->row);
    changed.note = "modified";
    ASSERT_TRUE(editor.modify(changed, added->row).written);
    EXPECT_EQ(history.undoName(), "修改 1 条记录");

    ledger::ListState state;
    state.list().fill(fileRows());
    for (std::size_t i = 0; i < state.list().size(); ++i)
        state.list().setChecked(i, state.list().row(i).cells[6] != "n2");
    prompter.answers = {data::Answer::Yes};
    ASSERT_TRUE(app::TickedDeletion(store, prompter, &history).run(state).deleted);
    EXPECT_EQ(history.undoName(), "删除 2 条记录");
    EXPECT_EQ(notesInFile(), std::vector<std::string>{"n2"});
    prompter.messages.clear();

    // Back step by step; the deleted entries come back with new ids, and the modify still finds
    // its entry under the new one.
    const std::vector<std::vector<std::string>> stages = {
        {"n2", "n1", "modified"}, {"n2", "n1", "added"}, {"n2", "n1"}, {}};
    const std::vector<std::optional<std::string>> redoNames = {"删除 2 条记录", "修改 1 条记录",
                                                               "添加 1 条记录", "导入 2 条记录"};
    for (std::size_t i = 0; i < stages.size(); ++i) {
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(notesInFile(), stages[i]) << i;
        EXPECT_EQ(history.redoName(), redoNames[i]);
    }
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(history.undoName(), std::nullopt);

    // And forward again to where it was; entries put back go to the end of the file.
    const std::vector<std::vector<std::string>> forward = {
        {"n1", "n2"}, {"n1", "n2", "added"}, {"n1", "n2", "modified"}, {"n2"}};
    for (std::size_t i = 0; i < forward.size(); ++i) {
        ASSERT_TRUE(history.redo());
        EXPECT_EQ(notesInFile(), forward[i]) << i;
    }
    EXPECT_FALSE(history.redo());
    EXPECT_EQ(history.undoName(), "删除 2 条记录");
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(UndoHistoryTest, AnImportOfManyEntriesIsOneStep)
{
    import(1, 3);
    import(4, 5000);
    EXPECT_EQ(history.undoName(), "导入 5000 条记录");
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n1", "n2", "n3"}));
    EXPECT_EQ(history.undoName(), "导入 3 条记录");
    ASSERT_TRUE(history.redo());
    const auto again = notesInFile();
    ASSERT_EQ(again.size(), 5003u);
    EXPECT_EQ(again[3], "n4");
    EXPECT_EQ(again.back(), "n5003");
    // The entries put back have new ids, and undoing again finds them.
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(notesInFile().size(), 3u);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(UndoHistoryTest, EntriesAnotherProcessChangedOrDeletedAreLeftAloneAndTheRestIsDone)
{
    const auto ids = import(1, 5);
    ASSERT_TRUE(other().modifyRecordWithId(ids[1], {store::Value(), store::Value(), store::Value(), 99.0}));
    ASSERT_TRUE(other().deleteRecordsWithIds({ids[3]}));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(prompter.take(), conflict(2, "未撤销。"));
    EXPECT_EQ(amounts(), std::vector<double>{99.0});
    // The three undone go on as the step.
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n2", "n1", "n3", "n5"}));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(notesInFile(), std::vector<std::string>{"n2"});
    EXPECT_TRUE(prompter.messages.empty());

    // Again, an entry put back and changed since stays.
    ASSERT_TRUE(history.redo());
    const auto rows = fileRows();
    ASSERT_TRUE(other().modifyRecordWithId(rows[1].recordId, {store::Value(), store::Value(), gbk("收入")}));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n2", "n1"}));
    EXPECT_EQ(prompter.take(), conflict(1, "未撤销。"));
}

TEST_F(UndoHistoryTest, AModifyOrARedoneDeleteMeetingAnotherProcess)
{
    import(1, 3);
    const auto rows = fileRows();
    std::vector<store::Value> before;
    ASSERT_TRUE(store.modifyRecordWithId(rows[0].recordId, entry(7), nullptr, &before));
    history.recordModified(rows[0].recordId, before, entry(7));

    // Another process changes the modified entry: the undo leaves it, and there is nothing to redo.
    ASSERT_TRUE(other().modifyRecordWithId(rows[0].recordId, {store::Value(), gbk("李四")}));
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(prompter.take(), conflict(1, "未撤销。"));
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n7", "n2", "n3"}));
    EXPECT_EQ(history.redoName(), std::nullopt);
    EXPECT_EQ(history.undoName(), "导入 3 条记录");

    // A delete undone, then one entry it put back deleted by the other process: the redo deletes
    // the rest.
    std::vector<store::RemovedRecord> removed;
    ASSERT_TRUE(store.deleteRecordsWithIds({rows[1].recordId, rows[2].recordId}, nullptr, nullptr, nullptr,
                                           &removed));
    history.recordDeleted(removed);
    EXPECT_EQ(history.undoName(), "删除 2 条记录");
    ASSERT_TRUE(history.undo());
    const auto back = fileRows();
    ASSERT_EQ(back.size(), 3u);
    ASSERT_TRUE(other().deleteRecordsWithIds({back[2].recordId}));
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(prompter.take(), conflict(1, "未重做。"));
    EXPECT_EQ(notesInFile(), std::vector<std::string>{"n7"});
}

TEST_F(UndoHistoryTest, ANewChangeLeavesNothingToRedoAndClearForgetsEverything)
{
    import(1, 1);
    import(2, 1);
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(history.redoName(), "导入 1 条记录");
    import(3, 2);
    EXPECT_EQ(history.redoName(), std::nullopt);
    EXPECT_FALSE(history.redo());
    history.clear();
    EXPECT_EQ(history.undoName(), std::nullopt);
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(notesInFile(), (std::vector<std::string>{"n1", "n3", "n4"}));
}

TEST_F(UndoHistoryTest, AFileThatCannotBeWrittenKeepsTheStep)
{
    import(1, 2);
    store.close("记录库");
    store::OpenOptions options;
    options.readOnly = 1;
    options.password = std::string(data::kFilePassword);
    ASSERT_TRUE(store.open(path(DataFile::Entry), options));
    ASSERT_TRUE(history.undo());
    const Message shown = prompter.take();
    EXPECT_EQ(shown.text.rfind("撤销失败: ", 0), 0u) << shown.text;
    EXPECT_EQ(shown.title, "错误");
    EXPECT_EQ(history.undoName(), "导入 2 条记录");
    EXPECT_EQ(notesInFile().size(), 2u);
}
