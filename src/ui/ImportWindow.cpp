#include "ui/ImportWindow.h"

#include "app/ImportRules.h"
#include "bills/BillFile.h"
#include "ledger/AmountText.h"
#include "store/ErrorCode.h"
#include "ui/BusyPointer.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumo::ui {

namespace {

using bills::BillField;
using bills::Verdict;

// The field choosers, in the order of BillField: their captions and object names.
constexpr std::array<std::pair<const char*, const char*>, bills::kBillFields> kFieldChoices = {{
    {"日期", "组合框_列_日期"},
    {"收/支", "组合框_列_收支"},
    {"金额", "组合框_列_金额"},
    {"交易对方", "组合框_列_对方"},
    {"商品", "组合框_列_商品"},
    {"分类", "组合框_列_分类"},
    {"状态", "组合框_列_状态"},
    {"单号", "组合框_列_单号"},
}};

const QStringList kTableTitles = {"",     "行",       "结果",     "日期",       "类别",
                                  "金额", "事项分类", "收支对象", "备注 / 原因"};

QString verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::New: return "新增";
    case Verdict::Duplicate: return "重复";
    case Verdict::Skipped: return "跳过";
    }
    return {};
}

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

ImportWindow::ImportWindow(Program& program, const QString& fileName, bills::BillTable table,
                           bills::KnownEntries known, const std::vector<std::string>& people, QWidget* owner)
    : QDialog(owner), m_program(program),
      m_import(std::make_unique<app::BillImport>(program.core().billImport()))
{
    setObjectName("导入账单");
    setWindowTitle("导入账单");
    resize(960, 640);
    m_preview = std::make_unique<app::ImportPreview>(*m_import, std::move(table), std::move(known),
                                                     app::loadImportRules(program.core().runDir()));

    auto* top = new QHBoxLayout;
    top->addWidget(placed(new QLabel("文件: " + fileName, this), "标签_文件", {}), 1);
    m_layoutNote = placed(new QLabel(this), "标签_格式", {});
    top->addWidget(m_layoutNote);
    top->addSpacing(16);
    top->addWidget(new QLabel("当事人:", this));
    m_person = placed(new QComboBox(this), "组合框_当事人", {});
    for (const std::string& name : people)
        m_person->addItem(fromGbk(name));
    top->addWidget(m_person);

    auto* columns = placed(new QGroupBox("各列", this), "分组_各列", {});
    buildColumnChoices(columns);

    auto* rules = placed(new QGroupBox("分类规则: 收支对象或商品包含 → 事项分类", this), "分组_规则", {});
    auto* ruleRow = new QHBoxLayout;
    ruleRow->addWidget(new QLabel("包含:", rules));
    m_ruleText = placed(new QLineEdit(rules), "文本框_规则_包含", {});
    ruleRow->addWidget(m_ruleText);
    ruleRow->addWidget(new QLabel("事项分类:", rules));
    m_ruleCategory = placed(new QLineEdit(rules), "文本框_规则_分类", {});
    ruleRow->addWidget(m_ruleCategory);
    auto* add = makeButton(rules, "按钮_添加规则", "添加规则", {});
    auto* remove = makeButton(rules, "按钮_删除规则", "删除规则", {});
    ruleRow->addWidget(add);
    ruleRow->addWidget(remove);
    m_rules = placed(new QListWidget(rules), "列表_规则", {});
    m_rules->setMaximumHeight(64);
    auto* rulesLayout = new QVBoxLayout(rules);
    rulesLayout->addLayout(ruleRow);
    rulesLayout->addWidget(m_rules);

    m_table = placed(new QTableWidget(this), "表格_导入", {});
    m_table->setColumnCount(static_cast<int>(kTableTitles.size()));
    m_table->setHorizontalHeaderLabels(kTableTitles);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* bottom = new QHBoxLayout;
    m_counts = placed(new QLabel(this), "标签_合计", {});
    bottom->addWidget(m_counts, 1);
    m_importButton = makeButton(this, "按钮_导入", "导入", {});
    auto* cancel = makeButton(this, "按钮_取消", "取消", {});
    bottom->addWidget(m_importButton);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(columns);
    layout->addWidget(rules);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);

    showColumns();
    showRules();
    showRows();

    connect(add, &QPushButton::clicked, this, &ImportWindow::addRule);
    connect(remove, &QPushButton::clicked, this, &ImportWindow::removeRule);
    connect(m_importButton, &QPushButton::clicked, this, &ImportWindow::runImport);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling || item->column() != 0) return;
        m_preview->setTaken(static_cast<std::size_t>(item->row()), item->checkState() == Qt::Checked);
        showCounts();
    });
}

