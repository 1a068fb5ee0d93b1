#include "ui/MainWindow.h"

#include "app/MainFiles.h"
#include "app/TickedDeletion.h"
#include "ledger/AmountText.h"
#include "ledger/StatusTotals.h"
#include "output/DetailTable.h"
#include "output/SpreadsheetExport.h"
#include "stats/PeriodView.h"
#include "stats/Query.h"
#include "store/OleDate.h"
#include "ui/BackupWindow.h"
#include "ui/Banner.h"
#include "ui/BusyPointer.h"
#include "ui/ChangePasswordWindow.h"
#include "ui/Controls.h"
#include "ui/CreateAdministratorWindow.h"
#include "ui/EntryListModel.h"
#include "ui/EntryWindow.h"
#include "ui/GbkString.h"
#include "ui/PrintPreviewWindow.h"
#include "ui/Program.h"
#include "ui/SettingsWindow.h"
#include "ui/ShortcutWatcher.h"
#include "ui/StatisticsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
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

MainWindow::MainWindow(Program& program)
    : m_program(program), m_entries(new EntryListModel(m_state.list(), this))
{
    setObjectName("Lumo_个人理财系统");
    setWindowTitle("Lumo_个人理财系统");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1048, 553);
    buildToolbar();
    buildList();
    buildDetailPanel();
    buildQueryPanel();
    buildStatisticsPanel();
    buildStatusBar();
    buildMenus();
    resetDetailPanel();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar()
{
    m_toolbar = placed(new QToolBar(this), "工具条1", {3, 2, 950, 28});
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize({16, 16});
    struct Button
    {
        const char* caption;
        const char* tip;
        QStyle::StandardPixmap image;
        void (MainWindow::*action)();
    };
    const Button buttons[] = {
        {"F1_导出", "导出到EXCEL文件", QStyle::SP_DialogSaveButton, &MainWindow::exportList},
        {"F2_打印", "打印设置", QStyle::SP_FileDialogDetailedView, &MainWindow::printList},
        {"F3_设置", "设置用户及当事人", QStyle::SP_FileDialogInfoView, &MainWindow::openSettings},
        {"F4_密码", "修改登录密码", QStyle::SP_DialogApplyButton, &MainWindow::openChangePassword},
        {"F5_添加", "添加一条新记录", QStyle::SP_FileIcon, nullptr},
        {"F6_修改", "修改被选中记录", QStyle::SP_FileDialogContentsView, &MainWindow::openModify},
        {"F7_删除", "删除钩选记录", QStyle::SP_TrashIcon, &MainWindow::deleteTicked},
        {"F8_刷新", "重新读取记录", QStyle::SP_BrowserReload, &MainWindow::reload},
        {"F9_图表", "图表分析", QStyle::SP_ComputerIcon, nullptr},
        {"F10_备份", "备份还原", QStyle::SP_DriveHDIcon, &MainWindow::openBackup},
        {"F11_退出", "退出程序", QStyle::SP_DialogCloseButton, &MainWindow::quit},
    };
    for (const Button& b : buttons) {
        QAction* a = m_toolbar->addAction(style()->standardIcon(b.image), QString::fromUtf8(b.caption));
        a->setObjectName(QString::fromUtf8(b.caption));
        a->setToolTip(QString::fromUtf8(b.tip));
        if (b.action) connect(a, &QAction::triggered, this, b.action);
    }
    // The toolbar's add checks for people first; its chart is independent of the main window.
    connect(m_toolbar->findChild<QAction*>("F5_添加"), &QAction::triggered, this, [this] { openAdd(true); });
    connect(m_toolbar->findChild<QAction*>("F9_图表"), &QAction::triggered, this,
            [this] { openStatistics(false); });
}

