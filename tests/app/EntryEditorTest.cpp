// Adding and modifying entries: the checks, the lookup files and the values written.

#include "app/EntryEditor.h"
#include "AppFixture.h"
#include "app/People.h"
#include "ledger/AmountText.h"
#include "store/OleDate.h"

#include <limits>

using namespace lumo;
using app::EntryEditor;
using app::EntryForm;
using data::DataFile;
using data::MessageButtons;
using data::MessageIcon;
using Focus = EntryEditor::Focus;
using Message = test::RecordingPrompter::Message;
using text::gbk;

namespace {

// The seven values of an entry record as read back, with the texts still in GBK. The defaulted ==
// compares them member by member, and the doubles exactly.
struct StoredEntry
{
    double date;
    std::string person, type;
    double amount;
    std::string category, counterparty, note;
    bool operator==(const StoredEntry&) const = default;
};

// Each test starts with the entry file current, two people in the person file and the lookup files
// opened by the fixture's editor. No message is left over from the setup.
class EntryEditorTest : public test::AppTest
{
protected:
    void SetUp() override
    {
        enterWorkingState();
        // The people are added and their file closed before the editor opens its lookups, so the
        // list it reads holds both, in the order they were added.
        app::People people(store, run.str(), prompter);
        ASSERT_TRUE(people.open());
        ASSERT_TRUE(people.add(gbk("张三"), gbk("男")));
        ASSERT_TRUE(people.add(gbk("李四"), gbk("女")));
        people.close();
        // openLookups keeps save1 and save2 open for this editor until closeLookups. While it
        // does, another editor cannot take them.
        ASSERT_TRUE(editor.openLookups(&lookups));
        prompter.messages.clear();
    }

    // A form that passes every check; texts are UTF-8 here and handed over as GBK.
    static EntryForm form(const char* amount = "12.50", const char* category = "餐饮",
                          const char* counterparty = "超市", const char* note = "午饭")
    {
        // 0.75 of a day after midnight is 18:00 on 5 March 2024. The stored date keeps only the
        // day.
        return {store::ole::fromCivil(2024, 3, 5) + 0.75,
                gbk("张三"),
                gbk("支出"),
                gbk(amount),
                gbk(category),
                gbk(counterparty),
                gbk(note)};
    }

    // Reads by record number. The entry file is selected first, because a test may leave another
    // file current; then the record at that 1-based number is read field by field.
    StoredEntry entry(std::int32_t number)
    {
        EXPECT_TRUE(store.select("记录库"));
        EXPECT_TRUE(store.goTo(number));
        const auto text = [&](const std::string& f) { return store.readField(f).text(); };
        namespace f = data::field;
        return {store.readField(f::date()).toDouble(),
                text(f::person()),
                text(f::type()),
                store.readField(f::amount()).toDouble(),
                text(f::category()),
                text(f::counterparty()),
                text(f::note())};
    }

    std::int32_t entryCount()
    {
        EXPECT_TRUE(store.select("记录库"));
        return store.recordCount();
    }

    // The values of a lookup file ("save1" or "save2"), in record order.
    std::vector<std::string> lookupFile(const char* name)
    {
        std::vector<std::string> values;
        EXPECT_TRUE(store.select(name));
        for (std::int32_t i = 1; i <= store.recordCount(); ++i) {
            store.goTo(i);
            values.push_back(store.readField(1).text());
        }
        return values;
    }

    EntryEditor editor{store, run.str(), prompter};
    app::Lookups lookups;
};

} // namespace

