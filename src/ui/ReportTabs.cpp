/*
 * Draws the analysis window's tabs from a computed stats::Report. GroupTab shows one field's
 * groups as a donut chart beside a ranked table with the flow's total last. TrendTab shows each
 * month's income and expense as bars, with dashed lines for the monthly averages. Each tab keeps
 * only a pointer to the report passed to draw and reads it again on later redraws and clicks, so
 * that report must outlive the next draw. Slice, row and bar clicks become a
 * stats::ReportSelection through the stats helpers and are re-emitted as selectionChosen. The
 * trend's category selector only emits categoryChanged and leaves the recomputing to its owner.
 */
#include "ui/ReportTabs.h"

#include "ledger/AmountText.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QTableWidget>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace lumo::ui {

namespace {

using stats::Flow;

// The flow selector's items, in this order.
constexpr Flow kFlowItems[] = {Flow::Expense, Flow::Income};

// Slices smaller than this share (%) carry no label: theirs would run into their neighbours'. The
// table beside lists them all.
constexpr double kLabelledShare = 3.0;

// The slices' colours in turn, told apart at a glance.
const QColor kSliceColours[] = {{70, 130, 180}, {230, 126, 34}, {46, 160, 67},   {214, 69, 65},
                                {142, 94, 162}, {140, 86, 75},  {227, 119, 194}, {127, 127, 127},
                                {188, 189, 34}, {23, 190, 207}, {174, 199, 232}};

// The flows' colours for the trend bars; the average lines use the same colours darkened.
const QColor kIncomeColour(46, 160, 67);
const QColor kExpenseColour(214, 69, 65);

// Text from the stats helpers is UTF-8, whereas record fields and amount texts are GBK and go
// through fromGbk.
QString qt(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A group's name as shown: an empty field is named so that its row can be seen.
QString groupName(const stats::GroupRow& row)
{
    return row.name.empty() ? QString("（空）") : fromGbk(row.name);
}

// The ledger formats amounts as GBK text, the same way the entry screens show them.
QString amountText(double amount)
{
    return fromGbk(ledger::entryAmountText(amount));
}

// A figure a chart can draw: an amount that is no number (a damaged file) counts as 0.
double drawable(double amount)
{
    return std::isfinite(amount) ? amount : 0.0;
}

// A read-only cell: enabled and selectable but never editable. Numbers are right-aligned, and the
// total row is bold.
QTableWidgetItem* cell(const QString& text, bool number, bool bold)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

// The object name lets the view be found by name, like the other controls.
QChartView* makeChartView(QWidget* parent, const char* name, QChart* chart)
{
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromUtf8(name));
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

} // namespace

// ---- a view by category, counterparty or person ---------------------------------------------------

GroupTab::GroupTab(stats::ReportField field, Names names, QWidget* parent) : QWidget(parent), m_field(field)
{
    m_flow = new QComboBox(this);
    m_flow->setObjectName(QString::fromUtf8(names.flow));
    for (const Flow flow : kFlowItems)
        m_flow->addItem(qt(stats::flowName(flow)));
    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_view = makeChartView(this, names.chart, m_chart);
    // Five columns: name, amount, share, count and change. The last one stretches to fill the
    // remaining width.
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QString::fromUtf8(names.table));
    m_table->setHorizontalHeaderLabels({"名称", "金额", "占比", "笔数", "变化"});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (const auto& [column, width] : {std::pair{0, 130}, {1, 110}, {2, 62}, {3, 52}})
        m_table->setColumnWidth(column, width);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("收支:", this));
    top->addWidget(m_flow);
    top->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_view, 1);
    body->addWidget(m_table, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // Switching flows only redraws from the stored report; nothing is computed again.
    connect(m_flow, &QComboBox::currentIndexChanged, this, &GroupTab::redraw);
    // A click on any cell chooses its whole row. The total row's index lies past the groups, so
    // choose ignores it.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) { choose(row); });
}

