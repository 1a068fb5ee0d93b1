// Adding, modifying and deleting entries through the windows.

#include "ProgramHarness.h"
#include "data/Schema.h"
#include "store/OleDate.h"
#include "ui/EntryWindow.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTextEdit>

#include <limits>

using namespace lumo;
using namespace lumo::test;
using data::DataFile;

// Lets QSignalSpy keep EntryRow arguments, so they can be read back with QVariant::value in the
// signal test.
Q_DECLARE_METATYPE(lumo::ledger::EntryRow)

class EntryWindowsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramHarness> h;

    // The newest window the runner holds, or null when it holds none.
    QDialog* lastWindow() const
    {
        return h->runner.windows.empty() ? nullptr : h->runner.windows.back().data();
    }

    // Opens the add window as the context menu does; the window, or null.
    QDialog* openAddWindow(ui::MainWindow* main) const
    {
        main->openAdd(false);
        // Lets the window open before it is looked up.
        settle();
        return lastWindow();
    }

    // The list's display text at one cell. The tests read column 0 as the date, 2 as the type, 3
    // as the amount, 4 as the category and 6 as the note.
    static QString cell(ui::MainWindow* main, int row, int column)
    {
        auto* list = child<QTableView>(main, "超级列表框1");
        return list->model()->data(list->model()->index(row, column)).toString();
    }