TEST_F(EntryEditorTest, OpeningReadsTheListsAndKeepsTheLookupFilesOpenUntilClosed)
{
    EXPECT_EQ(lookups.people, (std::vector<std::string>{gbk("张三"), gbk("李四")}));
    EXPECT_EQ(openNames(), (std::vector<std::string>{"记录库", "save1", "save2"}));
    EXPECT_EQ(currentName(), "记录库");

    // This add writes one category and one counterparty to the lookup files. The third editor
    // reads them back after the first editor has closed the files.
    ASSERT_TRUE(editor.add(form("1", "餐饮", "超市")));
    app::Lookups again;
    EntryEditor second(store, run.str(), prompter);
    EXPECT_FALSE(second.openLookups(&again)); // the files are this editor's already
    EXPECT_EQ(again.people.size(), 2u);
    second.closeLookups(); // must not take the files away from the first editor
    EXPECT_EQ(openNames(), (std::vector<std::string>{"记录库", "save1", "save2"}));

    editor.closeLookups();
    EXPECT_EQ(openNames(), std::vector<std::string>{"记录库"});
    EXPECT_EQ(currentName(), "记录库");
    EntryEditor third(store, run.str(), prompter);
    ASSERT_TRUE(third.openLookups(&again));
    EXPECT_EQ(again.categories, std::vector<std::string>{gbk("餐饮")});
    EXPECT_EQ(again.counterparties, std::vector<std::string>{gbk("超市")});
    EXPECT_TRUE(fatals.empty());
}

// Each case gives either the refusal shown, with nothing written, or the value stored in a new
// record. Texts that are no number, and the tiny 0.0000001, get the same refusal as zero.
// 99,999,999,999.99 is accepted, but 100,000,000,000 is refused because the whole amount reaches
// the limit.
TEST_F(EntryEditorTest, AmountCheckReadsTheTextUpToTheFirstCommaAndStoresTheWholeAmount)
{
    const Message tooSmall{"金额不能小于0, 请重新输入! ", "错误", MessageIcon::Error, MessageButtons::Ok};
    const Message tooLarge{"金额必须小于1000亿, 请重新输入! ", "错误", MessageIcon::Error,
                           MessageButtons::Ok};
    const struct
    {
        const char* text;
        const Message* refusal; // none: accepted
        double stored;
    } cases[] = {
        {"0", &tooSmall, 0},
        {"0.0000001", &tooSmall, 0},
        {"-5", &tooSmall, 0},
        {"abc", &tooSmall, 0},
        {"abc.00", &tooSmall, 0},
        {"-1e309", &tooSmall, 0},
        {"0.01", nullptr, 0.01},
        {"1,234.5", nullptr, 1234.5},
        {"1,234.50", nullptr, 1234.5},
        {"１２３", nullptr, 123},
        {"99,999,999,999.99", nullptr, 99999999999.99},
        // The limit counts the whole amount, not only the text before the first comma.
        {"100,000,000,000", &tooLarge, 0},
        {"99999999999999999", &tooLarge, 0},
        {"1e11", &tooLarge, 0},
        {"1e309", &tooLarge, 0}, // too large for a double: infinite
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The count taken before each add shows that a refused amount writes nothing and that an
        // accepted one becomes the next record number.
        const std::int32_t before = entryCount();
        const auto added = editor.add(form(c.text));
        ASSERT_EQ(added.has_value(), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_EQ(prompter.take(), *c.refusal);
            EXPECT_EQ(entryCount(), before);
            continue;
        }
        EXPECT_TRUE(prompter.messages.empty());
        EXPECT_EQ(added->recordNumber, before + 1);
        EXPECT_DOUBLE_EQ(entry(added->recordNumber).amount, c.stored);
    }
}