void MainWindow::buildList()
{
    m_list = placed(new QTableView(this), "超级列表框1", {2, 54, 1038, 310});
    m_list->setModel(m_entries);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(20);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    const int widths[ledger::kColumnCount] = {100, 65, 40, 130, 120, 100, 400};
    for (int c = 0; c < ledger::kColumnCount; ++c)
        m_list->setColumnWidth(c, widths[c]);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setSectionsClickable(true);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_state.list().headerClicked(column); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        m_state.list().select(rows.isEmpty() ? std::nullopt : std::optional<std::size_t>(rows.first().row()));
        showSelected();
    });
    connect(m_entries, &EntryListModel::selectionMoved, this, &MainWindow::followSelection);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { showContextMenu(m_list->viewport()->mapToGlobal(p)); });
}

void MainWindow::buildDetailPanel()
{
    m_detail = makeGroup(this, "分组框_读写", "辅显区", {2, 365, 414, 116});
    makeLabel(m_detail, "标签4", "显示:", {12, 19, 32, 24});
    m_period = makeList(m_detail, "组合框_显示", {"仅当月记录", "最近三个月", "全部记录"}, {48, 21, 107, 20});
    makeLabel(m_detail, "标签3", "时间:", {12, 41, 32, 24});
    m_date = valueLabel(m_detail, "标签_日期", {48, 43, 107, 20});
    makeLabel(m_detail, "标签8", "信息:", {12, 63, 32, 24});
    m_person = valueLabel(m_detail, "标签_姓名", {48, 65, 61, 20});
    m_type = valueLabel(m_detail, "标签_类别", {111, 65, 44, 20});
    makeLabel(m_detail, "标签2", "金额:", {12, 85, 32, 24});
    m_amount = valueLabel(m_detail, "标签_金额", {48, 87, 107, 20});
    makeLabel(m_detail, "标签12", "事项分类:", {171, 19, 57, 24});
    m_category = valueLabel(m_detail, "标签_事项分类", {230, 21, 210, 20});
    makeLabel(m_detail, "标签13", "收支对象:", {171, 41, 57, 24});
    m_counterparty = valueLabel(m_detail, "标签_支出对象", {230, 43, 210, 20});
    makeLabel(m_detail, "标签1", "备注:", {196, 63, 32, 24});
    m_note = placed(new QTextEdit(m_detail), "超级编辑框_备注", {230, 65, 210, 42});
    m_note->setAcceptRichText(false);
    connect(m_period, &QComboBox::currentIndexChanged, this, &MainWindow::reload);
}

void MainWindow::buildQueryPanel()
{
    m_query = makeGroup(this, "分组框_查询", "查询区", {419, 365, 370, 116});
    makeLabel(m_query, "标签5", "起始时间:", {17, 20, 53, 24});
    m_from = placed(new QDateEdit(QDate::currentDate(), m_query), "日期框_查询起始", {71, 22, 111, 21});
    makeLabel(m_query, "标签6", "终止时间:", {194, 20, 53, 24});
    m_to = placed(new QDateEdit(QDate::currentDate(), m_query), "日期框_查询终止", {248, 22, 113, 21});
    for (QDateEdit* d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("yyyy-MM-dd");
    }
    auto* run = placed(new QToolButton(m_query), "超级按钮_查询", {19, 54, 53, 53});
    run->setText("开始查询");
    run->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    run->setIconSize({24, 24});
    run->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    run->setCursor(Qt::PointingHandCursor);
    connect(run, &QToolButton::clicked, this, &MainWindow::runQuery);
    makeLabel(m_query, "标签7", "姓名:", {84, 56, 32, 24});
    m_people = makeList(m_query, "组合框_姓名查1", {"全部"}, {117, 58, 64, 20});
    makeLabel(m_query, "标签14", "类别:", {84, 83, 32, 24});
    m_types = makeList(m_query, "组合框_类别2", {"全部", "支出", "收入"}, {117, 85, 64, 20});
    makeLabel(m_query, "标签10", "事项分类:", {192, 56, 56, 24});
    m_categories = makeList(m_query, "组合框_事项分类3", {"全部"}, {248, 58, 113, 20});
    makeLabel(m_query, "标签11", "收支对象:", {192, 83, 56, 24});
    m_counterparties = makeList(m_query, "组合框_支出对象4", {"全部"}, {248, 85, 113, 20});
    for (QComboBox* list : m_query->findChildren<QComboBox*>())
        list->setCurrentIndex(0);
}

