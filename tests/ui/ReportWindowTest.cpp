// The analysis window: how it opens, the category table against the report's figures, the choices
// that compute it again, the click-through to the main window's list, and the export.

#include "ui/ReportWindow.h"
#include "ProgramHarness.h"
#include "stats/ReportSelection.h"
#include "store/OleDate.h"
#include "ui/GbkString.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPieSeries>
#include <QTableWidget>
#include <QToolBar>

#include <fstream>

using namespace lumo;
using namespace lumo::test;

namespace {

// One entry to write to the entry file; the person and counterparty default to "张三" and "超市" when
// a case leaves them out.
struct Entry
{
    QDate day;
    const char* type;
    double amount;
    const char* category;
    const char* person = "张三";
    const char* counterparty = "超市";
};

// Appends the entries to the entry data file beside the program, creating the folder and file when
// missing, in the file's field order: date, person, type, amount, category, counterparty and an
// empty note.
void addEntries(const std::string& runDir, const std::vector<Entry>& entries)
{
    store::RecordStore store;
    data::makeDataFolder(runDir);
    QVERIFY(data::createIfMissing(store, runDir, data::DataFile::Entry));
    QVERIFY(data::openDataFile(store, runDir, data::DataFile::Entry));
    // Each day is stored as its date number plus 0.5, half a day past its start, and every text
    // goes in as GBK.
    for (const Entry& e : entries)
        QVERIFY(store.addRecord(
            {store::DateTime{store::ole::fromCivil(e.day.year(), e.day.month(), e.day.day()) + 0.5},
             text::gbk(e.person), text::gbk(e.type), e.amount, text::gbk(e.category),
             text::gbk(e.counterparty), text::gbk("")}));
    store.close();
}

// The table's rows as the user reads them: "name|amount|share|count|change".
QStringList tableRows(const QTableWidget* table)
{
    QStringList rows;
    // A null table gives an empty list, because the loop condition checks it before reading the
    // row count.
    for (int r = 0; table && r < table->rowCount(); ++r) {
        QStringList cells;
        // A missing item shows as "?", so a gap in the table fails the comparison instead of
        // crashing.
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString("?"));
        rows << cells.join('|');
    }
    return rows;
}

void clickRow(QTableWidget* table, int row)
{
    // The item rectangle is in viewport coordinates, so the click goes to the viewport at the
    // first cell's centre; settle() then lets the click's posted work reach the main window.
    const QRect rect = table->visualItemRect(table->item(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    settle();
}

// The category cells of the main window's list, sorted.
QStringList listedCategories(ui::MainWindow* main)
{
    // Sorted, so the tests compare which categories are listed and not the list's order.
    QStringList names;
    for (std::size_t i = 0; i < main->entryRows().size(); ++i)
        names << ui::fromGbk(main->entryRows().row(i).cell(ledger::Column::Category));
    names.sort();
    return names;
}

QDate today(const ProgramHarness& h)
{
    // The program core's day, not the system clock, so expected periods match what the window
    // computes.
    const store::ole::CivilDateTime t = store::ole::dateOf(h.program->core().today());
    return {t.year, t.month, t.day};
}

} // namespace

// init() and cleanup() give each test function a new harness, and with it a new run directory and
// new fakes.
class ReportWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramHarness> h;

    // The report window is not run through the runner, so it is found among the visible top-level
    // widgets; the first visible one is returned.
    static ui::ReportWindow* shown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ui::ReportWindow*>(w); r && r->isVisible()) return r;
        return nullptr;
    }

    // The window on a custom period.
    ui::ReportWindow* openOn(ui::MainWindow* main, QDate from, QDate to)
    {
        // Index 5 of the period box is "自定义时段", which enables the date boxes; the dates are set
        // only after that choice.
        main->openReport(true);
        settle();
        ui::ReportWindow* w = shown();
        if (!w) return nullptr;
        child<QComboBox>(w, "组合框_时段")->setCurrentIndex(5);
        child<QDateEdit>(w, "日期框_起")->setDate(from);
        child<QDateEdit>(w, "日期框_止")->setDate(to);
        return w;
    }

    // March 2024 against February: 餐饮 up, 交通 down, 住房 new; one income.
    void addMarch()
    {
        // Worked figures for March: 餐饮 300+100=400, 交通 100 (type "其他" counts as expense), 住房 50,
        // 550 in all. February has 餐饮 320 and 交通 200, 520 in all, so 400/320 gives +25.0%, 100/200
        // gives -50.0% and 550/520 gives +5.8%. The April entry lies outside the period.
        addEntries(h->runDir(), {{{2024, 3, 2}, "支出", 300, "餐饮"},
                                 {{2024, 3, 9}, "支出", 100, "餐饮", "李四"},
                                 {{2024, 3, 10}, "其他", 100, "交通"},
                                 {{2024, 3, 31}, "支出", 50, "住房"},
                                 {{2024, 3, 15}, "收入", 5000, "工资"},
                                 {{2024, 2, 10}, "支出", 320, "餐饮"},
                                 {{2024, 2, 11}, "支出", 200, "交通"},
                                 {{2024, 4, 1}, "支出", 999, "餐饮"}});
    }