ImportWindow::~ImportWindow() = default;

ImportWindow* ImportWindow::prepare(Program& program, QWidget* owner)
{
    const std::optional<QString> file = program.dialogs().openFile(
        owner, "导入账单", "账单文件|*.CSV;*.XLSX|CSV文件|*.CSV|EXCEL工作簿|*.XLSX");
    if (!file) return nullptr;
    const std::vector<std::string> people = program.core().people().namesOnce();
    if (people.empty()) {
        program.prompter().inform("请先设置当事人姓名! ", "提示");
        return nullptr;
    }
    std::string error;
    std::optional<bills::BillTable> table;
    std::optional<bills::KnownEntries> known;
    {
        BusyPointer busy;
        table = bills::readBillFile(file->toStdString(), &error);
        if (table) known = program.core().billImport().knownEntries();
    }
    if (!table) {
        program.prompter().error(error, "错误");
        return nullptr;
    }
    if (!known) {
        program.prompter().error(
            "读取记录失败: " + std::string(store::errorMessage(program.core().store().lastError())), "错误");
        return nullptr;
    }
    return new ImportWindow(program, QFileInfo(*file).fileName(), std::move(*table), std::move(*known),
                            people, owner);
}

void ImportWindow::buildColumnChoices(QWidget* box)
{
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel("表头行:", box), 0, 0);
    m_headerRow = placed(new QSpinBox(box), "数字框_表头行", {});
    m_headerRow->setRange(1, static_cast<int>(std::max<std::size_t>(
                                 1, std::min(m_preview->table().size(), bills::kMostPreambleRows))));
    grid->addWidget(m_headerRow, 0, 1);
    for (std::size_t f = 0; f < bills::kBillFields; ++f) {
        const int at = static_cast<int>(f) + 1;
        grid->addWidget(new QLabel(QString::fromUtf8(kFieldChoices[f].first) + ":", box), at / 5,
                        (at % 5) * 2);
        m_columns[f] = placed(new QComboBox(box), kFieldChoices[f].second, {});
        grid->addWidget(m_columns[f], at / 5, (at % 5) * 2 + 1);
        connect(m_columns[f], &QComboBox::activated, this, [this, f](int index) {
            BusyPointer busy;
            m_preview->setColumn(static_cast<BillField>(f),
                                 index <= 0 ? std::nullopt : std::optional<std::size_t>(index - 1));
            showColumns();
            showRows();
        });
    }
    connect(m_headerRow, &QSpinBox::valueChanged, this, [this](int row) {
        if (m_filling) return;
        BusyPointer busy;
        m_preview->setHeaderRow(static_cast<std::size_t>(row - 1));
        showColumns();
        showRows();
    });
}

void ImportWindow::showColumns()
{
    m_filling = true;
    const std::string_view preset = m_preview->presetName();
    m_layoutNote->setText(!preset.empty()       ? "账单格式: " + fromUtf8(std::string(preset))
                          : m_preview->mapped() ? QString("账单格式: 按列名识别")
                                                : QString("账单格式: 未识别, 请选择日期和金额所在的列"));
    m_headerRow->setValue(static_cast<int>(m_preview->layout().headerRow) + 1);
    QStringList names = {"（无）"};
    for (std::size_t c = 0; c < m_preview->headerCells().size(); ++c) {
        const std::string& header = m_preview->headerCells()[c];
        names << QString("第%1列 %2").arg(c + 1).arg(fromUtf8(header));
    }
    for (std::size_t f = 0; f < bills::kBillFields; ++f) {
        m_columns[f]->clear();
        m_columns[f]->addItems(names);
        const std::optional<std::size_t> column = m_preview->layout().columns[f];
        m_columns[f]->setCurrentIndex(column ? static_cast<int>(*column) + 1 : 0);
    }
    m_filling = false;
}