void GroupTab::draw(const stats::Report& report)
{
    // Only the address is kept: redraw and choose read this report later, so it must stay alive
    // until the next draw.
    m_report = &report;
    redraw();
}

void GroupTab::redraw()
{
    if (!m_report) return;
    // An empty selector gives -1; clamping to 0 falls back to the first item, which is expense.
    const Flow flow = kFlowItems[std::max(0, m_flow->currentIndex())];
    const std::vector<stats::GroupRow>& rows = m_report->view(m_field).rows(flow);
    const stats::Figures& total = m_report->total(flow);

    // Deleting the old pie also drops its click connection, so a redraw never leaves two handlers.
    m_chart->removeAllSeries();
    auto* pie = new QPieSeries;
    // Room around the ring for the labels, which would otherwise be cut short.
    pie->setPieSize(0.55);
    pie->setHoleSize(0.3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const stats::GroupRow& row = rows[i];
        QPieSlice* slice = pie->append(groupName(row) + " " + qt(stats::shareText(row.share)),
                                       std::max(0.0, drawable(row.figures.amount)));
        // There are 11 colours in turn, so the twelfth slice starts over with the first colour.
        slice->setColor(kSliceColours[i % std::size(kSliceColours)]);
        slice->setBorderColor(Qt::white);
        // A missing share or one under 3 % hides the label: 2.5 % shows no label, 3.0 % shows one.
        slice->setLabelVisible(row.share && *row.share >= kLabelledShare);
    }
    m_chart->addSeries(pie);
    m_chart->setTitle(rows.empty()
                          ? QString("本时段没有%1").arg(qt(stats::flowName(flow)))
                          : QString("%1合计: %2").arg(qt(stats::flowName(flow)), amountText(total.amount)));
    // Slices were appended in row order, so a slice's index in the series is its row in rows and
    // in the table.
    connect(pie, &QPieSeries::clicked, this, [this, pie](QPieSlice* slice) {
        const qsizetype row = pie->slices().indexOf(slice);
        if (row >= 0) choose(static_cast<int>(row));
    });

    m_table->clearContents();
    // One row per group, plus the total row at index rows.size().
    m_table->setRowCount(static_cast<int>(rows.size()) + 1);
    const auto fill = [this](int r, const QString& name, const stats::Figures& f,
                             const std::optional<double>& share, bool bold) {
        m_table->setItem(r, 0, cell(name, false, bold));
        m_table->setItem(r, 1, cell(amountText(f.amount), true, bold));
        m_table->setItem(r, 2, cell(qt(stats::shareText(share)), true, bold));
        m_table->setItem(r, 3, cell(QString::number(f.count), true, bold));
        m_table->setItem(r, 4, cell(qt(stats::changeArrowText(f.change)), true, bold));
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        fill(static_cast<int>(i), groupName(rows[i]), rows[i].figures, rows[i].share, false);
    // The total row shows 100 % only when the total is non-zero; a zero total passes no share to
    // shareText.
    fill(static_cast<int>(rows.size()), "合计", total,
         total.amount != 0 ? std::optional<double>(100) : std::nullopt, true);
}

void GroupTab::choose(int row)
{
    // A negative row means nothing was clicked on.
    if (!m_report || row < 0) return;
    const Flow flow = kFlowItems[std::max(0, m_flow->currentIndex())];
    // The total row lies past the groups: it selects nothing.
    if (const auto selection = stats::groupSelection(*m_report, m_field, flow, static_cast<std::size_t>(row)))
        emit selectionChosen(*selection);
}

// ---- the trend ------------------------------------------------------------------------------------

TrendTab::TrendTab(const std::vector<std::string>& categories, QWidget* parent) : QWidget(parent)
{
    // "全部" takes index 0, so category() can treat any index above 0 as a named category.
    m_category = new QComboBox(this);
    m_category->setObjectName("组合框_趋势分类");
    m_category->addItem("全部");
    for (const std::string& name : categories)
        m_category->addItem(fromGbk(name));
    m_category->setMinimumWidth(120);
    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_view = makeChartView(this, "图表_趋势", m_chart);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("事项分类:", this));
    top->addWidget(m_category);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    connect(m_category, &QComboBox::currentIndexChanged, this, &TrendTab::categoryChanged);
}

