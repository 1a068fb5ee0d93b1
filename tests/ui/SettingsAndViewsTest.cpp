// The settings window's people and the main window's period views, through the windows.

#include "ProgramHarness.h"
#include "store/OleDate.h"

#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>

using namespace lumo;
using namespace lumo::test;
using data::DataFile;

class SettingsAndViewsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramHarness> h;

    QDialog* openSettings(ui::MainWindow* main)
    {
        main->openSettings();
        settle();
        return h->runner.windows.empty() ? nullptr : h->runner.windows.back().data();
    }

    static QStringList items(const QComboBox* list)
    {
        QStringList texts;
        for (int i = 0; list && i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }

private slots:
    void init() { h = std::make_unique<ProgramHarness>(); }
    void cleanup() { h.reset(); }

    void settingsAddAndDeletePeople()
    {
        ui::MainWindow* main = h->startSignedIn(); // the party file holds 张三/男
        QVERIFY(main);
        QDialog* w = openSettings(main);
        QVERIFY(w);
        QCOMPARE(h->currentFile(), QString("allname"));
        auto* names = child<QComboBox>(w, "组合框_姓名显示");
        QCOMPARE(items(names), QStringList{"张三"});
        QCOMPARE(child<QLabel>(w, "标签_性别")->text(), QString("男"));

        child<QLineEdit>(w, "编辑框_姓名加")->setText(" 李 四");
        child<QComboBox>(w, "组合框_性别加")->setCurrentIndex(1);
        child<QPushButton>(w, "按钮_新增")->click();
        QVERIFY(h->prompter.messages.empty());
        QCOMPARE(items(names), (QStringList{"张三", "李四"}));
        QCOMPARE(names->currentIndex(), 1);
        QCOMPARE(child<QLabel>(w, "标签_性别")->text(), QString("女"));
        QCOMPARE(child<QLineEdit>(w, "编辑框_姓名加")->text(), QString());
        QCOMPARE(items(child<QComboBox>(main, "组合框_姓名查1")), (QStringList{"全部", "张三", "李四"}));

        child<QLineEdit>(w, "编辑框_姓名加")->setText("李四");
        child<QPushButton>(w, "按钮_新增")->click();
        QCOMPARE(h->prompter.take().text, std::string("姓名有重复! "));

        // Delete asks first; only OK deletes the person on show.
        h->prompter.answers = {data::Answer::Cancel};
        child<QPushButton>(w, "按钮_删除")->click();
        QCOMPARE(h->prompter.take().text, std::string("确定要删除吗? "));
        QCOMPARE(items(names).size(), 2);
        child<QPushButton>(w, "按钮_删除")->click();
        h->prompter.messages.clear();
        QCOMPARE(items(names), QStringList{"张三"});
        QCOMPARE(recordsText(h->runDir(), DataFile::Party), QString("张三/男"));
        // The query panel keeps a deleted person until the main window is prepared again.
        QCOMPARE(items(child<QComboBox>(main, "组合框_姓名查1")).size(), 3);

        w->close();
        settle();
        QCOMPARE(h->openFiles(), QString("记录库"));
        QCOMPARE(h->currentFile(), QString("记录库"));
    }

    // Enter in the name box presses "新 增" once: the person is added and nothing is said; with an
    // empty box the one error comes once.
    void enterInTheNameBoxAddsOnce()
    {
        ui::MainWindow* main = h->startSignedIn(); // the party file holds 张三/男
        QVERIFY(main);
        QDialog* w = openSettings(main);
        QVERIFY(w);
        auto* name = child<QLineEdit>(w, "编辑框_姓名加");
        name->setText("李梅"); // typed through the input method
        pressKey(name, Qt::Key_Return);
        QCOMPARE(h->prompter.messages.size(), std::size_t(0));
        QCOMPARE(items(child<QComboBox>(w, "组合框_姓名显示")), (QStringList{"张三", "李梅"}));
        QCOMPARE(recordsText(h->runDir(), DataFile::Party), QString("张三/男|李梅/男"));
        QCOMPARE(name->text(), QString());

        pressKey(name, Qt::Key_Return);
        QCOMPARE(h->prompter.take(), (Message{"姓名不能为空", "错误:", data::MessageIcon::Error}));
        QCOMPARE(recordsText(h->runDir(), DataFile::Party), QString("张三/男|李梅/男"));
    }

    void periodViewsFillTheListAndTheStatistics()
    {
        const QDate today = QDate::currentDate();
        const QDate lastYear = today.addYears(-1);
        // Entries of this month and of the same month a year ago.
        {
            store::RecordStore store;
            data::makeDataFolder(h->runDir());
            QVERIFY(data::createIfMissing(store, h->runDir(), DataFile::Entry));
            QVERIFY(data::openDataFile(store, h->runDir(), DataFile::Entry));
            const auto add = [&](const QDate& d, const char* type, double amount) {
                QVERIFY(store.addRecord({store::DateTime{store::ole::fromCivil(d.year(), d.month(), d.day())},
                                         text::gbk("张三"), text::gbk(type), amount, text::gbk("餐饮"),
                                         text::gbk(""), text::gbk("")}));
            };
            add(today, "收入", 1000);
            add(lastYear, "支出", 50);
            add(today, "支出", 2500.5);
        }
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        auto* list = child<QTableView>(main, "超级列表框1");
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(child<QLabel>(main, "标签_统计")->text(), QString("当月统计"));
        QCOMPARE(child<QLabel>(main, "标签_收入额")->text(), QString("1,000"));
        QCOMPARE(child<QLabel>(main, "标签_支出额")->text(), QString("2,500.5"));
        QCOMPARE(child<QLabel>(main, "标签_剩余")->text(), QString("-1,500.5"));
        QCOMPARE(child<QLabel>(main, "状态条1_1")->text(), QString("登录用户:admin"));
        QCOMPARE(child<QLabel>(main, "状态条1_2")->text(), QString("总计条数:3"));
        QCOMPARE(child<QLabel>(main, "状态条1_4")->text(), QString("支出总额:2,550.5"));

        child<QComboBox>(main, "组合框_显示")->setCurrentIndex(2);
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(child<QLabel>(main, "标签_统计")->text(), QString("全部记录统计"));
        QCOMPARE(list->model()->data(list->model()->index(2, 3)).toString(), QString("50.00"));

        // A click on the amount heading sorts by value, ascending first.
        emit list->horizontalHeader()->sectionClicked(3);
        QCOMPARE(list->model()->data(list->model()->index(0, 3)).toString(), QString("50.00"));
        QCOMPARE(list->model()->data(list->model()->index(2, 3)).toString(), QString("2,500.50"));
    }
};

QTEST_MAIN(SettingsAndViewsTest)
#include "SettingsAndViewsTest.moc"