// Each form fails at a different check. The first form has both an empty amount and a blank
// category but gets only the amount message, so the amount is checked before the category, and the
// category before the note.
TEST_F(EntryEditorTest, ChecksRunInOrderAndAFailedOneWritesNothing)
{
    const struct
    {
        EntryForm form;
        Message message;
    } cases[] = {
        {form("", "  ", "", ""), {"请输入金额!", "提示", MessageIcon::Information, MessageButtons::Ok}},
        {form("0", "", "", ""),
         {"金额不能小于0, 请重新输入! ", "错误", MessageIcon::Error, MessageButtons::Ok}},
        {form("5", " 　 ", "新对象", ""), // ASCII and full-width blanks only
         {"事项分类不能为空!", "提示", MessageIcon::Information, MessageButtons::Ok}},
        {form("5", "新分类", "新对象", ""),
         {"请输入备注信息!", "提示", MessageIcon::Information, MessageButtons::Ok}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.text);
        EXPECT_FALSE(editor.add(c.form));
        EXPECT_EQ(prompter.take(), c.message);
    }
    // The last two forms carry a new category or counterparty, yet neither lookup file gets them,
    // because nothing is stored when a check fails.
    EXPECT_EQ(entryCount(), 0);
    EXPECT_TRUE(lookupFile("save1").empty());
    EXPECT_TRUE(lookupFile("save2").empty());
}

TEST_F(EntryEditorTest, AddWritesTheSevenValuesAndStoresNewLookupsTrimmedOnce)
{
    // Another window may have left another file current.
    ASSERT_TRUE(store.select("save2"));
    // The amount has a thousands comma, the category ASCII blanks around it, and the counterparty
    // a trailing full-width blank. The note of two blanks passes the note check, although an empty
    // note does not.
    const auto added = editor.add(form("1,234.50", "  餐饮 ", " 超市　", "  "));
    ASSERT_TRUE(added);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(added->recordNumber, 1);
    EXPECT_EQ(added->added.category, gbk("餐饮"));
    EXPECT_EQ(added->added.counterparty, gbk("超市"));
    // Date part only; the note keeps its blanks.
    const StoredEntry expected{
        store::ole::fromCivil(2024, 3, 5), gbk("张三"), gbk("支出"), 1234.5, gbk("餐饮"), gbk("超市"), "  "};
    EXPECT_EQ(entry(1), expected);
    // The row handed back shows the date as text and the amount with its comma and two decimals.
    // Its rowData is the record number.
    EXPECT_EQ(added->row.cells, (lumo::ledger::Cells::Texts{"2024-03-05", gbk("张三"), gbk("支出"),
                                                            "1,234.50", gbk("餐饮"), gbk("超市"), "  "}));
    EXPECT_EQ(added->row.rowData, 1);

    // The same texts again, and an empty counterparty: nothing new for the lookup files.
    const auto again = editor.add(form("3", "餐饮  ", "", "晚饭"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->recordNumber, 2);
    // The category trims to one already stored. The empty counterparty is stored as an empty text
    // but not offered, so neither is reported as added.
    EXPECT_FALSE(again->added.category);
    EXPECT_FALSE(again->added.counterparty);
    EXPECT_EQ(entry(2).counterparty, "");
    EXPECT_EQ(lookupFile("save1"), std::vector<std::string>{gbk("餐饮")});
    EXPECT_EQ(lookupFile("save2"), std::vector<std::string>{gbk("超市")});

    // Inner blanks and letter case make another category.
    ASSERT_TRUE(editor.add(form("3", "Car", "", "x")));
    ASSERT_TRUE(editor.add(form("3", "car", "", "x")));
    ASSERT_TRUE(editor.add(form("3", "餐 饮", "", "x")));
    EXPECT_EQ(lookupFile("save1"), (std::vector<std::string>{gbk("餐饮"), "Car", "car", gbk("餐 饮")}));
    EXPECT_TRUE(fatals.empty());
}

TEST_F(EntryEditorTest, TextsLongerThanTheirFieldsAreRefusedNeverCut)
{
    // The note field holds 512 bytes; a category or counterparty must also fit its lookup file's
    // 20, so that it is offered whole from then on. GBK counts two bytes for a Chinese character.
    const std::string ten = "一二三四五六七八九十";
    std::string full; // 256 Chinese characters: 512 bytes
    for (int i = 0; i < 256; ++i)
        full += "备";
    const struct
    {
        std::string category, counterparty, note;
        const char* refusal; // none: accepted and stored whole
    } cases[] = {
        {ten, ten, full, nullptr},
        {ten + "a", "x", "n", "事项分类不能超过20个字节(10个汉字)! "},
        {" " + ten + " ", "x", "n", nullptr}, // the blanks around it are not kept
        {"c", ten + "十", "n", "收支对象不能超过20个字节(10个汉字)! "},
        {"c", "x", full + "a", "备注不能超过512个字节(256个汉字)! "},
    };
    // Trace: ten characters are 20 bytes and pass, and one more letter makes 21, which is refused.
    // The blanks around ten are trimmed first, so that case passes. Eleven counterparty characters
    // are 22 bytes, and 256 characters plus a letter make a 513-byte note.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal ? c.refusal : c.category);
        const std::int32_t before = entryCount();
        const auto added = editor.add(form("1", c.category.c_str(), c.counterparty.c_str(), c.note.c_str()));
        ASSERT_EQ(added.has_value(), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_EQ(prompter.take(),
                      (Message{c.refusal, "提示", MessageIcon::Information, MessageButtons::Ok}));
            EXPECT_EQ(entryCount(), before);
            continue;
        }
        const StoredEntry stored = entry(added->recordNumber);
        EXPECT_EQ(stored.category, gbk(ten));
        EXPECT_EQ(stored.counterparty, gbk(c.counterparty));
        EXPECT_EQ(stored.note, gbk(c.note));
    }
    // Only accepted names reach the lookup files. The second accepted case repeats the category,
    // so save1 holds it once.
    EXPECT_EQ(lookupFile("save1"), std::vector<std::string>{gbk(ten)});
    EXPECT_EQ(lookupFile("save2"), (std::vector<std::string>{gbk(ten), "x"}));

    // Modify measures the same way and puts the focus on a note that is too long.
    const auto row = editor.add(form())->row;
    const auto refused = editor.modify(form("1", "餐饮", "超市", (full + "a").c_str()), row);
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.focus, Focus::Note);
    EXPECT_EQ(prompter.take().text, "备注不能超过512个字节(256个汉字)! ");
}

