// The backup window driven through its buttons: the default folder of the day, the folder and
// file dialogs, backing up, and restoring only after the privilege sign-in, with the main list
// refilled afterwards. The checks on the files themselves belong to the backup logic.

#include "ProgramHarness.h"

#include "data/Clock.h"
#include "store/OleDate.h"
#include "ui/EntryListModel.h"
#include <QLabel>

#include <QtTest/QTest>

using namespace lumo;
using namespace lumo::test;
using data::DataFile;
using data::MessageIcon;

namespace {

// The fake dialogs, also remembering the title and filter they were asked with.
class RecordingDialogs : public FakeFileDialogs
{
public:
    // Records the title and filter, then lets the fake give its next queued answer.
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& filter) override
    {
        titles << title;
        filters << filter;
        return FakeFileDialogs::openFile(parent, title, filter);
    }
    // Folder choice records only the title, because no filter is passed.
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title) override
    {
        titles << title;
        return FakeFileDialogs::chooseFolder(parent, title);
    }

    // Every title asked with, in order, across both kinds of dialog.
    QStringList titles;
    QStringList filters;
};

} // namespace

// Qt Test object for the backup window. Each test opens the window through openWindow on a fresh
// harness.
class BackupWindowTest : public QObject
{
    Q_OBJECT

private:
    // Passed to the program through Services in openWindow, so the backup window's dialogs give
    // these answers. init reassigns it to clear the answers and recorded calls.
    RecordingDialogs dialogs;
    // Kept outside the harness. cleanup resets it after h, because the program holds only
    // clock.get().
    std::unique_ptr<data::FixedClock> clock;
    std::unique_ptr<ProgramHarness> h;

    QString run() const { return QString::fromStdString(h->runDir()); }

    // Signs in on 3 May 2014 with two entries of that month and opens the backup window.
    QDialog* openWindow()
    {
        // The party file gets 张三 and the entry file two entries before the program starts, so the
        // list begins with 2 rows.
        addRecords(h->runDir(), DataFile::Party, {{"张三", "男"}});
        addEntries(2);
        // OLE dates count days, with the fraction as time of day. 3 May 2014 plus 0.4 puts the
        // clock at 09:36 that day, so the default folder names 2014-5-3.
        clock = std::make_unique<data::FixedClock>(store::ole::fromCivil(2014, 5, 3) + 0.4);
        // Replaces the harness's program with one that uses the recording dialogs and the fixed
        // clock. Prompter, runner and ending stay the harness's own, so its checks still see them.
        h->program = std::make_unique<ui::Program>(
            h->runDir(), ui::Services{&h->prompter, &dialogs, &h->runner, &h->ending, clock.get()});
        h->program->start();
        if (!h->signIn("admin", "ormib")) return nullptr;
        settle();
        h->mainWindow()->openBackup();
        h->prompter.messages.clear();
        // The newest open window is taken as the backup window. If none is open, the result is
        // null and the caller's QVERIFY fails.
        return h->runner.open().empty() ? nullptr : h->runner.open().back();
    }

    // With a program running, adds to its own store after selecting the entry file, so the file is
    // not opened twice. Otherwise it opens a store of its own and closes it again. Each entry is
    // dated 2 May 2014 with amount 10 plus its index.
    void addEntries(int count)
    {
        store::RecordStore own;
        store::RecordStore& s = h->program ? h->program->core().store() : own;
        data::makeDataFolder(h->runDir());
        QVERIFY(data::createIfMissing(s, h->runDir(), DataFile::Entry));
        if (!h->program) QVERIFY(data::openDataFile(s, h->runDir(), DataFile::Entry));
        if (h->program) QVERIFY(s.select(data::selectName(DataFile::Entry)));
        for (int i = 0; i < count; ++i)
            QVERIFY(s.addRecord({store::DateTime{store::ole::fromCivil(2014, 5, 2)}, text::gbk("张三"),
                                 text::gbk("支出"), 10.0 + i, text::gbk("餐饮"), text::gbk("超市"),
                                 text::gbk("")}));
        if (!h->program) s.close();
    }

    int listedRows() const { return h->mainWindow()->entries().rowCount(); }

    static void click(QDialog* w, const char* button)
    {
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
    }

    static QString text(QDialog* w, const char* edit) { return child<QLineEdit>(w, edit)->text(); }

private slots:
    void init()
    {
        // Cleared before the harness is built, so no answers or titles carry over from the last
        // test.
        dialogs = RecordingDialogs();
        h = std::make_unique<ProgramHarness>();
    }
    void cleanup()
    {
        h.reset();
        clock.reset();
    }

    void backsUpToTheDefaultFolderOfTheDay()
    {
        QDialog* w = openWindow();
        QVERIFY(w);
        // The default folder is run/back/year-month-day without leading zeros, and the restore
        // path starts empty.
        QCOMPARE(text(w, "编辑框_备份"), run() + "/back/2014-5-3");
        QCOMPARE(text(w, "编辑框_还原"), QString());

        click(w, "按钮_备份");
        QCOMPARE(h->prompter.take(), (Message{"备份完毕! ", "提示:", MessageIcon::Information}));
        // The backup file is named after the day as well, and it must hold the same bytes as the
        // entry file.
        const std::string file = h->runDir() + "/back/2014-5-3/2014-5-3.edb";
        QVERIFY(exists(file));
        QVERIFY(readBytes(file) == readBytes(h->path(DataFile::Entry)));

        // A second backup the same day asks first; the harness answers No and nothing follows.
        click(w, "按钮_备份");
        // The question comes with Yes and No buttons. Because the answer is No, this take is the
        // last message.
        QCOMPARE(h->prompter.take(), (Message{"已经存在一个备份文件, 是否替换该文件? ", "询问",
                                              MessageIcon::Question, data::MessageButtons::YesNo}));
    }

