// The main window: what its preparation makes, the request for people, the close-down, the
// shortcut keys, the toolbar and menus, the context menu's states and the resize layout.

#include "ProgramHarness.h"
#include "data/DataFiles.h"
#include "ledger/EntryList.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"
#include "ui/EntryListModel.h"
#include "ui/EntryWindow.h"
#include "ui/GbkString.h"
#include "ui/SettingsWindow.h"
#include "ui/Theme.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest/QTest>

#include <functional>
#include <tuple>

using namespace lumo;
using namespace lumo::test;
using data::DataFile;
using Row = ledger::EntryRow;

namespace {

// Compared whole against what the prompter recorded, so the text with its trailing space, the
// caption and the icon must all match. Expected when activation or the toolbar add command finds
// no person recorded.
const Message kNoPeople{"请先设置当事人姓名! ", "提示", data::MessageIcon::Information};
// Expected when a command that works on the selected entry runs with no row selected: key F6 or
// toolbar F6_修改.
const Message kNoSelection{"没有选择任何记录!", "提示", data::MessageIcon::Information};

// The date label's text when no entry is selected, unpadded: 2 May 2024 gives "2024年5月2日".
QString today()
{
    const QDate d = QDate::currentDate();
    return QString("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

std::vector<Row> sampleRows()
{
    // Each of the seven cells is stored as GBK bytes. rowData comes back from the model under
    // Qt::UserRole: the second row below gives 1.
    const auto row = [](std::array<const char*, 7> cells, std::int32_t rowData) {
        Row r;
        for (std::size_t i = 0; i < 7; ++i)
            r.cells.set(i, text::gbk(cells[i]));
        r.rowData = rowData;
        return r;
    };
    // The first row is left unticked, which the Ctrl+A tests rely on because the first row decides
    // the toggle. The second row's amount has a thousands comma.
    return {row({"2024-05-02", "张三", "支出", "12.50", "餐饮", "饭店", "午饭"}, 2),
            row({"2024-05-01", "李四", "收入", "3,000.00", "工资", "公司", ""}, 1)};
}

// Puts rows into the main window's entry list in place of what it shows.
void showRows(ui::MainWindow* main, std::vector<Row> rows)
{
    // Emptied first so rows loaded from the entry file at sign-in cannot mix with the two rows the
    // tests count and index.
    main->entryRows().clear();
    main->entryRows().fill(std::move(rows));
}

QStringList items(const QComboBox* list)
{
    QStringList texts;
    // A null combo box gives an empty list, so a missing child fails the comparison instead of
    // crashing.
    for (int i = 0; list && i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// A menu item by the caption before its key name ("修改记录" for "修改记录      F6").
QAction* menuItem(const QMenu* menu, const QString& caption)
{
    // section(' ', 0, 0) keeps the text up to the first space, so a caption without a key name
    // matches whole. A null result becomes "<no such command>" in trigger.
    for (QAction* a : menu->actions())
        if (a->text().section(' ', 0, 0) == caption) return a;
    return nullptr;
}

// Right-clicks the list as the windowing system reports it: a context-menu event on its viewport.
void rightClick(QTableView* list)
{
    const QPoint pos(20, 10);
    // The global position is mapped from the viewport point so the menu pops up where a real click
    // at that point would put it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(list->viewport(), &event);
}

} // namespace

// init gives each test slot a fresh ProgramHarness and cleanup drops it, so no files, windows,
// messages or exit codes carry over from one test to the next.
class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramHarness> h;

    // What a key press or a command opened: the newest modal window run since `before`, or the
    // empty text; messages are left in the prompter.
    QString openedSince(std::size_t before) const
    {
        // Counts the modal windows recorded by the harness runner. More than one new window gives
        // a marker text, so the comparison fails visibly instead of naming only the last. A null
        // last entry gives "<closed>". The result is the window's objectName, which the tests
        // compare to captions such as "系统设置".
        if (h->runner.windows.size() == before) return {};
        if (h->runner.windows.size() > before + 1) return "<several windows>";
        QDialog* w = h->runner.windows.back();
        return w ? w->objectName() : "<closed>";
    }

    QString press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Counted before the key is sent, so only windows opened by this press are seen.
        const std::size_t before = h->runner.windows.size();
        pressKey(target, key, modifiers);
        return openedSince(before);
    }

    QString trigger(QAction* action)
    {
        const std::size_t before = h->runner.windows.size();
        // A missing action gives a marker instead of a crash, and QCOMPARE then shows that the
        // command was not found.
        if (!action) return "<no such command>";
        action->trigger();
        // Lets queued events run, so a window opened through a posted event is recorded before
        // counting.
        settle();
        return openedSince(before);
    }

    void closeModalWindows()
    {
        // Closes every modal window still open, then settles so the closing has finished before
        // the next key or command.
        for (QDialog* w : h->runner.open())
            w->close();
        settle();
    }

private slots:
    void init() { h = std::make_unique<ProgramHarness>(); }
    void cleanup() { h.reset(); }

    void chineseFontIsInstalled()
    {
        const QString family = ui::chineseFontFamily();
        QVERIFY2(!family.isEmpty(), "no font family for Simplified Chinese: every caption would be boxes");
        const QFontMetrics metrics{QFont(family)};
        // Each character of sample captions must be in the font, not only the family name found.
        for (QChar c : QString("用户登录个人理财系统帐号密码"))
            QVERIFY2(metrics.inFont(c), qPrintable(family + " lacks " + c));
    }

    void preparingMakesTheLookupFilesButNotTheParty()
    {
        // signIn is called right after start with no settle, so the activation handling has not
        // run yet.
        h->start();
        ui::MainWindow* main = h->signIn("admin", "ormib");
        QVERIFY(main);
        // Checked before the activation is handled: that opens the settings window.
        for (DataFile f : {DataFile::Entry, DataFile::Category, DataFile::Counterparty})
            QVERIFY2(exists(h->path(f)), h->path(f).c_str());
        // The category file exists but holds no records. Only the entry file stays open after
        // sign-in.
        QVERIFY(!exists(h->path(DataFile::Party)));
        QVERIFY(recordsText(h->runDir(), DataFile::Category).isEmpty());
        QCOMPARE(h->openFiles(), QString("记录库"));
        QCOMPARE(h->currentFile(), QString("记录库"));
        QCOMPARE(main->height(), 600);
        QCOMPARE(child<QLabel>(main, "标签_日期")->text(), today());
        // With no party file the name query list holds only the 全部 entry.
        QCOMPARE(items(child<QComboBox>(main, "组合框_姓名查1")), QStringList{"全部"});
    }

    void queryListsShowTheStoredNames()
    {
        // Records are written before the program starts. The expected lists put 全部 first, then the
        // names in the order added: 李四 before 张三.
        addRecords(h->runDir(), DataFile::Party, {{"李四", "女"}, {"张三", "男"}});
        addRecords(h->runDir(), DataFile::Category, {{"工资"}, {"餐饮"}});
        addRecords(h->runDir(), DataFile::Counterparty, {{"公司"}});
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        QCOMPARE(items(child<QComboBox>(main, "组合框_姓名查1")), (QStringList{"全部", "李四", "张三"}));
        QCOMPARE(items(child<QComboBox>(main, "组合框_事项分类3")), (QStringList{"全部", "工资", "餐饮"}));
        QCOMPARE(items(child<QComboBox>(main, "组合框_支出对象4")), (QStringList{"全部", "公司"}));
        QVERIFY(h->prompter.messages.empty());
    }

    void activationAsksForPeopleWhileThePartyFileIsMissing()
    {
        h->start();
        ui::MainWindow* main = h->signIn("admin", "ormib");
        QVERIFY(main);
        // Lets the activation handling run: it records the message, opens the settings window as a
        // child of the main window and leaves the party file created.
        settle();
        QCOMPARE(h->prompter.take(), kNoPeople);
        const auto settings = h->runner.open<ui::SettingsWindow>();
        QCOMPARE(settings.size(), std::size_t(1));
        QCOMPARE(settings.front()->parentWidget(), main);
        QVERIFY(exists(h->path(DataFile::Party)));

        // The settings window made the party file, empty: activating the main window again is quiet.
        closeModalWindows();
        QWidget other;
        // Activates another window, then the main window, so the main window gets a new
        // activation; true when it becomes active within the wait.
        const auto reactivate = [&] {
            other.show();
            other.activateWindow();
            settle();
            main->activateWindow();
            return QTest::qWaitForWindowActive(main);
        };
        QVERIFY(reactivate());
        settle();
        QVERIFY(h->prompter.messages.empty());
        // Still only the settings window from before: this activation ran no new modal window.
        QCOMPARE(h->runner.windows.size(), std::size_t(1));

        // Each activation looks again: without the file the request comes back.
        QVERIFY(std::filesystem::remove(h->path(DataFile::Party)));
        QVERIFY(reactivate());
        settle();
        QCOMPARE(h->prompter.take(), kNoPeople);
        QCOMPARE(h->runner.open<ui::SettingsWindow>().size(), std::size_t(1));
    }

    void closeDownClosesEveryFileAndEndsWithZero_data()
    {
        QTest::addColumn<QString>("how");
        // Four ways to close: the close box, key F11, the toolbar action and the tray command.
        // Each must end the same way.
        QTest::newRow("close box") << "close box";
        QTest::newRow("key F11") << "F11";
        QTest::newRow("toolbar F11_退出") << "F11_退出";
        QTest::newRow("tray 退出程序") << "退出程序";
    }
    void closeDownClosesEveryFileAndEndsWithZero()
    {
        QFETCH(QString, how);
        // A QPointer, so the deleted main window can be checked as null after the close.
        QPointer<ui::MainWindow> main = h->startSignedIn();
        QVERIFY(main);
        // A settings window keeps the party file open.
        trigger(menuItem(main->contextMenu(), "系统设置"));
        QVERIFY(h->openFiles().contains("allname"));

        if (how == "close box")
            main->close();
        else if (how == "F11")
            pressKey(main->entryList(), Qt::Key_F11);
        else
            main->findChild<QAction*>(how)->trigger();
        settle();
        QVERIFY(!main);
        QCOMPARE(h->openFiles(), QString());
        // Exactly one exit code is recorded, and it is 0.
        QCOMPARE(h->ending.codes, std::vector<int>{0});
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // "opens" is the objectName of the window expected to run; empty means none.
        QTest::addColumn<QString>("opens");
        QTest::addColumn<bool>("noSelectionMessage");
        QTest::newRow("F3") << int(Qt::Key_F3) << 0 << "系统设置" << false;
        QTest::newRow("F4") << int(Qt::Key_F4) << 0 << "修改密码" << false;
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "添加" << false;
        QTest::newRow("F6 without selection") << int(Qt::Key_F6) << 0 << "" << true;
        QTest::newRow("F10") << int(Qt::Key_F10) << 0 << "数据备份" << false;
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier) << "设置管理员帐户" << false;
        // F8, a plain F and Alt+F5 are expected to open nothing and show no message.
        QTest::newRow("F8 is not watched") << int(Qt::Key_F8) << 0 << "" << false;
        QTest::newRow("plain F") << int(Qt::Key_F) << 0 << "" << false;
        QTest::newRow("Alt+F5 is a system key") << int(Qt::Key_F5) << int(Qt::AltModifier) << "" << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, opens);
        QFETCH(bool, noSelectionMessage);
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        const auto mods = Qt::KeyboardModifiers(modifiers);

        // In the main window.
        QCOMPARE(press(main->entryList(), key, mods), opens);
        if (noSelectionMessage)
            QCOMPARE(h->prompter.take(), kNoSelection);
        else
            QVERIFY(h->prompter.messages.empty());
        closeModalWindows();

        // The same key inside a modal window opened from it.
        QCOMPARE(trigger(menuItem(main->contextMenu(), "添加新记录")), QString("添加"));
        auto* amount = child<QLineEdit>(h->runner.windows.back(), "编辑框_金额");
        QVERIFY(amount);
        QCOMPARE(press(amount, key, mods), opens);
        if (noSelectionMessage)
            QCOMPARE(h->prompter.take(), kNoSelection);
        else
            QVERIFY(h->prompter.messages.empty());
        if (!opens.isEmpty()) QCOMPARE(h->runner.windows.back()->parentWidget(), main);
    }