TEST_F(EntryEditorTest, AnOldEntrysLongCategoryCanBeKeptOnModify)
{
    // An entry written before names were measured holds a category its lookup file cannot.
    const std::string longName = gbk("一二三四五六七八九十十一");
    auto row = editor.add(form())->row;
    ASSERT_TRUE(store.select("记录库") && store.goTo(1));
    // Field 5, the category, is overwritten directly with eleven characters (22 bytes), and the
    // row's cell is set to match, as if the row had been listed from the file.
    ASSERT_TRUE(store.modifyRecord({{}, {}, {}, {}, longName, {}, {}}));
    row.cells.set(4, longName);
    prompter.messages.clear();

    // formOf builds the form the way the modify window fills it from the row, so the category is
    // the stored long one, unchanged.
    EntryForm changed = app::formOf(row);
    changed.note = gbk("改");
    const auto kept = editor.modify(changed, row);
    ASSERT_TRUE(kept.written);
    EXPECT_EQ(entry(1).category, longName);
    EXPECT_FALSE(kept.added.category);
    EXPECT_EQ(lookupFile("save1"), std::vector<std::string>{gbk("餐饮")}); // not cut into it
    // Typed anew, it is measured like any new name.
    changed.category = longName + "a";
    EXPECT_FALSE(editor.modify(changed, row).written);
    EXPECT_EQ(prompter.messages.back().text, "事项分类不能超过20个字节(10个汉字)! ");
}

