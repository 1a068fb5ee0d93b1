#include "ui/MainPanels.h"

#include "store/OleDate.h"
#include "ui/Banner.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"

#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>

namespace lumo::ui {

namespace {

QString dateText(const QDate& d)
{
    return QString("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}

QLabel* valueLabel(QWidget* parent, const char* name, QRect geometry)
{
    return makeLabel(parent, name, {}, geometry);
}

} // namespace

// ---- detail panel -------------------------------------------------------------------------------

DetailPanel::DetailPanel(QWidget* parent) : QGroupBox("辅显区", parent)
{
    placed(this, "分组框_读写", {2, 365, 414, 116});
    makeLabel(this, "标签4", "显示:", {12, 19, 32, 24});
    m_period = makeList(this, "组合框_显示", {"仅当月记录", "最近三个月", "全部记录"}, {48, 21, 107, 20});
    makeLabel(this, "标签3", "时间:", {12, 41, 32, 24});
    m_date = valueLabel(this, "标签_日期", {48, 43, 107, 20});
    makeLabel(this, "标签8", "信息:", {12, 63, 32, 24});
    m_person = valueLabel(this, "标签_姓名", {48, 65, 61, 20});
    m_type = valueLabel(this, "标签_类别", {111, 65, 44, 20});
    makeLabel(this, "标签2", "金额:", {12, 85, 32, 24});
    m_amount = valueLabel(this, "标签_金额", {48, 87, 107, 20});
    makeLabel(this, "标签12", "事项分类:", {171, 19, 57, 24});
    m_category = valueLabel(this, "标签_事项分类", {230, 21, 210, 20});
    makeLabel(this, "标签13", "收支对象:", {171, 41, 57, 24});
    m_counterparty = valueLabel(this, "标签_支出对象", {230, 43, 210, 20});
    makeLabel(this, "标签1", "备注:", {196, 63, 32, 24});
    m_note = placed(new QTextEdit(this), "超级编辑框_备注", {230, 65, 210, 42});
    m_note->setAcceptRichText(false);
    connect(m_period, &QComboBox::currentIndexChanged, this, &DetailPanel::periodChanged);
}

int DetailPanel::period() const
{
    return m_period->currentIndex();
}

void DetailPanel::showRow(const ledger::EntryRow& row)
{
    using ledger::Column;
    const std::pair<QLabel*, Column> labels[] = {
        {m_date, Column::Date},     {m_person, Column::Person},     {m_type, Column::Type},
        {m_amount, Column::Amount}, {m_category, Column::Category}, {m_counterparty, Column::Counterparty}};
    for (const auto& [label, column] : labels)
        label->setText(fromGbk(row.cell(column)));
    m_note->setPlainText(fromGbk(row.cell(Column::Note)));
}

void DetailPanel::clear()
{
    m_date->setText(dateText(QDate::currentDate()));
    for (QLabel* l : {m_person, m_type, m_amount, m_counterparty, m_category})
        l->clear();
    m_note->clear();
}

void DetailPanel::setWidth(int width)
{
    resize(width, height());
    m_note->resize(width - 245, m_note->height());
    m_category->resize(m_note->width(), m_category->height());
    m_counterparty->resize(m_note->width(), m_counterparty->height());
}

// ---- query panel --------------------------------------------------------------------------------

QueryPanel::QueryPanel(QWidget* parent) : QGroupBox("查询区", parent)
{
    placed(this, "分组框_查询", {419, 365, 370, 116});
    makeLabel(this, "标签5", "起始时间:", {17, 20, 53, 24});
    m_from = placed(new QDateEdit(QDate::currentDate(), this), "日期框_查询起始", {71, 22, 111, 21});
    makeLabel(this, "标签6", "终止时间:", {194, 20, 53, 24});
    m_to = placed(new QDateEdit(QDate::currentDate(), this), "日期框_查询终止", {248, 22, 113, 21});
    for (QDateEdit* d : {m_from, m_to}) {
        takeEveryStoredDay(d);
        d->setCalendarPopup(true);
        d->setDisplayFormat("yyyy-MM-dd");
    }
    auto* run = placed(new QToolButton(this), "超级按钮_查询", {19, 54, 53, 53});
    run->setText("开始查询");
    run->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    run->setIconSize({24, 24});
    run->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    run->setCursor(Qt::PointingHandCursor);
    connect(run, &QToolButton::clicked, this, &QueryPanel::queryAsked);
    makeLabel(this, "标签7", "姓名:", {84, 56, 32, 24});
    m_people = makeList(this, "组合框_姓名查1", {"全部"}, {117, 58, 64, 20});
    makeLabel(this, "标签14", "类别:", {84, 83, 32, 24});
    m_types = makeList(this, "组合框_类别2", {"全部", "支出", "收入"}, {117, 85, 64, 20});
    makeLabel(this, "标签10", "事项分类:", {192, 56, 56, 24});
    m_categories = makeList(this, "组合框_事项分类3", {"全部"}, {248, 58, 113, 20});
    makeLabel(this, "标签11", "收支对象:", {192, 83, 56, 24});
    m_counterparties = makeList(this, "组合框_支出对象4", {"全部"}, {248, 85, 113, 20});
    for (QComboBox* list : findChildren<QComboBox*>())
        list->setCurrentIndex(0);
}

void QueryPanel::fill(const app::Lookups& lookups)
{
    for (const auto& name : lookups.people)
        m_people->addItem(fromGbk(name));
    for (const auto& name : lookups.categories)
        m_categories->addItem(fromGbk(name));
    for (const auto& name : lookups.counterparties)
        m_counterparties->addItem(fromGbk(name));
}

void QueryPanel::addPerson(const QString& name)
{
    m_people->addItem(name);
}

void QueryPanel::addLookup(EntryWindow::Lookup list, const QString& name)
{
    // A name the selector offers already (its file was made again since the start) is not doubled;
    // the first item, "全部", is no name.
    QComboBox* selector = list == EntryWindow::Lookup::Category ? m_categories : m_counterparties;
    for (int i = 1; i < selector->count(); ++i)
        if (selector->itemText(i) == name) return;
    selector->addItem(name);
}

bool QueryPanel::hasPeople() const
{
    return m_people->count() >= 2;
}

stats::QueryConditions QueryPanel::conditions() const
{
    const auto dayOf = [](const QDateEdit* box) {
        const QDate d = box->date();
        return store::ole::fromCivil(d.year(), d.month(), d.day());
    };
    // The selector's item texts, "全部" first; the query reads the selected one.
    const auto selector = [](const QComboBox* list) {
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i)
            items.push_back(toGbk(list->itemText(i)));
        return stats::selectorCondition(list->currentIndex(), items);
    };
    return {dayOf(m_from),          dayOf(m_to),
            selector(m_people),     selector(m_types),
            selector(m_categories), selector(m_counterparties)};
}

// ---- statistics panel ---------------------------------------------------------------------------

StatisticsPanel::StatisticsPanel(QWidget* parent) : QGroupBox("统计区", parent)
{
    placed(this, "分组框_查询结果", {794, 365, 238, 116});
    m_caption = makeLabel(this, "标签_统计", "当月统计", {97, 18, 92, 17});
    placed(new Banner({}, this), "图片框1", {6, 35, 52, 72});
    makeLabel(this, "标签9", "收 入:", {62, 35, 55, 24});
    m_income = valueLabel(this, "标签_收入额", {124, 40, 104, 16});
    makeLabel(this, "标签19", "支 出:", {62, 59, 55, 24});
    m_expense = valueLabel(this, "标签_支出额", {124, 63, 104, 16});
    makeLabel(this, "标签20", "剩 余:", {64, 83, 53, 24});
    m_balance = valueLabel(this, "标签_剩余", {124, 87, 104, 16});
    const std::pair<const char*, int> lines[] = {{"分隔条2", 55}, {"分隔条5", 78}, {"分隔条3", 102}};
    for (const auto& [name, top] : lines) {
        auto* line = placed(new QFrame(this), name, {120, top, 110, 1});
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet("color: rgb(123, 157, 189);");
    }
}

void StatisticsPanel::show(const ledger::ListState& state)
{
    m_caption->setText(fromUtf8(state.panel().caption));
    const std::array<std::string, 3> texts = state.panelTexts();
    m_income->setText(fromUtf8(texts[0]));
    m_expense->setText(fromUtf8(texts[1]));
    m_balance->setText(fromUtf8(texts[2]));
}

} // namespace lumo::ui