void MainWindow::buildStatisticsPanel()
{
    m_stats = makeGroup(this, "分组框_查询结果", "统计区", {794, 365, 238, 116});
    m_statsCaption = makeLabel(m_stats, "标签_统计", "当月统计", {97, 18, 92, 17});
    placed(new Banner({}, m_stats), "图片框1", {6, 35, 52, 72});
    makeLabel(m_stats, "标签9", "收 入:", {62, 35, 55, 24});
    m_income = valueLabel(m_stats, "标签_收入额", {124, 40, 104, 16});
    makeLabel(m_stats, "标签19", "支 出:", {62, 59, 55, 24});
    m_expense = valueLabel(m_stats, "标签_支出额", {124, 63, 104, 16});
    makeLabel(m_stats, "标签20", "剩 余:", {64, 83, 53, 24});
    m_balance = valueLabel(m_stats, "标签_剩余", {124, 87, 104, 16});
    const std::pair<const char*, int> lines[] = {{"分隔条2", 55}, {"分隔条5", 78}, {"分隔条3", 102}};
    for (const auto& [name, top] : lines) {
        auto* line = placed(new QFrame(m_stats), name, {120, top, 110, 1});
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet("color: rgb(123, 157, 189);");
    }
}

void MainWindow::buildStatusBar()
{
    m_status = placed(new QStatusBar(this), "状态条1", {1, 492, 749, 20});
    m_status->setSizeGripEnabled(false);
    const std::pair<const char*, int> panels[] = {
        {"登录用户:", 120}, {"总计条数:", 100}, {"收入总额:", 220}, {"支出总额:", 220}, {"剩余总额:", 220}};
    int i = 1;
    for (const auto& [caption, width] : panels) {
        auto* panel = new QLabel(QString::fromUtf8(caption), m_status);
        panel->setObjectName(QString("状态条1_%1").arg(i++));
        panel->setFixedWidth(width);
        m_status->addWidget(panel);
    }
    auto* credit = new QLabel("Lumo 个人理财系统", m_status);
    credit->setObjectName("状态条1_6");
    m_status->addWidget(credit, 1);
}

void MainWindow::buildMenus()
{
    m_menu = new QMenu("菜单", this);
    m_menu->setObjectName("菜单");
    auto item = [this](QMenu* menu, const char* caption, auto slot) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromUtf8(caption));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    item(m_menu, "添加新记录                F5", [this] { openAdd(false); });
    m_modifyAction = item(m_menu, "修改记录                   F6", &MainWindow::openModify);
    m_menu->addSeparator();
    m_deleteAction = item(m_menu, "删除钩选记录             F7", &MainWindow::deleteTicked);
    item(m_menu, "清空(非删除)", &MainWindow::clearList);
    item(m_menu, "全选/取消                  F2", &MainWindow::toggleTicks);
    item(m_menu, "重新读取                   F8", &MainWindow::reload);
    m_menu->addSeparator();
    item(m_menu, "修改登录密码             F4", &MainWindow::openChangePassword);
    item(m_menu, "系统设置                   F3", &MainWindow::openSettings);

    m_trayMenu = new QMenu("托盘", this);
    m_trayMenu->setObjectName("托盘");
    item(m_trayMenu, "打开主页", &MainWindow::showFromTray);
    item(m_trayMenu, "隐藏主页", &MainWindow::hideToTray);
    item(m_trayMenu, "打开统计", [this] { openStatistics(false); });
    item(m_trayMenu, "备份还原", &MainWindow::openBackup);
    item(m_trayMenu, "退出程序", &MainWindow::quit);
}