    void keyPressesSharingATimeStampAreActedOn()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        std::size_t before = h->runner.windows.size();
        main->entryList()->setFocus();
        // Sent to the window handle: Ctrl and F arrive together as one click, not as separate
        // presses with focus handling between them.
        QTest::keyClick(main->windowHandle(), Qt::Key_F, Qt::ControlModifier); // Ctrl, then F, at once
        settle();
        QCOMPARE(openedSince(before), QString("设置管理员帐户"));
        closeModalWindows();
        // Two rounds of F10 with no time stamp: the second press must still open the window, not
        // be dropped as a repeat of the first.
        for (int i = 0; i < 2; ++i) {
            before = h->runner.windows.size();
            QTest::keyClick(main->entryList(), Qt::Key_F10); // no time stamp
            settle();
            QCOMPARE(openedSince(before), QString("数据备份"));
            closeModalWindows();
        }
    }

    void ctrlATicksEveryRowOrNone()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        std::vector<Row> rows = sampleRows();
        // Before the first press the list reads "-x".
        rows[1].checked = true; // the first row decides: it is not ticked, so every row gets ticked
        showRows(main, rows);
        // One character per row in list order: 'x' for ticked, '-' for not.
        const auto ticks = [&] {
            QString t;
            for (const Row& r : main->entryRows().rows())
                t += r.checked ? 'x' : '-';
            return t;
        };
        pressKey(main->entryList(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(ticks(), QString("xx"));
        pressKey(main->entryList(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(ticks(), QString("--"));
        // A plain A leaves the ticks alone.
        pressKey(main->entryList(), Qt::Key_A);
        QCOMPARE(ticks(), QString("--"));
    }

    void ctrlAInATextBoxSelectsItsTextAndTicksNothing()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        showRows(main, sampleRows());
        const auto ticks = [&] {
            QString t;
            for (const Row& r : main->entryRows().rows())
                t += r.checked ? 'x' : '-';
            return t;
        };
        // The add window is opened with F5 and filled, so each box has text for Ctrl+A to select.
        QCOMPARE(press(main->entryList(), Qt::Key_F5), QString("添加"));
        QDialog* add = h->runner.windows.back();
        auto* amount = child<QLineEdit>(add, "编辑框_金额");
        amount->setText("123");
        auto* category = child<QComboBox>(add, "组合框_事项分类");
        category->setEditText("餐饮");
        auto* note = child<QTextEdit>(add, "超级编辑框_备注");
        note->setPlainText("午饭");
        auto* when = child<QDateTimeEdit>(add, "日期框_写");
        // Each box's selected text after Ctrl+A in it, and its whole text.
        const std::tuple<QWidget*, std::function<QString()>, QString> boxes[] = {
            {amount, [&] { return amount->selectedText(); }, "123"},
            {category, [&] { return category->lineEdit()->selectedText(); }, "餐饮"},
            {note, [&] { return note->textCursor().selectedText(); }, "午饭"},
            {when, [&] { return when->findChild<QLineEdit*>()->selectedText(); }, when->text()},
        };
        for (const auto& [box, selected, whole] : boxes) {
            pressKey(box, Qt::Key_A, Qt::ControlModifier);
            // Ticks stay "--": Ctrl+A in a text box is left to the box and does not toggle the
            // list.
            QCOMPARE(ticks(), QString("--"));
            QCOMPARE(selected(), whole);
        }
        // Outside a text box, in the add window too, it still ticks every row.
        pressKey(child<QComboBox>(add, "组合框_类别"), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(ticks(), QString("xx"));
        closeModalWindows();
        // The ticks stay "xx": the query start date box takes Ctrl+A as a text box does. The next
        // press in the list then finds the first row ticked and unticks every row.
        pressKey(child<QWidget>(main, "日期框_查询起始"), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(ticks(), QString("xx"));
        pressKey(main->entryList(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(ticks(), QString("--"));
    }

    void f6OpensTheModifyWindowForASelectedEntry()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        showRows(main, sampleRows());
        // Row 1 is selected, so F6 opens 修改 with no message, unlike the no-selection row in keys.
        main->entryList()->selectRow(1);
        QCOMPARE(press(main->entryList(), Qt::Key_F6), QString("修改"));
        QVERIFY(h->prompter.messages.empty());
    }

    void statisticsWindowOwner_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("owned");
        // Only key F9 makes the main window the owner. The toolbar and tray open an unowned
        // window.
        QTest::newRow("key F9") << "F9" << true;
        QTest::newRow("toolbar F9_图表") << "F9_图表" << false;
        QTest::newRow("tray 打开统计") << "打开统计" << false;
    }
    void statisticsWindowOwner()
    {
        QFETCH(QString, how);
        QFETCH(bool, owned);
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        if (how == "F9")
            press(main->entryList(), Qt::Key_F9);
        else
            trigger(main->findChild<QAction*>(how));
        ui::StatisticsWindow* stats = nullptr;
        // A window with a parent widget is still a top-level widget, so both cases are found this
        // way. The last visible one found is kept.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<ui::StatisticsWindow*>(w); s && s->isVisible()) stats = s;
        QVERIFY(stats);
        QCOMPARE(stats->parentWidget() == main, owned);
        QVERIFY(!stats->isModal());
        // The statistics window is not modal, so the runner records no window.
        QCOMPARE(h->runner.windows.size(), std::size_t(0));
    }

    void commandsOpenTheirWindows_data()
    {
        // "菜单" picks the context menu and "托盘" the tray menu. Toolbar actions are found by
        // objectName, and menu items by caption.
        QTest::addColumn<QString>("menu"); // "" for the toolbar
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("opens");
        QTest::newRow("toolbar F3_设置") << ""
                                         << "F3_设置"
                                         << "系统设置";
        QTest::newRow("toolbar F4_密码") << ""
                                         << "F4_密码"
                                         << "修改密码";
        QTest::newRow("toolbar F10_备份") << ""
                                          << "F10_备份"
                                          << "数据备份";
        // With no row selected the command opens nothing and shows the no-selection message.
        QTest::newRow("toolbar F6_修改 without selection") << ""
                                                           << "F6_修改"
                                                           << "";
        QTest::newRow("menu 修改登录密码") << "菜单"
                                           << "修改登录密码"
                                           << "修改密码";
        QTest::newRow("menu 系统设置") << "菜单"
                                       << "系统设置"
                                       << "系统设置";
        QTest::newRow("menu 添加新记录") << "菜单"
                                         << "添加新记录"
                                         << "添加";
        QTest::newRow("tray 备份还原") << "托盘"
                                       << "备份还原"
                                       << "数据备份";
    }
    void commandsOpenTheirWindows()
    {
        QFETCH(QString, menu);
        QFETCH(QString, command);
        QFETCH(QString, opens);
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        QAction* action = menu.isEmpty()
                              ? child<QToolBar>(main, "工具条1")->findChild<QAction*>(command)
                              : menuItem(menu == "菜单" ? main->contextMenu() : main->trayMenu(), command);
        QCOMPARE(trigger(action), opens);
        if (opens.isEmpty())
            QCOMPARE(h->prompter.take(), kNoSelection);
        else
            QVERIFY(h->prompter.messages.empty());
    }

    void toolbarAddChecksForPeopleButKeyAndMenuDoNot()
    {
        // An empty party file: nobody is asked for on activation, but nobody is there either.
        addRecords(h->runDir(), DataFile::Party, {});
        h->start();
        ui::MainWindow* main = h->signIn("admin", "ormib");
        QVERIFY(main);
        settle();
        QVERIFY(h->prompter.messages.empty());

        // With no one recorded, the toolbar add command shows the request and opens the settings
        // window instead of the add window.
        QCOMPARE(trigger(child<QToolBar>(main, "工具条1")->findChild<QAction*>("F5_添加")),
                 QString("系统设置"));
        QCOMPARE(h->prompter.take(), kNoPeople);
        closeModalWindows();
        // The key and the context menu open the add window without that check.
        QCOMPARE(press(main->entryList(), Qt::Key_F5), QString("添加"));
        closeModalWindows();
        QCOMPARE(trigger(menuItem(main->contextMenu(), "添加新记录")), QString("添加"));
        QVERIFY(h->prompter.messages.empty());
    }

    void toolbarAddOpensTheAddWindowWhenSomeoneIsRecorded()
    {
        ui::MainWindow* main = h->startSignedIn(); // one person
        QVERIFY(main);
        QCOMPARE(trigger(child<QToolBar>(main, "工具条1")->findChild<QAction*>("F5_添加")), QString("添加"));
        QVERIFY(h->prompter.messages.empty());
        // The runner's last window is cast to check that it is an EntryWindow in add mode, not
        // only named 添加.
        auto* add = qobject_cast<ui::EntryWindow*>(h->runner.windows.back());
        QVERIFY(add && add->mode() == ui::EntryWindow::Mode::Add);
    }

    void contextMenuStates_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("nothing selected or ticked") << false << false;
        QTest::newRow("selected only") << true << false;
        QTest::newRow("ticked only") << false << true;
        QTest::newRow("selected and ticked") << true << true;
    }
    void contextMenuStates()
    {
        QFETCH(bool, selected);
        QFETCH(bool, ticked);
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        std::vector<Row> rows = sampleRows();
        rows[1].checked = ticked; // a later row: the scan must not stop at the first
        showRows(main, rows);
        // Row 0 is the 张三 row dated 2024-05-02.
        if (selected) main->entryList()->selectRow(0);

        // The menu's enabled states are set when it is shown. The detail panel follows the
        // selection: with no selection the name is empty and the date label shows today.
        rightClick(main->entryList());
        QMenu* menu = main->contextMenu();
        QVERIFY(menu->isVisible());
        QCOMPARE(menuItem(menu, "修改记录")->isEnabled(), selected);
        QCOMPARE(menuItem(menu, "删除钩选记录")->isEnabled(), ticked);
        QCOMPARE(child<QLabel>(main, "标签_姓名")->text(), QString(selected ? "张三" : ""));
        QCOMPARE(child<QLabel>(main, "标签_日期")->text(), selected ? QString("2024-05-02") : today());
        // Hidden so the open menu does not outlive the test.
        menu->hide();
    }

    void selectionFillsTheDetailPanel()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        showRows(main, sampleRows());
        main->entryList()->selectRow(0);
        // The six labels map to cells 0 to 5 in order. Cell 6, the note, goes to the text box.
        const char* labels[] = {"标签_日期", "标签_姓名",     "标签_类别",
                                "标签_金额", "标签_事项分类", "标签_支出对象"};
        const std::vector<Row> rows = sampleRows();
        const auto& cells = rows[0].cells;
        for (std::size_t c = 0; c < 6; ++c)
            QCOMPARE(child<QLabel>(main, labels[c])->text(), ui::fromGbk(cells[c]));
        QCOMPARE(child<QTextEdit>(main, "超级编辑框_备注")->toPlainText(), ui::fromGbk(cells[6]));

        // Clearing the selection puts today's date back and empties every other field.
        main->entryList()->clearSelection();
        QCOMPARE(child<QLabel>(main, "标签_日期")->text(), today());
        for (int c = 1; c < 6; ++c)
            QCOMPARE(child<QLabel>(main, labels[c])->text(), QString());
        QCOMPARE(child<QTextEdit>(main, "超级编辑框_备注")->toPlainText(), QString());
    }

    // A modified entry stays selected where its new date puts it, and the panel shows its new values.
    void modifyKeepsTheEntrySelectedInThePanel()
    {
        store::RecordStore entries;
        data::makeDataFolder(h->runDir());
        QVERIFY(data::createIfMissing(entries, h->runDir(), DataFile::Entry));
        QVERIFY(data::openDataFile(entries, h->runDir(), DataFile::Entry));
        // Two entries at noon, with OLE day plus 0.5, on 1 and 2 May. The amounts are 10 times the
        // day: 10 and 20. The store is closed before the program opens the same file.
        for (const auto& [day, note] : {std::pair{1, "早饭"}, std::pair{2, "午饭"}})
            QVERIFY(entries.addRecord({store::DateTime{store::ole::fromCivil(2024, 5, day) + 0.5},
                                       text::gbk("张三"), text::gbk("支出"), 10.0 * day, text::gbk("餐饮"),
                                       text::gbk("超市"), text::gbk(note)}));
        entries.close();
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        // Row 1 is then the 1 May entry, whose amount shows as 10.00.
        child<QComboBox>(main, "组合框_显示")->setCurrentIndex(2); // all entries: 5-02 above 5-01
        main->entryList()->selectRow(1);
        QCOMPARE(child<QLabel>(main, "标签_金额")->text(), QString("10.00"));

        main->openModify();
        settle();
        QDialog* modify = h->runner.windows.back();
        QVERIFY(modify);
        // The new date, 3 May, moves the entry above 5-02, so it must end up selected at row 0.
        // The amount 35 shows as 35.00.
        child<QDateTimeEdit>(modify, "日期框_写")->setDate(QDate(2024, 5, 3));
        child<QLineEdit>(modify, "编辑框_金额")->setText("35");
        child<QTextEdit>(modify, "超级编辑框_备注")->setPlainText("晚饭");
        child<QPushButton>(modify, "按钮_确定")->click();
        settle();
        QCOMPARE(h->prompter.take().text, std::string("修改记录成功! "));

        const QModelIndexList selected = main->entryList()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0].row(), 0);
        // Both the view's selection and the row list's own selected index must agree on row 0.
        QCOMPARE(main->entryRows().selected(), std::optional<std::size_t>(0));
        QCOMPARE(child<QLabel>(main, "标签_日期")->text(), QString("2024-05-03"));
        QCOMPARE(child<QLabel>(main, "标签_金额")->text(), QString("35.00"));
        QCOMPARE(child<QTextEdit>(main, "超级编辑框_备注")->toPlainText(), QString("晚饭"));
    }

    void resizeLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("designed width") << 1048 << 640; // another height: the window is resized
        QTest::newRow("larger") << 1400 << 900;
        QTest::newRow("narrow") << 940 << 640;
        QTest::newRow("too narrow") << 700 << 640;
        QTest::newRow("too low") << 1048 << 200;
        QTest::newRow("too small") << 300 << 100;
    }
    void resizeLayout()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        // Set to an odd width first, so the check at 609 shows that the resize recomputes it.
        main->entryList()->setColumnWidth(6, 123);
        main->resize(width, height);
        settle();
        // Below its smallest size the window keeps that size: narrower than it is designed, and
        // still on a screen 1024 pixels wide.
        QVERIFY(main->minimumWidth() <= 1000 && main->minimumHeight() <= 300);
        // Sizes below the minimum are clamped: "too small", 300×100, expects exactly the minimum
        // size.
        width = std::max(width, main->minimumWidth());
        height = std::max(height, main->minimumHeight());
        QCOMPARE(main->size(), QSize(width, height));

        // What a person sees: the list fills the window down to the three panels, which stand side
        // by side on one line above the status bar along the bottom, nothing overlapping or cut off.
        auto* list = main->entryList();
        auto* detail = child<QGroupBox>(main, "分组框_读写");
        auto* query = child<QGroupBox>(main, "分组框_查询");
        auto* stats = child<QGroupBox>(main, "分组框_查询结果");
        auto* status = child<QStatusBar>(main, "状态条1");
        // Column 6 takes the width left after 650 pixels: 1048 gives 398, and 1400 gives 750.
        QCOMPARE(list->columnWidth(6), width - 650);
        // geometry().bottom() is inclusive, so a status bar that reaches the window's last pixel
        // row has bottom height − 1.
        QCOMPARE(status->geometry().bottom(), height - 1);
        QVERIFY(status->width() >= width - 2);
        for (QGroupBox* g : {detail, query, stats}) {
            QCOMPARE(g->y(), detail->y());
            QVERIFY(g->geometry().bottom() < status->y());
        }
        // bottom + 2 means a one-pixel gap between the list and the panels.
        QCOMPARE(list->geometry().bottom() + 2, detail->y());
        QVERIFY(list->height() >= 100);
        QVERIFY(detail->geometry().right() < query->x());
        QVERIFY(query->geometry().right() < stats->x());
        QVERIFY(stats->geometry().right() < width);
        QVERIFY(list->geometry().right() < width && list->width() > width - 30);
        // Direct children are in their group box's coordinates, so each must end inside the box's
        // own width and height.
        for (QGroupBox* g : {detail, query, stats})
            for (QWidget* inside : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                QVERIFY2(inside->geometry().right() < g->width() && inside->geometry().bottom() < g->height(),
                         qPrintable(inside->objectName()));
        for (const char* name : {"超级编辑框_备注", "标签_事项分类", "标签_支出对象"})
            QVERIFY(child<QWidget>(main, name)->width() >= 50);
        // Every toolbar button shows whole; the five status panels keep their widths side by side.
        auto* toolbar = child<QToolBar>(main, "工具条1");
        for (QAction* a : toolbar->actions())
            QVERIFY(toolbar->x() + toolbar->widgetForAction(a)->geometry().right() < width);
        QWidget* before = nullptr;
        // The status panels are named 状态条1_1 to 状态条1_5. Each must begin right of the one before it
        // and end inside the status bar.
        for (int i = 1; i <= 5; ++i) {
            auto* panel = child<QLabel>(status, qPrintable(QString("状态条1_%1").arg(i)));
            QVERIFY(!before || before->geometry().right() < panel->x());
            QVERIFY(panel->geometry().right() < status->width());
            before = panel;
        }
    }

    void trayHideDoesNothingWithoutATray()
    {
        // Only runs where there is no system tray. There, the hide command must leave the main
        // window visible.
        if (QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("this display has a system tray");
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        QCOMPARE(main->trayIcon()->toolTip(), QString("Lumo个人理财"));
        trigger(menuItem(main->trayMenu(), "隐藏主页"));
        QVERIFY(main->isVisible());
        trigger(menuItem(main->trayMenu(), "打开主页"));
        QVERIFY(main->isVisible());
        // Neither tray command ends the program.
        QVERIFY(h->ending.codes.empty());
    }

    void aboutAndTheCreditNameTheDataFolder()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        const std::string folder = h->runDir() + "/data";
        // The sixth status panel's tooltip names the data folder under the run folder.
        auto* credit = child<QLabel>(main, "状态条1_6");
        QVERIFY(credit);
        QCOMPARE(credit->toolTip(), QString::fromStdString("数据文件夹: " + folder));

        // The context menu ends with 关于, after a separator.
        const QList<QAction*> actions = main->contextMenu()->actions();
        QVERIFY(actions.size() >= 2);
        QCOMPARE(actions.back()->text(), QString("关于"));
        QVERIFY(actions[actions.size() - 2]->isSeparator());
        // 关于 shows a message rather than running a modal window, so openedSince gives the empty
        // text.
        QCOMPARE(trigger(actions.back()), QString());
        QCOMPARE(h->prompter.take(),
                 (Message{std::string("Lumo 个人理财系统 ") + LUMO_VERSION + "\n数据文件夹: " + folder,
                          "关于", data::MessageIcon::Information}));
        QVERIFY(h->prompter.messages.empty());
    }

    void entryListModelKeepsTheModelRules()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ui::EntryListModel& model = main->entries();
        // The tester checks the model's rules on every change made while it lives, including the
        // fill, the sort and the clear below.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        showRows(main, sampleRows());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 7);
        // The header text ends with a space.
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("金额 "));
        QCOMPARE(model.data(model.index(0, 6), Qt::DisplayRole).toString(), QString("午饭"));
        QCOMPARE(model.data(model.index(1, 0), Qt::UserRole).toInt(), 1);

        // A check state can be set on column 0 only. Column 2 refuses it.
        QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!model.setData(model.index(1, 2), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(main->entryRows().anyChecked());
        main->toggleTicks(); // the first row is not ticked: every row gets ticked
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        main->toggleTicks();
        QVERIFY(!main->entryRows().anyChecked());
        // Adding a row makes the list sort itself. Clicking header 3 then sorts on the amount,
        // which puts 12.50 first.
        main->entryRows().addRow(sampleRows()[0]); // rows come and the list sorts itself
        QCOMPARE(model.rowCount(), 3);
        main->entryRows().headerClicked(3);
        QCOMPARE(model.data(model.index(0, 3), Qt::DisplayRole).toString(), QString("12.50"));
        main->clearList();
        // Toggling an empty list must do nothing and leave no rows.
        main->toggleTicks(); // nothing on an empty list
        QCOMPARE(model.rowCount(), 0);
    }
};

// The class sits in a .cpp file with Q_OBJECT, so the moc output is included here. QTEST_MAIN
// creates the application and runs every private slot.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