TEST_F(EntryEditorTest, AFailedWriteSaysSoAndKeepsTheLookups)
{
    // The entry file is reopened read-only with the data files' password. The add then passes its
    // checks, but the record write fails.
    store.close("记录库");
    store::OpenOptions readOnly;
    readOnly.readOnly = 1;
    readOnly.password = std::string(data::kFilePassword);
    ASSERT_TRUE(store.open(path(DataFile::Entry), readOnly));

    EXPECT_FALSE(editor.add(form("1", "新分类")));
    EXPECT_EQ(prompter.take(), (Message{"添加失败", "错误", MessageIcon::Error, MessageButtons::Ok}));
    EXPECT_EQ(entryCount(), 0);
    // The new category is already in save1 after the failed write, so the lookups are stored
    // before the entry record and are kept.
    EXPECT_EQ(lookupFile("save1"), std::vector<std::string>{gbk("新分类")});
}

TEST_F(EntryEditorTest, ModifyRewritesTheRecordInItsPlace)
{
    std::vector<ledger::EntryRow> rows;
    for (const char* note : {"一", "二", "三"}) {
        const auto added = editor.add(form("1", "餐饮", "超市", note));
        ASSERT_TRUE(added);
        rows.push_back(added->row);
    }
    // A row holds both the record number and the record's id; here both are 3.
    EXPECT_EQ(rows[2].rowData, 3);
    EXPECT_EQ(rows[2].recordId, 3);
    prompter.messages.clear();

    // Every value changes: another date and person, income instead of spending, an amount with a
    // comma and one decimal, a category with blanks around it, and no counterparty.
    EntryForm changed{store::ole::fromCivil(2023, 12, 31) + 0.2,
                      gbk("李四"),
                      gbk("收入"),
                      "2,000.5",
                      gbk(" 工资 "),
                      "",
                      gbk("十二月")};
    // Another file is made current first, yet modify still rewrites the entry file.
    ASSERT_TRUE(store.select("save1"));
    const auto result = editor.modify(changed, rows[1]);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(prompter.take(),
              (Message{"修改记录成功! ", "提示", MessageIcon::Information, MessageButtons::Ok}));
    const StoredEntry expected{store::ole::fromCivil(2023, 12, 31),
                               gbk("李四"),
                               gbk("收入"),
                               2000.5,
                               gbk("工资"),
                               "",
                               gbk("十二月")};
    // Only record 2 changes. Its date keeps only the day, and its category is trimmed.
    EXPECT_EQ(entry(2), expected);
    EXPECT_EQ(entry(1).note, gbk("一"));
    EXPECT_EQ(entry(3).note, gbk("三"));
    EXPECT_EQ(entryCount(), 3);
    EXPECT_EQ(result.row.rowData, 2);
    // The row handed back shows the amount with two decimals and keeps record number 2. The
    // trimmed category is new to its lookup file, so it is reported as added.
    EXPECT_EQ(result.row.cells[3], "2,000.50");
    EXPECT_EQ(result.added.category, gbk("工资"));
    EXPECT_FALSE(result.added.counterparty);

    // A row whose entry is gone (a record number outside the file, an id no record has) must not
    // rewrite the nearest record.
    ledger::EntryRow ghost = rows[2];
    ghost.rowData = 4;
    ghost.recordId = 4;
    const auto gone = editor.modify(changed, ghost);
    EXPECT_FALSE(gone.written);
    // gone tells the caller that the entry is no longer there, and record 3 keeps its note.
    EXPECT_TRUE(gone.gone);
    EXPECT_EQ(prompter.take(), (Message{"该记录已被修改或删除，请刷新后重试", "错误", MessageIcon::Error,
                                        MessageButtons::Ok}));
    EXPECT_EQ(entry(3).note, gbk("三"));
}