std::optional<std::string> TrendTab::category() const
{
    // Index 0 ("全部") or no selection at all (-1) means every category.
    if (m_category->currentIndex() <= 0) return std::nullopt;
    // Converted back to GBK, the encoding the categories came in.
    return toGbk(m_category->currentText());
}

void TrendTab::draw(const stats::Report& report)
{
    m_report = &report;
    const stats::Trend& trend = report.trend;
    m_chart->removeAllSeries();
    // removeAxis only hands each axis back, so it is deleted here. Without this, every draw would
    // stack another pair of axes.
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }

    auto* months = new QBarCategoryAxis;
    for (const stats::YearMonth& month : trend.months)
        months->append(QString("%1-%2").arg(month.year).arg(month.month));
    auto* values = new QValueAxis;
    values->setTitleText("元");
    m_chart->addAxis(months, Qt::AlignBottom);
    m_chart->addAxis(values, Qt::AlignLeft);

    auto* bars = new QBarSeries;
    auto* income = new QBarSet(qt(stats::flowName(Flow::Income)));
    auto* expense = new QBarSet(qt(stats::flowName(Flow::Expense)));
    income->setColor(kIncomeColour);
    expense->setColor(kExpenseColour);
    // Both bounds start at 0, so the axis always includes 0 and widens just enough to cover every
    // bar.
    double low = 0, high = 0;
    // Reads stats::kTrendMonths entries from trend.income and trend.expense, so each must hold at
    // least that many.
    for (int m = 0; m < stats::kTrendMonths; ++m) {
        const auto i = static_cast<std::size_t>(m);
        const double in = drawable(trend.income[i]), out = drawable(trend.expense[i]);
        income->append(in);
        expense->append(out);
        low = std::min({low, in, out});
        high = std::max({high, in, out});
    }
    bars->append(income);
    bars->append(expense);
    m_chart->addSeries(bars);
    bars->attachAxis(months);
    bars->attachAxis(values);
    // income is captured to tell the two bar sets apart; index is the month's position along the
    // category axis.
    connect(bars, &QBarSeries::clicked, this, [this, income](int index, QBarSet* set) {
        if (!m_report) return;
        if (const auto selection =
                stats::trendSelection(*m_report, index, set == income ? Flow::Income : Flow::Expense))
            emit selectionChosen(*selection);
    });

    // Each average is drawn in its flow's colour, with a name for the legend.
    const std::pair<const char*, std::pair<double, QColor>> averages[] = {
        {"月均收入", {drawable(trend.averageIncome), kIncomeColour}},
        {"月均支出", {drawable(trend.averageExpense), kExpenseColour}}};
    for (const auto& [name, figure] : averages) {
        auto* line = new QLineSeries;
        line->setName(QString::fromUtf8(name));
        QPen pen(figure.second.darker(130));
        pen.setStyle(Qt::DashLine);
        pen.setWidth(2);
        line->setPen(pen);
        // The points use x = 0 … kTrendMonths − 1, the category axis positions, so each line spans
        // all the bars.
        for (int m = 0; m < stats::kTrendMonths; ++m)
            line->append(m, figure.first);
        m_chart->addSeries(line);
        line->attachAxis(months);
        line->attachAxis(values);
    }

    // If every figure is 0, high equals low and the axis would be empty, so it spans low to low +
    // 100 instead: for example, 0 to 100.
    values->setRange(low, high > low ? high : low + 100);
    // Rounds the range to nice tick values; the labels then show whole yuan.
    values->applyNiceNumbers();
    values->setLabelFormat("%.0f");
    const QString title =
        QString("月度收支: %1 至 %2").arg(months->categories().first(), months->categories().last());
    m_chart->setTitle(trend.category ? title + "（" + fromGbk(*trend.category) + "）" : title);
}

} // namespace lumo::ui
