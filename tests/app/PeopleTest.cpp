// The people of the party file, as the settings window and the command line keep them.

#include "app/People.h"
#include "AppFixture.h"

using namespace lumo;
using data::Answer;
using data::DataFile;
using data::MessageButtons;
using data::MessageIcon;
using Message = test::RecordingPrompter::Message;
using text::gbk;

namespace {

class PeopleTest : public test::AppTest
{
protected:
    void SetUp() override
    {
        enterWorkingState();
        ASSERT_TRUE(people.open());
    }

    app::People people{store, run.str(), prompter};
};

} // namespace

TEST_F(PeopleTest, OpeningMakesTheFileAndClosingLeavesTheEntryFileCurrent)
{
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(path(DataFile::Party))));
    EXPECT_EQ(currentName(), "allname");
    EXPECT_TRUE(people.names().empty());
    people.close();
    EXPECT_EQ(openNames(), std::vector<std::string>{"记录库"});
    EXPECT_EQ(currentName(), "记录库");
}

TEST_F(PeopleTest, AddChecksTheNameAndRemovesBlanks)
{
    EXPECT_FALSE(people.add("", gbk("男")));
    EXPECT_EQ(prompter.take(), (Message{"姓名不能为空", "错误:", MessageIcon::Error, MessageButtons::Ok}));

    EXPECT_EQ(people.add(gbk(" 张　三 "), gbk("男")), gbk("张三")); // ASCII and full-width blanks go
    EXPECT_EQ(people.add(gbk("李四"), ""), gbk("李四"));
    EXPECT_FALSE(people.add(gbk("张 三"), gbk("女")));
    EXPECT_EQ(prompter.take(),
              (Message{"姓名有重复! ", "提示:", MessageIcon::Information, MessageButtons::Ok}));
    // Blanks alone leave no name once removed: refused like an empty box.
    for (const std::string& blanks : {std::string("  "), gbk("　"), gbk(" 　 ")}) {
        EXPECT_FALSE(people.add(blanks, ""));
        EXPECT_EQ(prompter.take(),
                  (Message{"姓名不能为空", "错误:", MessageIcon::Error, MessageButtons::Ok}));
    }
    // A long name is stored cut to the field's 20 bytes.
    EXPECT_EQ(people.add(gbk("一二三四五六七八九十十一"), ""), gbk("一二三四五六七八九十"));

    EXPECT_EQ(people.names(),
              (std::vector<std::string>{gbk("张三"), gbk("李四"), gbk("一二三四五六七八九十")}));
    EXPECT_EQ(people.show(gbk("张三")), gbk("男"));
    EXPECT_EQ(people.show(gbk("李四")), "");
    EXPECT_EQ(people.show(gbk("王五")), std::nullopt);
}

TEST_F(PeopleTest, DeleteTakesThePersonOnShowAfterTheQuestion)
{
    for (const char* name : {"甲", "乙", "丙"})
        ASSERT_TRUE(people.add(gbk(name), gbk("女")));
    ASSERT_TRUE(people.show(gbk("乙")));

    prompter.answers = {Answer::Cancel};
    EXPECT_FALSE(people.removeShown());
    EXPECT_EQ(prompter.take(),
              (Message{"确定要删除吗? ", "询问", MessageIcon::Question, MessageButtons::OkCancel}));
    EXPECT_EQ(people.names().size(), 3u);

    ASSERT_TRUE(people.show(gbk("乙")));
    EXPECT_TRUE(people.removeShown());
    EXPECT_EQ(people.names(), (std::vector<std::string>{gbk("甲"), gbk("丙")}));

    // With nobody on show nothing is deleted, not the record the search happened to leave current.
    EXPECT_FALSE(people.show(gbk("乙")));
    EXPECT_FALSE(people.removeShown());
    EXPECT_EQ(people.names().size(), 2u);
}

TEST_F(PeopleTest, ASecondWindowDoesNotCloseTheFirstWindowsFile)
{
    ASSERT_TRUE(people.add(gbk("甲"), ""));
    app::People second(store, run.str(), prompter);
    EXPECT_FALSE(second.open()); // the file is open already
    EXPECT_EQ(prompter.take().text, "打开数据库失败, 未知错误!");
    second.close(); // opened nothing, so closes nothing
    EXPECT_EQ(people.show(gbk("甲")), "");
    EXPECT_TRUE(fatals.empty());
}