void MainWindow::prepare()
{
    m_tray = new QSystemTrayIcon(
        windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : windowIcon(), this);
    m_tray->setToolTip("Lumo个人理财");
    m_tray->setContextMenu(m_trayMenu);
    if (QSystemTrayIcon::isSystemTrayAvailable()) m_tray->show();

    app::Lookups lookups;
    if (!m_program.files().prepare(&lookups)) {
        m_program.endProgram(0);
        return;
    }
    for (const auto& name : lookups.people)
        m_people->addItem(fromGbk(name));
    for (const auto& name : lookups.categories)
        m_categories->addItem(fromGbk(name));
    for (const auto& name : lookups.counterparties)
        m_counterparties->addItem(fromGbk(name));

    resize(width(), 600);
    m_watcher = new ShortcutWatcher(*this);
    qApp->installEventFilter(m_watcher);
    m_date->setText(dateText(QDate::currentDate()));
    reload();
    showStatusTotals();
}

// ---- commands -----------------------------------------------------------------------------------

void MainWindow::exportList()
{
    using output::SpreadsheetExport;
    const auto qtText = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    const std::optional<QString> file = m_program.dialogs().saveFile(
        this, QString(), qtText(SpreadsheetExport::kFilter), qtText(SpreadsheetExport::kDefaultSuffix));
    if (!file) return;
    const SpreadsheetExport exporter(m_state.list(), m_state.panelTexts());
    const QByteArray path = file->toUtf8();
    SpreadsheetExport::Result result;
    {
        BusyPointer busy;
        result = exporter.save(std::filesystem::path(std::u8string(path.begin(), path.end())));
    }
    if (result.written)
        m_program.prompter().inform(result.message, std::string(SpreadsheetExport::kMessageTitle));
    else
        m_program.prompter().error(result.message, std::string(SpreadsheetExport::kFailedTitle));
}

void MainWindow::printList()
{
    {
        BusyPointer busy;
        std::vector<int> pixels;
        for (int c = 0; c < m_entries->columnCount(); ++c)
            pixels.push_back(m_list->columnWidth(c));
        m_printGrid.setPrinterPaper(defaultPrinterPaper());
        output::DetailTable(m_state.list(), output::entryColumnTitles(), std::move(pixels))
            .build(m_printGrid, m_program.printSettings());
    }
    m_program.runner().runModal(new PrintPreviewWindow(m_program, m_printGrid, this));
}

void MainWindow::deleteTicked()
{
    const app::TickedDeletion::Result result =
        app::TickedDeletion(m_program.store(), m_program.prompter()).run(m_state);
    if (result.refillNeeded) {
        reload();
        showStatusTotals();
    } else if (result.deleted) {
        drawStatus();
    }
}

void MainWindow::openSettings()
{
    auto* w = new SettingsWindow(m_program, this);
    connect(w, &SettingsWindow::personAdded, this, &MainWindow::addQueryPerson);
    // A person removed keeps a place in the query panel: entries of that person can still be found.
    m_program.runner().runModal(w);
}

void MainWindow::openChangePassword()
{
    auto* w = new ChangePasswordWindow(m_program, this);
    m_program.runner().runModal(w);
}

void MainWindow::openAdd(bool checkPeople)
{
    if (checkPeople && m_people->count() < 2) {
        m_program.prompter().inform("请先设置当事人姓名! ", "提示");
        openSettings();
        return;
    }
    auto* w = new EntryWindow(m_program, EntryWindow::Mode::Add, this);
    follow(w);
    m_program.runner().runModal(w);
}

void MainWindow::openModify()
{
    if (!hasSelection()) {
        m_program.prompter().inform("没有选择任何记录!", "提示");
        return;
    }
    auto* w = new EntryWindow(
        m_program, EntryWindow::Mode::Modify, this,
        m_state.list().row(static_cast<std::size_t>(m_list->selectionModel()->selectedRows().first().row())));
    follow(w);
    m_program.runner().runModal(w);
}