TEST_F(EntryEditorTest, AnAmountLeftAsShownKeepsItsStoredNumber)
{
    // An amount with three decimals, which is stored exactly as a double.
    const auto added = editor.add(form("12345678901.125", "餐饮", "超市", "一"));
    ASSERT_TRUE(added);
    EXPECT_EQ(entry(1).amount, 12345678901.125);
    // Only the note changes: the form opens as the modify window opens it, two decimals shown.
    EntryForm changed = app::formOf(added->row);
    changed.note = gbk("二");
    // The form shows the amount with two decimals only. Leaving that text as it is keeps the
    // stored number, not the rounded one.
    ASSERT_TRUE(editor.modify(changed, added->row).written);
    EXPECT_EQ(entry(1).amount, 12345678901.125);
    EXPECT_EQ(entry(1).note, gbk("二"));
    // A new amount is written as typed.
    changed.amountText = "7.5";
    ASSERT_TRUE(editor.modify(changed, added->row).written);
    EXPECT_EQ(entry(1).amount, 7.5);
}

TEST_F(EntryEditorTest, AStoredAmountOutOfRangeMustBeCorrectedOnModify)
{
    // An older program stored amounts the windows refuse; the modify checks the number kept.
    for (const double stored : {std::numeric_limits<double>::infinity(), 1e17}) {
        SCOPED_TRACE(stored);
        auto row = editor.add(form())->row;
        ASSERT_TRUE(store.select("记录库") && store.goTo(row.rowData));
        // Field 4, the amount, is overwritten with the out-of-range value, and the row's amount
        // and cell are set as the list would show them.
        ASSERT_TRUE(store.modifyRecord({{}, {}, {}, stored, {}, {}, {}}));
        row.amount = stored;
        row.cells.set(3, ledger::entryAmountText(stored));
        prompter.messages.clear();

        EntryForm changed = app::formOf(row);
        changed.note = gbk("改");
        // Left as shown, the stored amount is checked like a typed one and refused, with the focus
        // on the amount. Only a new amount lets the modify through.
        const auto refused = editor.modify(changed, row);
        EXPECT_FALSE(refused.written);
        EXPECT_EQ(refused.focus, Focus::Amount);
        EXPECT_EQ(prompter.take().text, "金额必须小于1000亿, 请重新输入! ");
        changed.amountText = "5";
        ASSERT_TRUE(editor.modify(changed, row).written);
        EXPECT_EQ(entry(row.rowData).amount, 5);
    }
}

TEST_F(EntryEditorTest, ModifyWritesTheRowsEntryAfterAnotherProcessMovedIt)
{
    std::vector<ledger::EntryRow> rows;
    for (const char* note : {"一", "二", "三"})
        rows.push_back(editor.add(form("1", "餐饮", "超市", note))->row);
    prompter.messages.clear();
    // Another process deletes the first entry between the fill of the list and the modify: the
    // third entry moves to where the second was.
    store::RecordStore other;
    ASSERT_TRUE(data::openDataFile(other, run.str(), DataFile::Entry));
    // The other store deletes record 1 and purges, so the entries with ids 2 and 3 now sit at
    // numbers 1 and 2, and the row's number 3 is past the end.
    ASSERT_TRUE(other.goTo(1) && other.deleteRecord() && other.purgeDeleted());

    // modify finds the record by the row's id 3, not by its number 3. It hands back the row with
    // the number where the entry now sits.
    const auto result = editor.modify(form("9", "餐饮", "超市", "改"), rows[2]);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(entry(1).note, gbk("二"));
    EXPECT_EQ(entry(2).note, gbk("改"));
    EXPECT_EQ(result.row.rowData, 2);
    EXPECT_EQ(result.row.recordId, 3);
}

