#include "ui/StatisticsWindow.h"

#include "stats/YearlyStats.h"
#include "store/OleDate.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineEdit>
#include <QLineSeries>
#include <QResizeEvent>
#include <QValueAxis>

#include <algorithm>

namespace lumo::ui {

namespace {

QString qt(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

const stats::Series kSeries[3] = {stats::Series::Income, stats::Series::Expense, stats::Series::Balance};
const QColor kColours[3] = {QColor(0, 255, 0), QColor(255, 0, 0), QColor(0, 0, 255)};

// The chart's margin to the window's right and bottom edges; the year selector's left edge, from
// the window's right edge.
constexpr int kMargin = 10;
constexpr int kYearsFromRight = 909 - 814;
// The person selector sits left of the year selector.
constexpr int kPeopleFromRight = 909 - 726;

} // namespace

StatisticsWindow::StatisticsWindow(Program& program, QWidget* owner)
    : QWidget(owner, Qt::Window), m_program(program)
{
    setObjectName("Pavo_年度财政收入支出统计");
    setWindowTitle("Pavo_年度财政收入支出统计");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    resize(909, 527);

    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    auto* months = new QBarCategoryAxis(m_chart);
    for (int m = 1; m <= 12; ++m)
        months->append(qt(stats::monthLabel(m)));
    months->setTitleText(qt(stats::monthAxisTitle()));
    m_chart->addAxis(months, Qt::AlignBottom);
    m_valueAxis = new QValueAxis(m_chart);
    m_valueAxis->setTitleText(qt(stats::valueUnit()));
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    for (int s = 0; s < 3; ++s) {
        m_series[s] = new QLineSeries(m_chart);
        m_series[s]->setName(qt(stats::seriesName(kSeries[s])));
        m_series[s]->setObjectName(m_series[s]->name());
        m_series[s]->setColor(kColours[s]);
        m_series[s]->setPointsVisible(true);
        m_chart->addSeries(m_series[s]);
        m_series[s]->attachAxis(months);
        m_series[s]->attachAxis(m_valueAxis);
    }
    m_chartView = placed(new QChartView(m_chart, this), "曲线图控件1", {11, 16, 888, 472});
    m_chartView->setRenderHint(QPainter::Antialiasing);

    m_years = makeList(this, "组合框_年份", {}, {814, 9, 62, 20});
    m_people = makeList(this, "组合框_当事人", {"全部"}, {726, 9, 80, 20});
    for (const char* name : {"编辑框1", "编辑框2"}) {
        QLineEdit* scratch = makeEdit(this, name, {0, 0, 0, 0});
        scratch->setEnabled(false);
        scratch->hide();
    }

    setUpChart();
    buildYearList();
    buildPeopleList();
    connect(m_years, &QComboBox::currentIndexChanged, this, &StatisticsWindow::drawYear);
    connect(m_people, &QComboBox::currentIndexChanged, this, [this] { drawYear(m_years->currentIndex()); });
}

// The prepared state: this year's title, every point 0, the designed value axis.
void StatisticsWindow::setUpChart()
{
    m_chart->setTitle(qt(stats::preparedTitle(store::ole::dateOf(m_program.core().today()).year)));
    for (QLineSeries* series : m_series) {
        QList<QPointF> points;
        for (int m = 0; m < 12; ++m)
            points.append(QPointF(m, 0));
        series->replace(points);
    }
    showAxis(stats::defaultValueAxis());
}

void StatisticsWindow::buildYearList()
{
    const QSignalBlocker quiet(m_years);
    m_years->clear();
    for (const int year : stats::entryYears(m_program.core().store(), data::DataFile::Entry))
        m_years->addItem(qt(stats::yearItemText(year)));
    m_years->setCurrentIndex(-1);
}

void StatisticsWindow::buildPeopleList()
{
    const QSignalBlocker quiet(m_people);
    for (const std::string& name : m_program.core().people().namesOnce())
        m_people->addItem(fromGbk(name));
    m_people->setCurrentIndex(0);
}

void StatisticsWindow::drawYear(int index)
{
    if (index < 0) return;
    const std::string item = m_years->itemText(index).toStdString();
    const std::optional<int> year = stats::yearOfItem(item);
    if (!year) return;
    // "全部" first: every person; another item names one.
    const bool everyone = m_people->currentIndex() <= 0;
    const std::optional<std::string> person =
        everyone ? std::nullopt : std::optional<std::string>(toGbk(m_people->currentText()));
    const stats::YearlyTotals totals =
        stats::yearlyTotals(m_program.core().store(), data::DataFile::Entry, *year, person);
    m_chart->setTitle(
        qt(stats::chartTitle(item, everyone ? std::string() : m_people->currentText().toStdString())));
    for (int s = 0; s < 3; ++s) {
        QList<QPointF> points;
        for (int m = 0; m < 12; ++m)
            points.append(QPointF(m, totals.value(kSeries[s], m)));
        m_series[s]->replace(points);
    }
    showAxis(stats::valueAxisFor(totals));
}

void StatisticsWindow::showAxis(const stats::ValueAxis& axis)
{
    m_valueAxis->setRange(axis.min, axis.max);
    m_valueAxis->setTickType(QValueAxis::TicksFixed);
    m_valueAxis->setTickCount(axis.divisions + 1);
    m_valueAxis->setLabelFormat(QString("%.%1f").arg(axis.decimals));
}

// The chart fills the window but for a narrow margin; the year selector keeps its size and its
// place at the top right, over the chart's corner, as far from the right edge as in the window's
// first size.
void StatisticsWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QPoint chartAt = m_chartView->pos();
    m_chartView->resize(std::max(0, width() - chartAt.x() - kMargin),
                        std::max(0, height() - chartAt.y() - kMargin));
    m_years->move(std::max(0, width() - kYearsFromRight), m_years->y());
    m_people->move(std::max(0, width() - kPeopleFromRight), m_people->y());
}

} // namespace lumo::ui