void MainWindow::follow(EntryWindow* window)
{
    connect(window, &EntryWindow::entryAdded, this, &MainWindow::entryAdded);
    connect(window, &EntryWindow::entryModified, this, &MainWindow::entryModified);
    connect(window, &EntryWindow::entryGone, this, &MainWindow::entryGone);
    connect(window, &EntryWindow::lookupAdded, this, &MainWindow::addQueryLookup);
}

void MainWindow::reload()
{
    BusyPointer busy;
    resetDetailPanel();
    m_state.clear();
    const int index = m_period->currentIndex();
    if (index < 0 || index > 2) return;
    const auto period = static_cast<stats::Period>(index);
    stats::ViewResult view = stats::runView(m_program.store(), period, m_program.today());
    m_state.showView(std::move(view.rows), stats::periodCaption(period));
    drawPanel();
}

void MainWindow::runQuery()
{
    const auto dayOf = [](const QDateEdit* box) {
        const QDate d = box->date();
        return store::ole::fromCivil(d.year(), d.month(), d.day());
    };
    // A selector on its first item, "全部", imposes nothing; nothing selected asks for an empty text.
    const auto selector = [](const QComboBox* list) -> std::optional<std::string> {
        if (list->currentIndex() == 0) return std::nullopt;
        return list->currentIndex() < 0 ? std::string() : toGbk(list->currentText());
    };
    const stats::QueryConditions conditions{dayOf(m_from),          dayOf(m_to),
                                            selector(m_people),     selector(m_types),
                                            selector(m_categories), selector(m_counterparties)};
    if (const auto refusal = stats::checkQueryDates(conditions)) {
        m_program.prompter().inform(refusal->text, refusal->title);
        return;
    }
    BusyPointer busy;
    m_state.clear();
    resetDetailPanel();
    stats::ViewResult view = stats::runQuery(m_program.store(), conditions);
    m_state.showView(std::move(view.rows), stats::queryCaption());
    drawPanel();
}

void MainWindow::drawPanel()
{
    const ledger::ListState::Panel& panel = m_state.panel();
    m_statsCaption->setText(fromUtf8(panel.caption));
    const std::array<std::string, 3> texts = m_state.panelTexts();
    m_income->setText(fromUtf8(texts[0]));
    m_expense->setText(fromUtf8(texts[1]));
    m_balance->setText(fromUtf8(texts[2]));
}

void MainWindow::showStatusTotals()
{
    m_state.setStatus(ledger::StatusTotals::of(m_program.store()));
    drawStatus();
}

void MainWindow::drawStatus()
{
    const auto texts = m_state.status().texts(m_program.session().account);
    for (int i = 0; i < 5; ++i)
        if (auto* panel = m_status->findChild<QLabel*>(QString("状态条1_%1").arg(i + 1)))
            panel->setText(fromUtf8(texts[static_cast<std::size_t>(i)]));
}

void MainWindow::openStatistics(bool owned)
{
    auto* w = new StatisticsWindow(m_program, owned ? this : nullptr);
    w->show();
}

void MainWindow::openBackup()
{
    auto* w = new BackupWindow(m_program, this);
    // The list is filled again for the chosen period, and the status totals, which cover the whole
    // entry file, follow the restored file too.
    connect(w, &BackupWindow::dataRestored, this, [this] {
        reload();
        showStatusTotals();
    });
    m_program.runner().runModal(w);
}

void MainWindow::openCreateAdministrator()
{
    auto* w = new CreateAdministratorWindow(m_program, this);
    m_program.runner().runModal(w);
}

void MainWindow::addQueryPerson(const QString& name)
{
    m_people->addItem(name);
}

void MainWindow::addQueryLookup(EntryWindow::Lookup list, const QString& text)
{
    (list == EntryWindow::Lookup::Category ? m_categories : m_counterparties)->addItem(text);
}