private slots:
    void init() { h = std::make_unique<ProgramHarness>(); }
    void cleanup() { h.reset(); }

    void opens_data()
    {
        QTest::addColumn<bool>("byKey");
        // Each row opens the window once, by the F12 key on the list and by the toolbar's action.
        QTest::newRow("key F12") << true;
        QTest::newRow("toolbar F12_分析") << false;
    }
    void opens()
    {
        QFETCH(bool, byKey);
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        auto* toolbar = child<QToolBar>(main, "工具条1");
        QStringList captions;
        for (QAction* a : toolbar->actions())
            captions << a->text();
        // The analysis button must sit directly after the chart button on the first toolbar.
        QCOMPARE(captions.indexOf("F12_分析"), captions.indexOf("F9_图表") + 1);
        auto* button = main->findChild<QAction*>("F12_分析");
        QCOMPARE(button->toolTip(), QString("收支分析"));

        if (byKey)
            pressKey(main->entryList(), Qt::Key_F12);
        else
            button->trigger();
        settle();
        ui::ReportWindow* w = shown();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("收支分析"));
        QCOMPARE(w->objectName(), QString("收支分析"));
        // Only the window opened by the key has the main window as its parent.
        QCOMPARE(w->parentWidget() == main, byKey);
        QVERIFY(!w->isModal());
        // The runner recorded no modal window, so the report is shown modeless.
        QCOMPARE(h->runner.windows.size(), std::size_t(0));
        auto* tabs = child<QTabWidget>(w, "分页_分析");
        QStringList tabNames;
        for (int i = 0; i < tabs->count(); ++i)
            tabNames << tabs->tabText(i);
        QCOMPARE(tabNames, (QStringList{"按事项分类", "按收支对象", "按姓名", "趋势"}));
        // The default: this month, every person, the custom days off and set to this month.
        QCOMPARE(child<QComboBox>(w, "组合框_时段")->currentText(), QString("本月"));
        QCOMPARE(child<QComboBox>(w, "组合框_当事人")->currentText(), QString("全部"));
        auto* from = child<QDateEdit>(w, "日期框_起");
        QVERIFY(!from->isEnabled());
        // The custom days default to this month, for example 2024-02-01 to 2024-02-29, since the
        // end date is the first day plus one month minus one day.
        QCOMPARE(from->date(), QDate(today(*h).year(), today(*h).month(), 1));
        QCOMPARE(child<QDateEdit>(w, "日期框_止")->date(), from->date().addMonths(1).addDays(-1));
    }

    void categoryTableShowsTheFigures()
    {
        addMarch();
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ui::ReportWindow* w = openOn(main, {2024, 3, 1}, {2024, 3, 31});
        QVERIFY(w);
        auto* table = child<QTableWidget>(w, "表格_分类");
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"名称", "金额", "占比", "笔数", "变化"}));
        // Every type but "收入" is expense; 550 against 520 before.
        QCOMPARE(tableRows(table), (QStringList{"餐饮|400.00|72.7%|2|↑+25.0%", "交通|100.00|18.2%|1|↓-50.0%",
                                                "住房|50.00|9.1%|1|—", "合计|550.00|100.0%|4|↑+5.8%"}));
        // Row 3 is the total row, the only bold one.
        QVERIFY(table->item(3, 0)->font().bold());
        QVERIFY(!table->item(0, 0)->font().bold());
        QVERIFY(!(table->item(0, 1)->flags() & Qt::ItemIsEditable));
        // The category chart is a pie with a hole and one slice per category (three), with the
        // total left out.
        auto* pie = qobject_cast<QPieSeries*>(child<QChartView>(w, "图表_分类")->chart()->series().value(0));
        QVERIFY(pie);
        QVERIFY(pie->holeSize() > 0);
        QCOMPARE(pie->slices().size(), 3);
        QCOMPARE(pie->slices()[0]->label(), QString("餐饮 72.7%"));

        // Only the category tab switches to income; the person table stays on expense: 张三
        // 300+100+50=450 against 520 in February, so -13.5%, while 李四's 100 has no earlier figure.
        child<QComboBox>(w, "组合框_收支_分类")->setCurrentText("收入");
        QCOMPARE(tableRows(table), (QStringList{"工资|5,000.00|100.0%|1|—", "合计|5,000.00|100.0%|1|—"}));
        QCOMPARE(tableRows(child<QTableWidget>(w, "表格_姓名")),
                 (QStringList{"张三|450.00|81.8%|3|↓-13.5%", "李四|100.00|18.2%|1|—",
                              "合计|550.00|100.0%|4|↑+5.8%"}));
    }

    void choicesComputeAgain()
    {
        // Two people make the person box "全部", "张三", "李四", so 李四 is index 2. The program is
        // started once here only to read its day; startSignedIn() then starts it again and finds
        // the party file already there.
        addRecords(h->runDir(), data::DataFile::Party, {{"张三", "男"}, {"李四", "女"}});
        h->start();
        const QDate now = today(*h);
        const QDate lastMonth = now.addMonths(-1);
        addEntries(
            h->runDir(),
            {{now, "支出", 10, "餐饮"}, {now, "支出", 20, "交通", "李四"}, {lastMonth, "支出", 70, "住房"}});
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        main->openReport(false);
        settle();
        ui::ReportWindow* w = shown();
        QVERIFY(w);
        auto* table = child<QTableWidget>(w, "表格_分类");
        auto* people = child<QComboBox>(w, "组合框_当事人");
        auto* period = child<QComboBox>(w, "组合框_时段");
        QStringList periods;
        for (int i = 0; i < period->count(); ++i)
            periods << period->itemText(i);
        QCOMPARE(periods, (QStringList{"本月", "上月", "今年", "去年", "最近12个月", "自定义时段"}));
        // This month has 餐饮 and 交通 plus the total; last month's 住房 is left out.
        QCOMPARE(tableRows(table).size(), 3);

        people->setCurrentText("李四");
        QCOMPARE(people->currentIndex(), 2);
        QCOMPARE(tableRows(table), (QStringList{"交通|20.00|100.0%|1|—", "合计|20.00|100.0%|1|—"}));
        people->setCurrentIndex(0);
        // Index 1, "上月", keeps the date boxes off and counts only the 70 of 住房.
        period->setCurrentIndex(1);
        QVERIFY(!child<QDateEdit>(w, "日期框_起")->isEnabled());
        QCOMPARE(tableRows(table), (QStringList{"住房|70.00|100.0%|1|—", "合计|70.00|100.0%|1|—"}));

        // Days the wrong way round: nothing is counted and the window says why.
        period->setCurrentIndex(5);
        auto* from = child<QDateEdit>(w, "日期框_起");
        QVERIFY(from->isEnabled());
        // A start two months ahead is later than the end, so the table has only an empty total
        // row.
        from->setDate(now.addMonths(2));
        QCOMPARE(tableRows(table), (QStringList{"合计|0.00|—|0|—"}));
        QCOMPARE(child<QLabel>(w, "标签_概况")->text(), QString("起始日期晚于终止日期, 请重选时段。"));
        // From last month on, 住房, 餐饮, 交通 and the total are counted: 70+10+20=100.
        from->setDate(lastMonth);
        QCOMPARE(tableRows(table).size(), 4);
        QVERIFY(child<QLabel>(w, "标签_概况")->text().contains("支出合计: 100.00"));
    }

    void aClickListsThoseEntries()
    {
        addMarch();
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ui::ReportWindow* w = openOn(main, {2024, 3, 1}, {2024, 3, 31});
        QVERIFY(w);
        auto* table = child<QTableWidget>(w, "表格_分类");
        // Row 0 is 餐饮, so the main window lists the two March 餐饮 entries and shows 400 as the
        // expense.
        clickRow(table, 0);
        QCOMPARE(listedCategories(main), (QStringList{"餐饮", "餐饮"}));
        QCOMPARE(child<QLabel>(main, "标签_统计")->text(), QString("分析结果"));
        QCOMPARE(child<QLabel>(main, "标签_支出额")->text(), QString("400"));

        // The total row lists nothing new.
        clickRow(table, 3);
        QCOMPARE(listedCategories(main), (QStringList{"餐饮", "餐饮"}));

        // A bar of the trend: the expense of February 2024, whatever its category.
        auto* trend = child<QChartView>(w, "图表_趋势")->chart();
        QBarSeries* bars = nullptr;
        for (QAbstractSeries* s : trend->series())
            if (auto* b = qobject_cast<QBarSeries*>(s)) bars = b;
        QVERIFY(bars);
        // Index 10 of the trend's horizontal categories is checked as "2024-2" first, so the
        // emitted click is known to hit February 2024.
        QCOMPARE(trend->axes(Qt::Horizontal).value(0)->property("categories").toStringList().value(10),
                 QString("2024-2"));
        // February's bar lists its 交通 (200) and 餐饮 (320) entries; the 餐饮 entry of April stays out.
        emit bars->clicked(10, bars->barSets()[1]);
        settle();
        QCOMPARE(listedCategories(main), (QStringList{"交通", "餐饮"}));
        QCOMPARE(child<QLabel>(main, "标签_统计")->text(), QString("分析结果"));
    }

    void exportWritesTheWorkbook()
    {
        addMarch();
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ui::ReportWindow* w = openOn(main, {2024, 3, 1}, {2024, 3, 31});
        QVERIFY(w);
        auto* button = child<QPushButton>(w, "按钮_导出");
        h->prompter.messages.clear();

        // An empty answer is a cancelled save dialog: no message and no file.
        h->dialogs.answers = {QString()};
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(h->dialogs.lastFilter, QString("EXCEL工作簿|*.xlsx"));
        QCOMPARE(h->dialogs.lastSuffix, QString(".xlsx"));
        QVERIFY(h->prompter.messages.empty());

        const std::string target = h->dir.file("分析.xlsx");
        h->dialogs.answers = {QString::fromStdString(target)};
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(h->prompter.take(),
                 (Message{"导出EXCEL文件成功! ", "提示:", data::MessageIcon::Information}));
        // The path is built from a UTF-8 u8string so the Chinese file name opens as written; an
        // xlsx workbook is a zip archive, whose data starts with "PK".
        std::ifstream in{std::filesystem::path(std::u8string(target.begin(), target.end())),
                         std::ios::binary};
        char magic[2] = {};
        in.read(magic, 2);
        QCOMPARE(QByteArray(magic, 2), QByteArray("PK"));

        // A path into a missing folder gives an error message that starts with the failure text
        // and names the path, and no file is left.
        const std::string missing = h->dir.file("无此文件夹/分析.xlsx");
        h->dialogs.answers = {QString::fromStdString(missing)};
        QTest::mouseClick(button, Qt::LeftButton);
        const Message failed = h->prompter.take();
        QCOMPARE(failed.icon, data::MessageIcon::Error);
        QVERIFY2(failed.text.find("导出EXCEL文件失败: ") == 0 &&
                     failed.text.find(missing) != std::string::npos,
                 failed.text.c_str());
        QVERIFY(!exists(missing));
    }
};

QTEST_MAIN(ReportWindowTest)
#include "ReportWindowTest.moc"
