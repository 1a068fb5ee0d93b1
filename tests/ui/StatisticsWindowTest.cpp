// The statistics window: the year list, the chart of a chosen year, the resize rule, and a new entry
// seen by the next choice of a year.

#include "ProgramHarness.h"
#include "data/UseFile.h"
#include "store/OleDate.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QLineSeries>
#include <QValueAxis>

using namespace lumo;
using namespace lumo::test;

namespace {

struct Entry
{
    int year, month, day;
    const char* type;
    double amount;
    const char* person = "张三";
};

std::vector<store::Value> entryValues(const Entry& e)
{
    return {store::DateTime{store::ole::fromCivil(e.year, e.month, e.day) + 0.5},
            text::gbk(e.person),
            text::gbk(e.type),
            e.amount,
            text::gbk("餐饮"),
            text::gbk("超市"),
            text::gbk("")};
}

void addEntries(const std::string& runDir, const std::vector<Entry>& entries)
{
    store::RecordStore store;
    data::makeDataFolder(runDir);
    QVERIFY(data::createIfMissing(store, runDir, data::DataFile::Entry));
    QVERIFY(data::openDataFile(store, runDir, data::DataFile::Entry));
    for (const Entry& e : entries)
        QVERIFY(store.addRecord(entryValues(e)));
    store.close();
}

QStringList items(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; list && i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The twelve values of a series of the chart, by its name.
QList<double> values(QChart* chart, const char* name)
{
    QList<double> ys;
    for (QAbstractSeries* s : chart->series())
        if (s->name() == QString::fromUtf8(name))
            for (const QPointF& p : static_cast<QLineSeries*>(s)->points())
                ys << p.y();
    return ys;
}

QList<double> months(std::initializer_list<std::pair<int, double>> set)
{
    QList<double> ys(12, 0.0);
    for (const auto& [month, v] : set)
        ys[month - 1] = v;
    return ys;
}

} // namespace

class StatisticsWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramHarness> h;

    ui::StatisticsWindow* openStatistics(ui::MainWindow* main, bool owned)
    {
        main->openStatistics(owned);
        settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<ui::StatisticsWindow*>(w); s && s->isVisible()) return s;
        return nullptr;
    }