void MainWindow::entryAdded(const ledger::EntryRow& row)
{
    m_state.entryAdded(row);
    drawPanel();
    drawStatus();
}

void MainWindow::entryModified(const ledger::EntryRow& row)
{
    if (const auto selected = m_state.list().selected()) m_state.entryModified(*selected, row);
    drawPanel();
    drawStatus();
}

void MainWindow::entryGone()
{
    reload();
    showStatusTotals();
}

void MainWindow::toggleTicks()
{
    m_state.list().toggleAll();
}

void MainWindow::clearList()
{
    m_state.clear();
}

void MainWindow::showFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::hideToTray()
{
    // Without a tray there would be no way back to a hidden window.
    if (QSystemTrayIcon::isSystemTrayAvailable()) hide();
}

void MainWindow::quit()
{
    close();
}

// ---- list and panels --------------------------------------------------------------------------

bool MainWindow::hasSelection() const
{
    return m_list->selectionModel()->hasSelection();
}

void MainWindow::resetDetailPanel()
{
    m_date->setText(dateText(QDate::currentDate()));
    for (QLabel* l : {m_person, m_type, m_amount, m_counterparty, m_category})
        l->clear();
    m_note->clear();
}

void MainWindow::showSelected()
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        resetDetailPanel();
        return;
    }
    const auto& cells = m_state.list().row(static_cast<std::size_t>(rows.first().row())).cells;
    QLabel* labels[] = {m_date, m_person, m_type, m_amount, m_category, m_counterparty};
    for (std::size_t c = 0; c < 6; ++c)
        labels[c]->setText(fromGbk(cells[c]));
    m_note->setPlainText(fromGbk(cells[6]));
}

void MainWindow::followSelection()
{
    // After a sort or a refill the core list keeps the selection on the same entry; the view follows.
    const auto selected = m_state.list().selected();
    const QSignalBlocker quiet(m_list->selectionModel());
    if (selected) {
        m_list->selectRow(static_cast<int>(*selected));
        m_list->scrollTo(m_entries->index(static_cast<int>(*selected), 0));
    } else {
        m_list->clearSelection();
    }
}

void MainWindow::showContextMenu(const QPoint& globalPos)
{
    m_modifyAction->setEnabled(hasSelection());
    if (hasSelection())
        showSelected();
    else
        resetDetailPanel();
    m_deleteAction->setEnabled(m_state.list().anyChecked());
    m_menu->popup(globalPos);
}

void MainWindow::layOut()
{
    const int w = width(), h = height();
    m_list->resize(w - 20, h - 231);
    if (w > 900) m_list->setColumnWidth(6, w - 650);
    m_status->setGeometry(1, h - 20, w - 2, 20);
    const int top = m_status->y() - 116;
    m_query->move(w - 628, top);
    m_stats->move(w - 257, top);
    m_detail->setGeometry(m_detail->x(), top, m_query->x() - 3, m_detail->height());
    m_note->resize(m_detail->width() - 245, m_note->height());
    m_category->resize(m_note->width(), m_category->height());
    m_counterparty->resize(m_note->width(), m_counterparty->height());
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) checkPeopleExist();
}

void MainWindow::checkPeopleExist()
{
    if (m_checkingPeople || m_closing || m_program.files().partyFileExists()) return;
    m_checkingPeople = true;
    m_program.prompter().inform("请先设置当事人姓名! ", "提示");
    openSettings();
    m_checkingPeople = false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing) return QWidget::closeEvent(event);
    m_closing = true;
    // Close-down: every record file, the shortcut keys, then the end of the program.
    m_program.files().closeAll();
    if (m_watcher) qApp->removeEventFilter(m_watcher);
    if (m_tray) m_tray->hide();
    QWidget::closeEvent(event);
    m_program.endProgram(0);
}

} // namespace lumo::ui