private slots:
    void init() { h = std::make_unique<ProgramHarness>(); }
    void cleanup() { h.reset(); }

    void addModifyAndDeleteAnEntry()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        QDialog* add = openAddWindow(main);
        QVERIFY(add);
        QCOMPARE(add->objectName(), QString("添加"));
        // The add window starts with the name 张三 chosen.
        QCOMPARE(child<QComboBox>(add, "组合框_姓名")->currentText(), QString("张三"));

        // Leaving the amount box tidies it.
        auto* amount = child<QLineEdit>(add, "编辑框_金额");
        amount->setText("1234.5");
        // The FocusOut event is sent directly, so the tidy-up runs without moving real focus.
        // 1234.5 becomes 1,234.50, with grouping and two decimals.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(amount, &out);
        QCOMPARE(amount->text(), QString("1,234.50"));

        // Typed with spaces on both sides and listed as 餐饮, so the category is trimmed.
        child<QComboBox>(add, "组合框_事项分类")->setEditText(" 餐饮 ");
        child<QTextEdit>(add, "超级编辑框_备注")->setPlainText("午饭");
        child<QPushButton>(add, "按钮_添加")->click();
        QVERIFY(h->prompter.messages.empty());
        QCOMPARE(main->entryRows().size(), std::size_t(1));
        QCOMPARE(cell(main, 0, 3), QString("1,234.50"));
        QCOMPARE(cell(main, 0, 4), QString("餐饮"));
        // The total label drops trailing zeros (1,234.5), while the list cell keeps two decimals.
        QCOMPARE(child<QLabel>(main, "标签_支出额")->text(), QString("1,234.5"));
        QCOMPARE(child<QLabel>(main, "状态条1_2")->text(), QString("总计条数:1"));
        QVERIFY(items(child<QComboBox>(main, "组合框_事项分类3")).contains("餐饮"));
        // Ready for the next entry.
        QCOMPARE(amount->text(), QString());
        QCOMPARE(child<QTextEdit>(add, "超级编辑框_备注")->toPlainText(), QString());
        QCOMPARE(child<QComboBox>(add, "组合框_类别")->currentIndex(), 0);
        // A refused amount writes nothing.
        amount->setText("0");
        child<QTextEdit>(add, "超级编辑框_备注")->setPlainText("x");
        child<QPushButton>(add, "按钮_添加")->click();
        QCOMPARE(h->prompter.take().text, std::string("金额不能小于0, 请重新输入! "));
        QCOMPARE(main->entryRows().size(), std::size_t(1));
        add->close();
        settle();
        // Closing the add window leaves only the entry file open.
        QCOMPARE(h->openFiles(), QString("记录库"));

        // Modify the selected entry: the window shows its values.
        main->entryList()->selectRow(0);
        main->openModify();
        settle();
        QDialog* modify = lastWindow();
        QVERIFY(modify);
        QCOMPARE(modify->objectName(), QString("修改"));
        QCOMPARE(child<QLineEdit>(modify, "编辑框_金额")->text(), QString("1,234.50"));
        QCOMPARE(child<QComboBox>(modify, "组合框_姓名")->currentText(), QString("张三"));
        QCOMPARE(child<QComboBox>(modify, "组合框_事项分类")->currentText(), QString("餐饮"));
        child<QTextEdit>(modify, "超级编辑框_备注")->setPlainText("晚饭");
        // Index 1 is income: the list then shows 收入 and the income total takes the amount.
        child<QComboBox>(modify, "组合框_类别")->setCurrentIndex(1);
        child<QPushButton>(modify, "按钮_确定")->click();
        settle();
        QCOMPARE(h->prompter.take().text, std::string("修改记录成功! "));
        QCOMPARE(main->entryRows().size(), std::size_t(1));
        QCOMPARE(cell(main, 0, 6), QString("晚饭"));
        QCOMPARE(cell(main, 0, 2), QString("收入"));
        QCOMPARE(child<QLabel>(main, "状态条1_3")->text(), QString("收入总额:1,234.5"));
        // The modify window closed after its success.
        QVERIFY(h->runner.windows.size() == 0 || !h->runner.windows.back());

        // Delete it: asked first, then gone from the file and the list.
        main->entryRows().setChecked(0, true);
        // The delete prompt takes its answer from this queue, so Yes lets the deletion go ahead.
        h->prompter.answers = {data::Answer::Yes};
        main->deleteTicked();
        QCOMPARE(h->prompter.take().text, std::string("删除后不可恢复，是否真的要删除被钩选项？"));
        QCOMPARE(main->entryRows().size(), std::size_t(0));
        QCOMPARE(child<QLabel>(main, "状态条1_2")->text(), QString("总计条数:0"));
    }

    // The two windows colour the type the other way round. In modify, income is red and expense
    // blue. In add, expense is red and income green.
    void typeColoursOfTheTwoWindows()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ledger::EntryRow income;
        // A hand-built row with GBK name and type fills the list without touching the file. The
        // modify window takes its type from this row.
        income.cells = {"2024-05-01", text::gbk("张三"), text::gbk("收入"), "10.00", "a", "", "n"};
        income.rowData = 1;
        main->entryRows().fill({income});
        main->entryList()->selectRow(0);
        main->openModify();
        settle();
        QDialog* modify = lastWindow();
        QVERIFY(modify);
        auto* type = child<QComboBox>(modify, "组合框_类别");
        auto* amount = child<QLineEdit>(modify, "编辑框_金额");
        // The modify window shows the income row with type index 1.
        QCOMPARE(type->currentIndex(), 1);
        QVERIFY(amount->styleSheet().contains("rgb(255, 0, 0)")); // income is red here
        type->setCurrentIndex(0);
        QVERIFY(amount->styleSheet().contains("rgb(0, 0, 255)")); // expense blue
        QVERIFY(type->styleSheet().contains("rgb(0, 0, 255)"));
        modify->close();
        settle();

        QDialog* add = openAddWindow(main);
        QVERIFY(add);
        QVERIFY(child<QLineEdit>(add, "编辑框_金额")->styleSheet().contains("rgb(255, 0, 0)")); // expense red
        child<QComboBox>(add, "组合框_类别")->setCurrentIndex(1);
        QVERIFY(
            child<QLineEdit>(add, "编辑框_金额")->styleSheet().contains("rgb(0, 255, 0)")); // income green
    }

    void aNewNameIsAppendedOnceEverywhere()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        QDialog* add = openAddWindow(main);
        QVERIFY(add);
        auto* category = child<QComboBox>(add, "组合框_事项分类");
        auto* counterparty = child<QComboBox>(add, "组合框_支出对象");
        auto* queryCategories = child<QComboBox>(main, "组合框_事项分类3");
        // Enter in a name's box presses "添加", as it does anywhere in the window.
        for (const char* note : {"月票", "车票"}) {
            child<QLineEdit>(add, "编辑框_金额")->setText("5");
            child<QTextEdit>(add, "超级编辑框_备注")->setPlainText(note);
            category->setEditText("交通");
            counterparty->setEditText("公交");
            pressKey(category, Qt::Key_Return);
            QVERIFY(h->prompter.messages.empty());
            QCOMPARE(items(category).count("交通"), 1);
            QCOMPARE(items(counterparty).count("公交"), 1);
            QCOMPARE(items(queryCategories).count("交通"), 1);
            QCOMPARE(items(child<QComboBox>(main, "组合框_支出对象4")).count("公交"), 1);
        }
        QCOMPARE(main->entryRows().size(), std::size_t(2));
        // The category file keeps the name once.
        QCOMPARE(recordsText(h->runDir(), DataFile::Category), QString("交通"));
        // A refused entry adds no name.
        category->setEditText("旅游");
        // The previous add emptied the amount, so this entry is refused, and its new category is
        // not added anywhere.
        pressKey(category, Qt::Key_Return);
        QCOMPARE(h->prompter.take().text, std::string("请输入金额!"));
        QVERIFY(!items(category).contains("旅游"));
        add->close();
        settle();

        main->entryList()->selectRow(0);
        main->openModify();
        settle();
        QDialog* modify = lastWindow();
        QVERIFY(modify);
        // The modify window's category list holds only the names on file.
        QCOMPARE(items(child<QComboBox>(modify, "组合框_事项分类")), QStringList{"交通"});
        child<QComboBox>(modify, "组合框_事项分类")->setEditText("出行");
        child<QPushButton>(modify, "按钮_确定")->click();
        settle();
        QCOMPARE(h->prompter.take().text, std::string("修改记录成功! "));
        // The query list starts with 全部, and a name first used in a modify is appended after the
        // others.
        QCOMPARE(items(queryCategories), (QStringList{"全部", "交通", "出行"}));
    }

    void amountBoxTakesFullWidthDigitsAndPastedAmounts()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        QDialog* add = openAddWindow(main);
        QVERIFY(add);
        auto* amount = child<QLineEdit>(add, "编辑框_金额");
        // A Chinese input method hands over full-width characters, at once or key by key.
        QInputMethodEvent typed;
        // 123.5 typed in full-width characters arrives as its ASCII digits and point.
        typed.setCommitString("１２３．５");
        QApplication::sendEvent(amount, &typed);
        QCOMPARE(amount->text(), QString("123.5"));
        amount->clear();
        // Full-width 4, 0, comma, the letter a, full-width point and 2, sent one key at a time,
        // give 40.2.
        for (const QString key : {"４", "０", "，", "a", "．", "２"}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
            QApplication::sendEvent(amount, &press);
        }
        QCOMPARE(amount->text(), QString("40.2")); // a comma or a letter typed goes nowhere
        // A pasted grouped amount comes in whole, without its commas; other text not at all.
        amount->clear();
        // 1,234.5 is pasted without its commas. 12 元 is not accepted, and the text stays 1234.5.
        QApplication::clipboard()->setText("1,234.5");
        amount->paste();
        QCOMPARE(amount->text(), QString("1234.5"));
        QApplication::clipboard()->setText("12 元");
        amount->paste();
        QCOMPARE(amount->text(), QString("1234.5"));
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(amount, &out);
        QCOMPARE(amount->text(), QString("1,234.50"));
        // Editing a tidied amount takes its commas out again.
        amount->end(false);
        amount->backspace();
        QCOMPARE(amount->text(), QString("1234.5"));

        child<QComboBox>(add, "组合框_事项分类")->setEditText("餐饮");
        child<QTextEdit>(add, "超级编辑框_备注")->setPlainText("午饭");
        child<QPushButton>(add, "按钮_添加")->click();
        QVERIFY(h->prompter.messages.empty());
        QCOMPARE(cell(main, 0, 3), QString("1,234.50"));
    }

    void tooLargeAmountsAndTooLongNotesAreRefusedWithAMessage()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        QDialog* add = openAddWindow(main);
        QVERIFY(add);
        auto* amount = child<QLineEdit>(add, "编辑框_金额");
        auto* note = child<QTextEdit>(add, "超级编辑框_备注");
        child<QComboBox>(add, "组合框_事项分类")->setEditText("餐饮");
        const QString fullNote(256, QChar(u'备'));
        // 100000000000 is 1000亿 and is refused, as is anything larger. 256 copies of 备 are two GBK
        // bytes each, 512 in all, so one more letter goes past the limit.
        const struct
        {
            QString amount, note;
            std::string message;
        } cases[] = {
            {"99999999999999999", "n", "金额必须小于1000亿, 请重新输入! "},
            {"100000000000", "n", "金额必须小于1000亿, 请重新输入! "},
            {"5", fullNote + "a", "备注不能超过512个字节(256个汉字)! "},
        };
        for (const auto& c : cases) {
            amount->setText(c.amount);
            note->setPlainText(c.note);
            child<QPushButton>(add, "按钮_添加")->click();
            QCOMPARE(h->prompter.take().text, c.message);
            QCOMPARE(main->entryRows().size(), std::size_t(0));
            // A refused entry keeps the note whole rather than cutting it.
            QCOMPARE(note->toPlainText(), c.note); // nothing cut away
        }
        // The largest amounts accepted: just under 1000亿, with a note at the full 512 bytes.
        amount->setText("99999999999.99");
        note->setPlainText(fullNote);
        child<QPushButton>(add, "按钮_添加")->click();
        QVERIFY(h->prompter.messages.empty());
        QCOMPARE(cell(main, 0, 3), QString("99,999,999,999.99"));
        QCOMPARE(cell(main, 0, 6), fullNote);
        QCOMPARE(child<QLabel>(main, "状态条1_4")->text(), QString("支出总额:99,999,999,999.99"));
    }

    void anAbsurdStoredAmountShowsAndCanBeCorrected()
    {
        store::RecordStore store;
        data::makeDataFolder(h->runDir());
        QVERIFY(data::createIfMissing(store, h->runDir(), DataFile::Entry));
        QVERIFY(data::openDataFile(store, h->runDir(), DataFile::Entry));
        // Dated today, so the list shown after sign-in contains the record.
        const QDate today = QDate::currentDate();
        QVERIFY(
            store.addRecord({store::DateTime{store::ole::fromCivil(today.year(), today.month(), today.day())},
                             text::gbk("张三"), text::gbk("支出"), std::numeric_limits<double>::infinity(),
                             text::gbk("餐饮"), "", text::gbk("午饭")}));
        store.close();
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        // An infinite stored amount shows as 无穷大 in the cell and in the expense total.
        QCOMPARE(cell(main, 0, 3), QString("无穷大"));
        QCOMPARE(child<QLabel>(main, "状态条1_4")->text(), QString("支出总额:无穷大"));

        main->entryList()->selectRow(0);
        main->openModify();
        settle();
        QDialog* modify = lastWindow();
        QVERIFY(modify);
        auto* amount = child<QLineEdit>(modify, "编辑框_金额");
        QCOMPARE(amount->text(), QString()); // nothing to correct in it: a new amount is asked for
        child<QPushButton>(modify, "按钮_确定")->click();
        // The empty box is refused before anything is written.
        QCOMPARE(h->prompter.take().text, std::string("金额不能为空! "));
        QTest::keyClicks(amount, "25");
        child<QPushButton>(modify, "按钮_确定")->click();
        settle();
        QCOMPARE(h->prompter.take().text, std::string("修改记录成功! "));
        QCOMPARE(cell(main, 0, 3), QString("25.00"));
        // After the correction the cell shows 25.00 and the total 25.
        QCOMPARE(child<QLabel>(main, "状态条1_4")->text(), QString("支出总额:25"));
    }

    void everyDateBoxTakesTheYears100To9999()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        QDialog* add = openAddWindow(main);
        QVERIFY(add);
        // Focus comes first so the key clicks reach the box. The year section is selected so the
        // typed digits replace only the year.
        const auto typeYear = [](QDateTimeEdit* box, const char* year) {
            box->setFocus();
            box->setSelectedSection(QDateTimeEdit::YearSection);
            QTest::keyClicks(box, year);
        };
        auto* when = child<QDateTimeEdit>(add, "日期框_写");
        when->setDate(QDate(2024, 5, 1));
        typeYear(when, "1700");
        QCOMPARE(when->date(), QDate(1700, 5, 1));
        child<QLineEdit>(add, "编辑框_金额")->setText("5");
        child<QComboBox>(add, "组合框_事项分类")->setEditText("餐饮");
        child<QTextEdit>(add, "超级编辑框_备注")->setPlainText("旧账");
        child<QPushButton>(add, "按钮_添加")->click();
        QVERIFY(h->prompter.messages.empty());
        add->close();
        settle();

        // The query panel finds it between 0100-01-01 and 9999-12-31.
        auto* from = child<QDateTimeEdit>(main, "日期框_查询起始");
        auto* to = child<QDateTimeEdit>(main, "日期框_查询终止");
        from->setDate(QDate(2024, 1, 1));
        // Typing 0100 gives year 100, the lowest year the boxes are tested with.
        typeYear(from, "0100");
        QCOMPARE(from->date(), QDate(100, 1, 1));
        to->setDate(QDate(2024, 12, 31));
        typeYear(to, "9999");
        QCOMPARE(to->date(), QDate(9999, 12, 31));
        // The query over 100 to 9999 finds the entry from 1700 and nothing else.
        child<QAbstractButton>(main, "超级按钮_查询")->click();
        settle();
        QCOMPARE(main->entryRows().size(), std::size_t(1));
        QCOMPARE(cell(main, 0, 0), QString("1700-05-01"));

        // The modify window shows the day as stored.
        main->entryList()->selectRow(0);
        main->openModify();
        settle();
        QVERIFY(lastWindow());
        QCOMPARE(child<QDateTimeEdit>(lastWindow(), "日期框_写")->date(), QDate(1700, 5, 1));
    }

    // The windows report what they wrote; the main window follows those reports. A note-only
    // modify keeps an amount with more decimals than the box shows.
    void windowsReportTheirEntriesAndANoteOnlyModifyKeepsTheAmount()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        main->openAdd(false);
        settle();
        auto* add = qobject_cast<ui::EntryWindow*>(lastWindow());
        QVERIFY(add);
        QSignalSpy added(add, &ui::EntryWindow::entryAdded);
        QSignalSpy lookups(add, &ui::EntryWindow::lookupAdded);
        // 12345678901.125 is an integer plus 1/8, so it is exact in a double and can be compared
        // with ==.
        child<QLineEdit>(add, "编辑框_金额")->setText("12345678901.125");
        child<QComboBox>(add, "组合框_事项分类")->setEditText("工资");
        child<QTextEdit>(add, "超级编辑框_备注")->setPlainText("一");
        child<QPushButton>(add, "按钮_添加")->click();
        QCOMPARE(added.size(), 1);
        const auto row = added.at(0).at(0).value<ledger::EntryRow>();
        QCOMPARE(row.amount, 12345678901.125);
        QCOMPARE(lookups.size(), 1);
        // The second argument of lookupAdded carries the new name.
        QCOMPARE(lookups.at(0).at(1).toString(), QString("工资"));
        add->close();
        settle();

        main->entryList()->selectRow(0);
        main->openModify();
        settle();
        auto* modify = qobject_cast<ui::EntryWindow*>(lastWindow());
        QVERIFY(modify);
        QSignalSpy modified(modify, &ui::EntryWindow::entryModified);
        // The box shows two decimals, 12,345,678,901.12, while the entry keeps .125.
        QCOMPARE(child<QLineEdit>(modify, "编辑框_金额")->text(), QString("12,345,678,901.12"));
        child<QTextEdit>(modify, "超级编辑框_备注")->setPlainText("二");
        child<QPushButton>(modify, "按钮_确定")->click();
        settle();
        QCOMPARE(modified.size(), 1);
        // Changing only the note keeps the stored amount with its third decimal.
        QCOMPARE(modified.at(0).at(0).value<ledger::EntryRow>().amount, 12345678901.125);

        // A separate store reads record 1 from the file, so the check does not rely on the
        // program's own view.
        store::RecordStore store;
        QVERIFY(data::openDataFile(store, h->runDir(), DataFile::Entry));
        QVERIFY(store.goTo(1));
        QCOMPARE(store.readField(data::field::amount()).toDouble(), 12345678901.125);
        QCOMPARE(text::gbkToUtf8(store.readField(data::field::note()).text()), std::string("二"));
        // The expense label shows the amount with two decimals.
        QCOMPARE(child<QLabel>(main, "标签_支出额")->text(), QString("12,345,678,901.12"));
    }

private:
    // Every item text of a box, in order. A null box gives an empty list.
    static QStringList items(const QComboBox* list)
    {
        QStringList texts;
        for (int i = 0; list && i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }
};

// QTEST_MAIN supplies main and runs every private slot. The moc include is needed for the Q_OBJECT
// class declared in this file.
QTEST_MAIN(EntryWindowsTest)
#include "EntryWindowsTest.moc"
