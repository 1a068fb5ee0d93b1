/*
 * Builds the non-modal income and expense analysis window: period, date, person and export
 * controls above a summary line and tabs. There is one GroupTab per report field, plus a TrendTab.
 * Every control change calls recompute, which builds a ReportRequest from the controls, runs the
 * report over the entry file into the member m_report, and redraws each tab and the summary from
 * it. Because m_report is a member, the tabs' pointers to it stay valid until the next recompute
 * replaces it and redraws them. Tab clicks are passed on as the window's selectionChosen, and
 * export writes m_report to an xlsx workbook.
 */
#include "ui/ReportWindow.h"

#include "app/EntryEditor.h"
#include "ledger/AmountText.h"
#include "output/ReportWorkbook.h"
#include "output/SpreadsheetExport.h"
#include "store/OleDate.h"
#include "ui/BusyPointer.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"
#include "ui/ReportTabs.h"

#include <QDateEdit>
#include <QResizeEvent>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>

namespace lumo::ui {

namespace {

using stats::ReportField;
using stats::ReportPeriodKind;

// The period selector's items, in the order of ReportPeriodKind.
const QStringList kPeriodItems = {"本月", "上月", "今年", "去年", "最近12个月", "自定义时段"};

// The gap between the tabs and the window's edges, which resizeEvent keeps.
constexpr int kMargin = 10;
// The tabs start under the controls and the summary line.
constexpr int kTabsTop = 66;

// Converts the box's date to the store's OLE day number, the form a custom ReportPeriod takes.
double dayOf(const QDateEdit* box)
{
    const QDate d = box->date();
    return store::ole::fromCivil(d.year(), d.month(), d.day());
}

} // namespace

ReportWindow::ReportWindow(Program& program, QWidget* owner) : QWidget(owner, Qt::Window), m_program(program)
{
    setObjectName("收支分析");
    setWindowTitle("收支分析");
    // The window is deleted when closed, and being non-modal it leaves its owner usable.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    resize(960, 640);

    makeLabel(this, "标签_时段", "时段:", {10, 10, 36, 24});
    m_period = makeList(this, "组合框_时段", kPeriodItems, {46, 11, 110, 22});
    makeLabel(this, "标签_起", "从:", {168, 10, 22, 24});
    m_from = placed(new QDateEdit(this), "日期框_起", {190, 11, 112, 22});
    makeLabel(this, "标签_止", "至:", {310, 10, 22, 24});
    m_to = placed(new QDateEdit(this), "日期框_止", {332, 11, 112, 22});
    // The custom period starts as this month.
    const store::ole::CivilDateTime today = store::ole::dateOf(m_program.core().today());
    // The custom range runs from the first of this month to the day before the first of next
    // month, which is the month's last day.
    const QDate first(today.year, today.month, 1);
    m_from->setDate(first);
    m_to->setDate(first.addMonths(1).addDays(-1));
    for (QDateEdit* box : {m_from, m_to}) {
        takeEveryStoredDay(box);
        box->setCalendarPopup(true);
        box->setDisplayFormat("yyyy-MM-dd");
        // The date boxes stay disabled until the custom period is chosen; the period handler below
        // enables them.
        box->setEnabled(false);
    }
    makeLabel(this, "标签_当事人", "当事人:", {458, 10, 48, 24});
    m_people = makeList(this, "组合框_当事人", {"全部"}, {506, 11, 100, 22});
    m_export = makeButton(this, "按钮_导出", "导出", {622, 10, 72, 24});
    m_summary = makeLabel(this, "标签_概况", QString(), {10, 38, 940, 22});

    m_tabs = placed(new QTabWidget(this), "分页_分析", {kMargin, kTabsTop, 940, 564});
    const std::pair<const char*, GroupTab::Names> views[] = {
        {"按事项分类", {"组合框_收支_分类", "图表_分类", "表格_分类"}},
        {"按收支对象", {"组合框_收支_对象", "图表_对象", "表格_对象"}},
        {"按姓名", {"组合框_收支_姓名", "图表_姓名", "表格_姓名"}}};
    for (const ReportField field : stats::kReportFields) {
        // views is indexed by the field's value, so its order must follow stats::ReportField.
        const auto& [caption, names] = views[static_cast<int>(field)];
        m_groups[static_cast<int>(field)] = new GroupTab(field, names, m_tabs);
        m_tabs->addTab(m_groups[static_cast<int>(field)], QString::fromUtf8(caption));
        connect(m_groups[static_cast<int>(field)], &GroupTab::selectionChosen, this,
                &ReportWindow::selectionChosen);
    }
    m_trend = new TrendTab(categories(), m_tabs);
    m_tabs->addTab(m_trend, "趋势");
    connect(m_trend, &TrendTab::selectionChosen, this, &ReportWindow::selectionChosen);

    // The lists are filled and the first report drawn before the change handlers are connected, so
    // setting up starts no extra recompute.
    buildPeopleList();
    recompute();

    connect(m_period, &QComboBox::currentIndexChanged, this, [this] {
        const bool custom = m_period->currentIndex() == static_cast<int>(ReportPeriodKind::Range);
        m_from->setEnabled(custom);
        m_to->setEnabled(custom);
        recompute();
    });
    for (QDateEdit* box : {m_from, m_to})
        connect(box, &QDateEdit::dateChanged, this, [this] {
            // A date change counts only while the custom period is chosen; otherwise the dates are
            // not used.
            if (m_from->isEnabled()) recompute();
        });
    connect(m_people, &QComboBox::currentIndexChanged, this, &ReportWindow::recompute);
    connect(m_trend, &TrendTab::categoryChanged, this, &ReportWindow::recompute);
    connect(m_export, &QPushButton::clicked, this, &ReportWindow::exportReport);
}

void ReportWindow::buildPeopleList()
{
    // Signals stay blocked so that filling the list does not trigger one recompute per name.
    const QSignalBlocker quiet(m_people);
    for (const std::string& name : m_program.core().people().namesOnce())
        m_people->addItem(fromGbk(name));
    m_people->setCurrentIndex(0);
}

// The categories of the category file, read once when the window opens.
std::vector<std::string> ReportWindow::categories()
{
    app::EntryEditor editor = m_program.core().entryEditor();
    app::Lookups lookups;
    editor.openLookups(&lookups);
    return lookups.categories;
}

stats::ReportRequest ReportWindow::request() const
{
    stats::ReportRequest request;
    // The items follow ReportPeriodKind, so the index converts directly; -1 falls back to the
    // first kind.
    const auto kind = static_cast<ReportPeriodKind>(std::max(0, m_period->currentIndex()));
    request.period = kind == ReportPeriodKind::Range ? stats::ReportPeriod::range(dayOf(m_from), dayOf(m_to))
                                                     : stats::ReportPeriod{kind, 0, 0};
    request.today = m_program.core().today();
    // "全部" first: every person; another item names one.
    if (m_people->currentIndex() > 0) request.person = toGbk(m_people->currentText());
    request.trendCategory = m_trend->category();
    return request;
}

void ReportWindow::recompute()
{
    {
        // The busy pointer lasts only while the report runs, not while the tabs draw.
        BusyPointer busy;
        m_report = stats::runReport(m_program.core().store(), data::DataFile::Entry, request());
    }
    for (GroupTab* tab : m_groups)
        tab->draw(m_report);
    m_trend->draw(m_report);
    showSummary();
}

// The days of the period and the two totals, or why there is nothing to show.
void ReportWindow::showSummary()
{
    const stats::ReportPeriod& period = m_report.request.period;
    // For a custom range, an empty current span means the start date is after the end date, so no
    // totals are shown.
    if (period.kind == ReportPeriodKind::Range && m_report.span.current.empty()) {
        m_summary->setStyleSheet("color: #c00000;");
        m_summary->setText("起始日期晚于终止日期, 请重选时段。");
        return;
    }
    QString text = QString("%1    收入合计: %2    支出合计: %3")
                       .arg(QString::fromStdString(stats::dayRangeText(m_report.span.current)),
                            fromGbk(ledger::entryAmountText(m_report.total(stats::Flow::Income).amount)),
                            fromGbk(ledger::entryAmountText(m_report.total(stats::Flow::Expense).amount)));
    if (m_report.request.person) text += "    当事人: " + fromGbk(*m_report.request.person);
    // The totals of a report that could not be read to the end are marked as partial.
    if (!m_report.complete) text += "    记录库未能读完, 以上只是读到的部分。";
    // An empty style sheet clears the red left behind by an earlier warning.
    m_summary->setStyleSheet(m_report.complete ? QString() : QString("color: #c00000;"));
    m_summary->setText(text);
}

void ReportWindow::exportReport()
{
    using output::SpreadsheetExport;
    const std::optional<QString> file =
        m_program.dialogs().saveFile(this, QString(), "EXCEL工作簿|*.xlsx", ".xlsx");
    if (!file) return;
    // The chosen name goes through UTF-8 into a u8string, so the file path is built from UTF-8
    // whatever its characters.
    const QByteArray path = file->toUtf8();
    std::string error;
    bool written = false;
    {
        BusyPointer busy;
        written = output::writeReportWorkbook(
            m_report, std::filesystem::path(std::u8string(path.begin(), path.end())), error);
    }
    // Success and failure are both reported through the program's prompter, so once the program
    // has ended they show nothing.
    if (written)
        m_program.prompter().inform(std::string(SpreadsheetExport::kDoneText),
                                    std::string(SpreadsheetExport::kMessageTitle));
    else
        m_program.prompter().error("导出EXCEL文件失败: " + error,
                                   std::string(SpreadsheetExport::kFailedTitle));
}

// The tabs fill the window below the controls but for a narrow margin.
void ReportWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Sizes are clamped at 0 so a window smaller than the margins never gets a negative size; the
    // summary keeps its height.
    m_tabs->resize(std::max(0, width() - 2 * kMargin), std::max(0, height() - kTabsTop - kMargin));
    m_summary->resize(std::max(0, width() - 2 * kMargin), m_summary->height());
}

} // namespace lumo::ui