    void folderDialogChoosesOrPutsTheDefaultBack()
    {
        QDialog* w = openWindow();
        QVERIFY(w);
        // The first answer is a folder with a trailing slash, which the edit shows without it. The
        // empty second answer stands for a cancel.
        dialogs.answers = {run() + "/chosen/", ""};
        click(w, "按钮_备份路径");
        QCOMPARE(dialogs.titles, QStringList{"选择备份路径"});
        QCOMPARE(text(w, "编辑框_备份"), run() + "/chosen");
        click(w, "按钮_备份");
        QCOMPARE(h->prompter.take().text, std::string("备份完毕! "));
        QVERIFY(exists(h->runDir() + "/chosen/2014-5-3.edb"));

        child<QLineEdit>(w, "编辑框_备份")->setText(run() + "/typed");
        // A cancel puts back the default of the day, even over a path that was typed in.
        click(w, "按钮_备份路径");
        QCOMPARE(text(w, "编辑框_备份"), run() + "/back/2014-5-3");
    }

    void backupIntoTheDataFolderIsRefused()
    {
        QDialog* w = openWindow();
        QVERIFY(w);
        const auto before = readBytes(h->path(DataFile::Entry));
        // The data folder itself, with a trailing backslash, as the backup target.
        child<QLineEdit>(w, "编辑框_备份")
            ->setText(QString::fromStdString(data::dataFolder(h->runDir())) + "\\");
        click(w, "按钮_备份");
        const Message m = h->prompter.take();
        QVERIFY2(m.text.starts_with("备份失败! ") && m.icon == MessageIcon::Error, m.text.c_str());
        // The refusal writes no copy into the data folder and leaves the entry file's bytes and
        // its current state unchanged.
        QVERIFY(!exists(data::dataFolder(h->runDir()) + "/2014-5-3.edb"));
        QVERIFY(readBytes(h->path(DataFile::Entry)) == before);
        QCOMPARE(h->currentFile(), QString("记录库"));
    }

    void restoresOnlyWhenUnlockedAndRefillsTheList()
    {
        QDialog* w = openWindow();
        QVERIFY(w);
        click(w, "按钮_备份");
        h->prompter.messages.clear();
        const QString backupFile = run() + "/back/2014-5-3/2014-5-3.edb";
        // A third entry is added after the backup, so the list shows 3 before restoring and the
        // restored backup shows 2.
        addEntries(1);
        h->mainWindow()->reload();
        QCOMPARE(listedRows(), 3);

        // The file dialog offers record files; a cancel leaves the path as it was.
        dialogs.answers = {backupFile, ""};
        click(w, "按钮_还原路径");
        QCOMPARE(dialogs.filters.size(), 1);
        QVERIFY(dialogs.filters[0].contains("(*.edb)"));
        QCOMPARE(text(w, "编辑框_还原"), backupFile);
        click(w, "按钮_还原路径");
        QCOMPARE(text(w, "编辑框_还原"), backupFile);

        // A change of this run, which the restored entries know nothing of.
        h->program->core().history().recordAdded("添加 1 条记录", {3}, {{}});

        // Locked: the click does nothing.
        click(w, "按钮_还原");
        QVERIFY(h->prompter.messages.empty());
        QCOMPARE(h->program->core().store().recordCount(), 3);

        // vetra/vetra unlocks restoring, as in the account windows test.
        child<QLineEdit>(w, "编辑框_帐号")->setText("vetra");
        child<QLineEdit>(w, "编辑框_密码")->setText("vetra");
        click(w, "按钮_登录");
        click(w, "按钮_还原");
        QCOMPARE(h->prompter.take(), (Message{"还原完毕! ", "提示:", MessageIcon::Information}));
        // The list, the count in the status bar and the store all hold the backup's 2 entries
        // again.
        QCOMPARE(listedRows(), 2);
        QCOMPARE(child<QLabel>(h->mainWindow(), "状态条1_2")->text(), QString("总计条数:2"));
        QCOMPARE(h->currentFile(), QString("记录库"));
        QCOMPARE(h->program->core().store().recordCount(), 2);
        QVERIFY(!h->program->core().history().undoName());
        // Restoring reads the backup and leaves it in place.
        QVERIFY(exists(backupFile.toStdString()));

        // A file that is no backup is refused and the entry file stays open and whole.
        writeBytes(h->runDir() + "/junk.edb", {'j', 'u', 'n', 'k'});
        child<QLineEdit>(w, "编辑框_还原")->setText(run() + "/junk.edb");
        click(w, "按钮_还原");
        const Message m = h->prompter.take();
        QVERIFY2(m.text.starts_with("还原失败! ") && m.icon == MessageIcon::Error, m.text.c_str());
        QCOMPARE(h->currentFile(), QString("记录库"));
        QCOMPARE(h->program->core().store().recordCount(), 2);
        QCOMPARE(listedRows(), 2);

        // Signed out: locked again.
        click(w, "按钮_注销");
        // After signing out, the restore button is disabled again.
        QVERIFY(!child<QPushButton>(w, "按钮_还原")->isEnabled());
    }
};

// QTEST_MAIN supplies main and runs every private slot. The moc include is needed for the Q_OBJECT
// class declared here.
QTEST_MAIN(BackupWindowTest)
#include "BackupWindowTest.moc"