void ImportWindow::showRows()
{
    m_filling = true;
    const std::vector<bills::PlannedRow>& plan = m_preview->plan();
    m_table->setUpdatesEnabled(false);
    m_table->clearContents();
    m_table->setRowCount(static_cast<int>(plan.size()));
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const bills::PlannedRow& row = plan[i];
        const bills::BillEntry& e = row.entry;
        const int r = static_cast<int>(i);
        auto* tick = new QTableWidgetItem;
        if (row.verdict == Verdict::Skipped) {
            tick->setFlags(Qt::ItemIsEnabled);
        } else {
            tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            tick->setCheckState(m_preview->taken()[i] ? Qt::Checked : Qt::Unchecked);
        }
        m_table->setItem(r, 0, tick);
        m_table->setItem(r, 1, cell(QString::number(e.line)));
        m_table->setItem(r, 2, cell(verdictText(row.verdict)));
        const bool dated = e.skipped.empty() || e.date != 0;
        m_table->setItem(r, 3, cell(dated ? fromGbk(ledger::entryDateText(e.date)) : QString()));
        m_table->setItem(r, 4, cell(e.income ? "收入" : "支出"));
        m_table->setItem(r, 5, cell(fromGbk(ledger::entryAmountText(e.amount))));
        m_table->item(r, 5)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(r, 6, cell(fromUtf8(row.category)));
        m_table->setItem(r, 7, cell(fromUtf8(e.counterparty)));
        m_table->setItem(r, 8, cell(fromUtf8(row.verdict == Verdict::Skipped ? e.skipped : row.note)));
        if (row.verdict != Verdict::New)
            for (int c = 1; c < m_table->columnCount(); ++c)
                m_table->item(r, c)->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
    m_table->resizeColumnsToContents();
    m_table->setUpdatesEnabled(true);
    m_filling = false;
    showCounts();
}

void ImportWindow::showRules()
{
    m_rules->clear();
    for (const bills::CategoryRule& rule : m_preview->rules())
        m_rules->addItem("包含 “" + fromUtf8(rule.contains) + "” → " + fromUtf8(rule.category));
}

void ImportWindow::showCounts()
{
    m_counts->setText(fromUtf8(app::BillImport::summary(m_preview->counts(), false)));
    m_importButton->setEnabled(m_preview->counts().added > 0);
}

void ImportWindow::addRule()
{
    const std::string text = m_ruleText->text().trimmed().toStdString();
    const std::string category = m_ruleCategory->text().trimmed().toStdString();
    if (text.empty() || category.empty()) {
        m_program.prompter().inform("请输入规则的包含文字和事项分类! ", "提示");
        return;
    }
    {
        BusyPointer busy;
        m_preview->addRule({text, category});
    }
    m_ruleText->clear();
    m_ruleCategory->clear();
    saveRules();
    showRules();
    showRows();
}

void ImportWindow::removeRule()
{
    const int row = m_rules->currentRow();
    if (row < 0) return;
    {
        BusyPointer busy;
        m_preview->removeRule(static_cast<std::size_t>(row));
    }
    saveRules();
    showRules();
    showRows();
}

void ImportWindow::saveRules()
{
    std::string error;
    if (!app::saveImportRules(m_program.core().runDir(), m_preview->rules(), &error))
        m_program.prompter().error(error, "错误");
}

void ImportWindow::runImport()
{
    if (m_person->currentIndex() < 0) {
        m_program.prompter().inform("请先设置当事人姓名! ", "提示");
        return;
    }
    app::BillImport::Outcome outcome;
    {
        BusyPointer busy;
        outcome = m_import->run(m_preview->plan(), m_preview->taken(), toGbk(m_person->currentText()));
    }
    if (!outcome.written) {
        m_program.prompter().error(outcome.error, "错误");
        return;
    }
    std::string text = app::BillImport::summary(outcome, true);
    for (const std::string& line : outcome.notKept)
        text += "\n" + line;
    m_program.prompter().inform(text, "提示");
    emit imported(outcome);
    accept();
}

} // namespace lumo::ui