private slots:
    void init() { h = std::make_unique<ProgramHarness>(); }
    void cleanup() { h.reset(); }

    void preparesTheChartAndListsTheYears()
    {
        addEntries(h->runDir(), {{2014, 6, 1, "收入", 10}, {2013, 2, 1, "支出", 5}, {2014, 1, 1, "支出", 1}});
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ui::StatisticsWindow* w = openStatistics(main, true);
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), main);
        QCOMPARE(w->windowTitle(), QString("Pavo_年度财政收入支出统计"));
        QVERIFY(!w->isModal());
        QCOMPARE(w->size(), QSize(909, 527));

        auto* years = child<QComboBox>(w, "组合框_年份");
        QCOMPARE(items(years), (QStringList{"2014年", "2013年"}));
        QCOMPARE(years->currentIndex(), -1);
        auto* view = child<QChartView>(w, "曲线图控件1");
        QVERIFY(view);
        QChart* chart = view->chart();
        QCOMPARE(chart->title(), QString("%1年:收入支出统计").arg(QDate::currentDate().year()));
        QCOMPARE(values(chart, "收入总数"), months({}));
        QCOMPARE(values(chart, "余额总数"), months({}));
        const QColor colours[] = {QColor(0, 255, 0), QColor(255, 0, 0), QColor(0, 0, 255)};
        QCOMPARE(chart->series().size(), 3);
        for (int s = 0; s < 3; ++s)
            QCOMPARE(static_cast<QLineSeries*>(chart->series()[s])->color(), colours[s]);
        QCOMPARE(chart->series()[1]->name(), QString("支出总数"));

        const auto axes = chart->axes(Qt::Horizontal);
        QCOMPARE(axes.size(), 1);
        QCOMPARE(axes[0]->titleText(), QString("月份"));
        auto* valueAxis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(valueAxis);
        QCOMPARE(valueAxis->titleText(), QString("元"));
        QCOMPARE(valueAxis->max(), 6000.0);
        QCOMPARE(valueAxis->tickCount(), 11);

        years->setCurrentIndex(1);
        QCOMPARE(chart->title(), QString("2013年:收入支出统计"));
        QCOMPARE(values(chart, "支出总数"), months({{2, 5}}));
        QCOMPARE(values(chart, "余额总数"), months({{2, -5}}));
    }

    void resizingKeepsTheSelectorAtTheTopRight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("first size") << QSize(909, 527);
        QTest::newRow("larger") << QSize(1300, 900);
        QTest::newRow("smaller") << QSize(600, 400);
    }
    void resizingKeepsTheSelectorAtTheTopRight()
    {
        QFETCH(QSize, size);
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ui::StatisticsWindow* w = openStatistics(main, true);
        QVERIFY(w);
        w->resize(size);
        settle();

        // The selector keeps its size, at the same distance from the right edge, over the chart's
        // top right corner; the chart takes the rest of the window.
        auto* years = child<QComboBox>(w, "组合框_年份");
        auto* view = child<QChartView>(w, "曲线图控件1");
        QVERIFY(years->isVisible());
        QCOMPARE(years->geometry(), QRect(size.width() - 95, 9, 62, 20));
        QCOMPARE(view->geometry(), QRect(11, 16, size.width() - 21, size.height() - 26));
        QVERIFY(view->geometry().contains(years->geometry().topRight() + QPoint(0, 10)));
        // The person selector keeps its place left of it.
        QCOMPARE(child<QComboBox>(w, "组合框_当事人")->geometry(), QRect(size.width() - 183, 9, 80, 20));
    }

    void everyChoiceReadsTheFileAfresh()
    {
        addEntries(h->runDir(),
                   {{2014, 3, 15, "收入", 500}, {2013, 3, 1, "收入", 99}, {2014, 5, 2, "其他", 7}});
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ui::StatisticsWindow* w = openStatistics(main, false);
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), nullptr);
        auto* years = child<QComboBox>(w, "组合框_年份");
        QChart* chart = child<QChartView>(w, "曲线图控件1")->chart();
        auto* valueAxis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));

        years->setCurrentIndex(0);
        QCOMPARE(chart->title(), QString("2014年:收入支出统计"));
        QCOMPARE(values(chart, "收入总数"), months({{3, 500}}));
        QCOMPARE(values(chart, "支出总数"), months({}));
        QCOMPARE(values(chart, "余额总数"), months({{3, 500}}));
        QCOMPARE(valueAxis->min(), 0.0);
        QCOMPARE(valueAxis->max(), 500.0);

        // Entries added while the window is open count from the next choice on; a new year is not
        // listed until the window opens again.
        {
            store::RecordStore& store = h->program->core().store();
            const data::UseFile entry(store, data::DataFile::Entry);
            QVERIFY(entry.ok());
            QVERIFY(store.addRecord(entryValues({2014, 5, 20, "支出", 800})));
            QVERIFY(store.addRecord(entryValues({2014, 5, 21, "收入", 12000000})));
            QVERIFY(store.addRecord(entryValues({2014, 7, 1, "支出", 300})));
            QVERIFY(store.addRecord(entryValues({2020, 7, 1, "收入", 1})));
        }
        QCOMPARE(values(chart, "支出总数"), months({}));
        years->setCurrentIndex(1);
        years->setCurrentIndex(0);
        QCOMPARE(items(years), (QStringList{"2014年", "2013年"}));
        QCOMPARE(values(chart, "收入总数"), months({{3, 500}, {5, 12000000}}));
        QCOMPARE(values(chart, "支出总数"), months({{5, 800}, {7, 300}}));
        QCOMPARE(values(chart, "余额总数"), months({{3, 500}, {5, 11999200}, {7, -300}}));
        // The axis holds the true values, below 0 included, at round ticks.
        QCOMPARE(valueAxis->min(), -2000000.0);
        QCOMPARE(valueAxis->max(), 12000000.0);
        QCOMPARE(valueAxis->tickCount(), 8);
    }

    void aPersonsYearIsDrawnOnChoice()
    {
        addRecords(h->runDir(), data::DataFile::Party, {{"张三", "男"}, {"李四", "女"}});
        addEntries(h->runDir(), {{2014, 3, 15, "收入", 500, "张三"},
                                 {2014, 3, 16, "支出", 40, "李四"},
                                 {2014, 4, 1, "支出", 7, "张三"}});
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ui::StatisticsWindow* w = openStatistics(main, true);
        QVERIFY(w);
        auto* people = child<QComboBox>(w, "组合框_当事人");
        QCOMPARE(items(people), (QStringList{"全部", "张三", "李四"}));
        QCOMPARE(people->currentIndex(), 0);
        QChart* chart = child<QChartView>(w, "曲线图控件1")->chart();

        // A person chosen before a year draws nothing yet.
        people->setCurrentIndex(2);
        QCOMPARE(values(chart, "支出总数"), months({}));
        child<QComboBox>(w, "组合框_年份")->setCurrentIndex(0);
        QCOMPARE(chart->title(), QString("2014年:收入支出统计（李四）"));
        QCOMPARE(values(chart, "收入总数"), months({}));
        QCOMPARE(values(chart, "支出总数"), months({{3, 40}}));
        people->setCurrentIndex(1);
        QCOMPARE(chart->title(), QString("2014年:收入支出统计（张三）"));
        QCOMPARE(values(chart, "余额总数"), months({{3, 500}, {4, -7}}));
        people->setCurrentIndex(0);
        QCOMPARE(chart->title(), QString("2014年:收入支出统计"));
        QCOMPARE(values(chart, "支出总数"), months({{3, 40}, {4, 7}}));
    }

    void anEmptyFileListsNoYear()
    {
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        ui::StatisticsWindow* w = openStatistics(main, false);
        QVERIFY(w);
        QCOMPARE(child<QComboBox>(w, "组合框_年份")->count(), 0);
        QCOMPARE(values(child<QChartView>(w, "曲线图控件1")->chart(), "收入总数"), months({}));
    }
};

QTEST_MAIN(StatisticsWindowTest)
#include "StatisticsWindowTest.moc"