TEST_F(EntryEditorTest, TheRowHandedBackIsTheEntrysOwnWhateverAnotherUserDidMeanwhile)
{
    std::vector<ledger::EntryRow> rows;
    for (const char* note : {"一", "二", "三"})
        rows.push_back(editor.add(form("1", "餐饮", "超市", note))->row);
    // While "修改记录成功! " waits for its click, another user deletes the first entry.
    struct OtherUserDeletes : data::Prompter
    {
        std::string runDir;
        // Called for each message. Only the success text, matched as a prefix, deletes id 1
        // through a separate store before the click returns.
        data::Answer show(const std::string& text, const std::string&, MessageIcon, MessageButtons) override
        {
            if (text.rfind("修改记录成功", 0) == 0) {
                store::RecordStore other;
                EXPECT_TRUE(data::openDataFile(other, runDir, DataFile::Entry));
                EXPECT_TRUE(other.deleteRecordsWithIds({1}));
            }
            return data::Answer::Ok;
        }
    } slowClick;
    slowClick.runDir = run.str();
    EntryEditor second(store, run.str(), slowClick);
    app::Lookups unused;
    // The fixture's editor already holds the lookup files, so this open fails but still fills the
    // lists. Its result is not needed here.
    second.openLookups(&unused);
    const auto result = second.modify(form("2", "餐饮", "超市", "二改"), rows[1]);
    ASSERT_TRUE(result.written);
    EXPECT_EQ(result.row.cells[6], gbk("二改"));
    // The row handed back keeps id 2 but has number 1, which is the entry's place after the
    // deletion made while the message waited.
    EXPECT_EQ(result.row.recordId, 2);
    EXPECT_EQ(result.row.rowData, 1);
}

TEST_F(EntryEditorTest, ModifyChecksMoveTheFocus)
{
    const auto added = editor.add(form());
    ASSERT_TRUE(added);
    const ledger::EntryRow row = added->row;
    prompter.messages.clear();
    // Modify's messages are worded differently from add's. Each refusal also names where the focus
    // goes: to the amount for an empty or unreadable amount, nowhere for a blank category, and to
    // the note for an empty note.
    const struct
    {
        EntryForm form;
        Message message;
        Focus focus;
    } cases[] = {
        {form(""), {"金额不能为空! ", "提示", MessageIcon::Information, MessageButtons::Ok}, Focus::Amount},
        {form("abc.00"),
         {"金额不能小于0, 请重新输入! ", "错误", MessageIcon::Error, MessageButtons::Ok},
         Focus::Amount},
        {form("1", "  "),
         {"事项分类不能为空! ", "提示", MessageIcon::Information, MessageButtons::Ok},
         Focus::None},
        {form("1", "新", "新", ""),
         {"备注不能为空! ", "提示", MessageIcon::Information, MessageButtons::Ok},
         Focus::Note},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.text);
        const auto result = editor.modify(c.form, row);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.focus, c.focus);
        EXPECT_EQ(prompter.take(), c.message);
    }
    // The stored entry and save1 are unchanged, even though the last form carries a new category.
    EXPECT_EQ(entry(1).note, gbk("午饭"));
    EXPECT_EQ(lookupFile("save1"), std::vector<std::string>{gbk("餐饮")});
}

TEST(EntryEditorPersonIndex, SelectsOnlyTheEqualNameAndAppendsAMissingOne)
{
    const struct
    {
        const char* rowPerson;
        int index;
        std::vector<std::string> after;
    } cases[] = {
        {"Anna", 1, {"Annabel", "Anna", "Bo"}},         // equal, though a longer name starts with it
        {"Bo", 2, {"Annabel", "Anna", "Bo"}},           // exact match
        {"Ann", 3, {"Annabel", "Anna", "Bo", "Ann"}},   // only a prefix of others: appended
        {"anna", 3, {"Annabel", "Anna", "Bo", "anna"}}, // letter case counts
        {"", 3, {"Annabel", "Anna", "Bo", ""}},         // no person: an empty item
    };
    // personIndex looks for an equal name only, with letter case counted. When there is none, it
    // appends the row's person and returns the new last index, which is 3 here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rowPerson);
        std::vector<std::string> people{"Annabel", "Anna", "Bo"};
        EXPECT_EQ(EntryEditor::personIndex(people, c.rowPerson), c.index);
        EXPECT_EQ(people, c.after);
    }
}
