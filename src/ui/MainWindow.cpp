/*
 * Builds the main window: a toolbar, the entry list, the detail, query and statistics panels, a
 * status bar and two menus. Toolbar buttons, menu items and shortcut keys all reach run(), which
 * hands each command to one method. The list state m_state holds the rows, selection, heading and
 * totals, and m_entries shows its list to the view. Reload, query and report selection each clear
 * the state, fill it from the store, then redraw the statistics panel and status bar. The
 * constructor only builds widgets; prepare() must follow it to open the files, fill the lookups,
 * install the shortcut watcher and load the first list.
 */
#include "ui/MainWindow.h"

#include "app/MainFiles.h"
#include "app/TickedDeletion.h"
#include "data/DataFiles.h"
#include "ledger/StatusTotals.h"
#include "output/DetailTable.h"
#include "output/ListExport.h"
#include "output/SpreadsheetExport.h"
#include "stats/PeriodView.h"
#include "stats/Query.h"
#include "stats/ReportSelection.h"
#include "store/PlatformFile.h"
#include "ui/BackupWindow.h"
#include "ui/BusyPointer.h"
#include "ui/ChangePasswordWindow.h"
#include "ui/Controls.h"
#include "ui/CreateAdministratorWindow.h"
#include "ui/EntryListModel.h"
#include "ui/EntryWindow.h"
#include "ui/GbkString.h"
#include "ui/ImportWindow.h"
#include "ui/MainPanels.h"
#include "ui/PrintPreviewWindow.h"
#include "ui/Program.h"
#include "ui/ReportWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/ShortcutWatcher.h"
#include "ui/StatisticsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolBar>

#include <algorithm>

namespace lumo::ui {

namespace {

// The panels along the bottom: the query and statistics panels' left edges counted from the
// window's right edge, their height, and the status bar's height under them.
constexpr int kQueryFromRight = 628;
// At the designed width of 1048 the query panel starts at 420 and the statistics panel at 791,
// leaving the query panel 371 pixels.
constexpr int kStatisticsFromRight = 257;
constexpr int kPanelHeight = 116;
constexpr int kStatusHeight = 20;
// The smallest detail panel that shows all of itself: its value column (category, counterparty
// and note) keeps 55 pixels.
constexpr int kDetailMinimumWidth = 300;
// The smallest list: its header and about four rows.
constexpr int kListMinimumHeight = 100;

// The data folder of the run as the person reads it: absolute, with the system's separators.
std::string dataFolderShown(const std::string& runDir)
{
    // The folder is shown in the status bar credit's tooltip and in the about message.
    return store::fullPath(data::dataFolder(runDir));
}

} // namespace

// m_entries is built from m_state.list() in the initialiser list. This relies on m_state being
// declared before m_entries in the class, so the list already exists when the model takes it.
MainWindow::MainWindow(Program& program)
    : m_program(program), m_entries(new EntryListModel(m_state.list(), this))
{
    setObjectName("Lumo_个人理财系统");
    setWindowTitle("Lumo_个人理财系统");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1048, 553);
    buildToolbar();
    buildList();
    m_detail = new DetailPanel(this);
    m_query = new QueryPanel(this);
    m_stats = new StatisticsPanel(this);
    // A new period choice refills the list at once through reload().
    connect(m_detail, &DetailPanel::periodChanged, this, &MainWindow::reload);
    connect(m_query, &QueryPanel::queryAsked, this, &MainWindow::runQuery);
    buildStatusBar();
    buildMenus();
    m_detail->clear();
    // Narrower or lower, the toolbar's buttons, the status panels or the panels' contents would
    // be cut off or run into each other: the window stops at the smallest size that shows them.
    const int toolbarRight = m_toolbar->x() + m_toolbar->sizeHint().width();
    // The query panel's left edge is the width minus 628, and layOut gives the detail panel the
    // width up to 3 pixels before it. With the detail panel's left edge at x, the window must be
    // at least x + 931 wide for the detail panel to keep its 300 pixels.
    const int panelsRight = m_detail->x() + kDetailMinimumWidth + 3 + kQueryFromRight;
    // The extra pixel matches the one-pixel margin layOut leaves on the status bar's right.
    const int statusRight = m_status->x() + m_status->minimumSizeHint().width() + 1;
    // The height sums the list's smallest height, the one-pixel gap, the panels and the status
    // bar, as layOut stacks them. With the list's top at 54 this is 54 + 100 + 1 + 116 + 20 = 291.
    setMinimumSize(std::max({toolbarRight, panelsRight, statusRight}),
                   m_list->y() + kListMinimumHeight + 1 + kPanelHeight + kStatusHeight);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar()
{
    m_toolbar = placed(new QToolBar(this), "工具条1", {3, 2, 950, 28});
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize({14, 14});
    // Thirteen buttons side by side: small icons, no padding and no handle keep them all in a
    // window narrower than it is designed, and on a screen 1024 pixels wide.
    m_toolbar->setMovable(false);
    m_toolbar->setStyleSheet("QToolBar { spacing: 0; } QToolButton { padding: 0; }");
    for (const ToolbarButton& b : toolbarButtons()) {
        QAction* a = m_toolbar->addAction(style()->standardIcon(b.image), QString::fromUtf8(b.caption));
        a->setObjectName(QString::fromUtf8(b.caption));
        a->setToolTip(QString::fromUtf8(b.tip));
        connect(a, &QAction::triggered, this, [this, c = b.command] { run(c); });
    }
    // The toolbar is widened to its size hint when 950 pixels cannot hold the buttons, and never
    // narrowed. The constructor reads this width for the window's minimum.
    m_toolbar->resize(std::max(m_toolbar->width(), m_toolbar->sizeHint().width()), m_toolbar->height());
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
    for (int c = 0; c < ledger::kColumnCount; ++c)
        m_list->setColumnWidth(c, output::kEntryColumnPixels[static_cast<std::size_t>(c)]);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setSectionsClickable(true);
    // A header click only tells the core list; sorting happens there, not in the view.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_state.list().headerClicked(column); });
    // The list allows one row at a time, so only the first selected row counts. No selection
    // becomes std::nullopt in the core list.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        m_state.list().select(rows.isEmpty() ? std::nullopt : std::optional<std::size_t>(rows.first().row()));
        showSelected();
    });
    // This runs the other way: a selection the core list moves by itself is carried back into the
    // view.
    connect(m_entries, &EntryListModel::selectionMoved, this, &MainWindow::followSelection);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { showContextMenu(m_list->viewport()->mapToGlobal(p)); });
}

void MainWindow::buildStatusBar()
{
    m_status = placed(new QStatusBar(this), "状态条1", {1, 492, 749, 20});
    m_status->setSizeGripEnabled(false);
    // Five panels take 120 + 100 + 220 × 3 = 880 pixels. Their object names 状态条1_1 to 状态条1_5 are
    // how drawStatus finds them again.
    const std::pair<const char*, int> panels[] = {
        {"登录用户:", 120}, {"总计条数:", 100}, {"收入总额:", 220}, {"支出总额:", 220}, {"剩余总额:", 220}};
    int i = 1;
    for (const auto& [caption, width] : panels) {
        auto* panel = new QLabel(QString::fromUtf8(caption), m_status);
        panel->setObjectName(QString("状态条1_%1").arg(i++));
        panel->setFixedWidth(width);
        m_status->addWidget(panel);
    }
    // The credit is named 状态条1_6, beyond the five names drawStatus looks up, so its text is never
    // replaced.
    auto* credit = new QLabel("Lumo 个人理财系统", m_status);
    credit->setObjectName("状态条1_6");
    credit->setToolTip(QString::fromStdString("数据文件夹: " + dataFolderShown(m_program.core().runDir())));
    // The credit takes what is left and gives way first: the five panels keep their widths.
    credit->setSizePolicy(QSizePolicy::Ignored, credit->sizePolicy().verticalPolicy());
    m_status->addWidget(credit, 1);
}

void MainWindow::buildMenus()
{
    // An item without a caption becomes a separator. Only the context menu's modify, delete, undo
    // and redo actions are recorded, so showContextMenu and nameUndoItems can enable and rename
    // them; the same commands in the tray menu are not recorded.
    const auto fill = [this](QMenu* menu, std::span<const MenuItem> items) {
        for (const MenuItem& item : items) {
            if (!item.caption) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(item.caption));
            a->setObjectName(QString::fromUtf8(item.caption));
            connect(a, &QAction::triggered, this, [this, c = item.command] { run(c); });
            if (menu == m_menu && item.command == Command::Modify) m_modifyAction = a;
            if (menu == m_menu && item.command == Command::DeleteTicked) m_deleteAction = a;
            if (menu == m_menu && item.command == Command::Undo) m_undoAction = a;
            if (menu == m_menu && item.command == Command::Redo) m_redoAction = a;
        }
    };
    // m_menu is assigned before fill runs on it, because fill compares against it to record the
    // actions.
    m_menu = new QMenu("菜单", this);
    m_menu->setObjectName("菜单");
    fill(m_menu, contextMenuItems());
    // This uses the undo and redo actions the fill just recorded, so it must come after it.
    nameUndoItems();
    m_trayMenu = new QMenu("托盘", this);
    m_trayMenu->setObjectName("托盘");
    fill(m_trayMenu, trayMenuItems());
}

void MainWindow::prepare()
{
    // When the window has no icon, a standard computer icon is used, so the tray icon is never
    // empty.
    m_tray = new QSystemTrayIcon(
        windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : windowIcon(), this);
    m_tray->setToolTip("Lumo个人理财");
    m_tray->setContextMenu(m_trayMenu);
    if (QSystemTrayIcon::isSystemTrayAvailable()) m_tray->show();

    app::Lookups lookups;
    // If the record files cannot be prepared, the program ends. The lookups, the shortcut watcher
    // and the first list are then never set up.
    if (!m_program.core().files().prepare(&lookups)) {
        m_program.endProgram(0);
        return;
    }
    m_query->fill(lookups);

    resize(width(), 600);
    // The watcher filters events for the whole application, so shortcut keys reach run() whichever
    // widget has focus. closeEvent removes it.
    m_watcher = new ShortcutWatcher(this, [this](Command c) { run(c); });
    qApp->installEventFilter(m_watcher);
    m_detail->clear();
    reload();
}

// ---- commands -----------------------------------------------------------------------------------

void MainWindow::run(Command command)
{
    switch (command) {
    case Command::Export: exportList(); break;
    case Command::Import: openImport(); break;
    case Command::Print: printList(); break;
    case Command::Settings: openSettings(); break;
    case Command::ChangePassword: openChangePassword(); break;
    case Command::AddCheckingPeople: openAdd(true); break;
    case Command::Add: openAdd(false); break;
    case Command::Modify: openModify(); break;
    case Command::DeleteTicked: deleteTicked(); break;
    case Command::Reload: reload(); break;
    case Command::Chart: openStatistics(false); break;
    case Command::OwnedChart: openStatistics(true); break;
    case Command::Report: openReport(false); break;
    case Command::OwnedReport: openReport(true); break;
    case Command::Backup: openBackup(); break;
    case Command::Quit: quit(); break;
    case Command::CreateAdministrator: openCreateAdministrator(); break;
    case Command::ToggleTicks: toggleTicks(); break;
    case Command::ClearList: clearList(); break;
    case Command::ShowFromTray: showFromTray(); break;
    case Command::HideToTray: hideToTray(); break;
    case Command::Undo: undo(); break;
    case Command::Redo: redo(); break;
    case Command::About: showAbout(); break;
    }
}

void MainWindow::exportList()
{
    using output::SpreadsheetExport;
    // The string_view is converted with its explicit length, as it need not end in a null
    // character.
    const auto qtText = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    // The legacy .xls first, then .xlsx and CSV; the file's extension says which is written.
    const std::optional<QString> file = m_program.dialogs().saveFile(
        this, QString(), qtText(output::kExportFilter), qtText(SpreadsheetExport::kDefaultSuffix));
    if (!file) return;
    // The path goes through a std::u8string so that std::filesystem::path reads the bytes as UTF-8
    // and non-ASCII names survive.
    const QByteArray path = file->toUtf8();
    SpreadsheetExport::Result result;
    {
        BusyPointer busy;
        result = output::exportList(m_state, std::filesystem::path(std::u8string(path.begin(), path.end())));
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
        // The printed columns take the widths the view shows now, including column 6 as layOut
        // last stretched it.
        for (int c = 0; c < m_entries->columnCount(); ++c)
            pixels.push_back(m_list->columnWidth(c));
        m_printGrid.setPrinterPaper(defaultPrinterPaper());
        output::DetailTable(m_state.list(), output::entryColumnTitles(), std::move(pixels))
            .build(m_printGrid, m_program.printSettings());
    }
    // The preview works on m_printGrid, a member that outlives the preview window and keeps its
    // page settings for the next print.
    m_program.runner().runModal(new PrintPreviewWindow(m_program, m_printGrid, this));
}

void MainWindow::deleteTicked()
{
    const app::TickedDeletion::Result result = m_program.core().tickedDeletion().run(m_state);
    // A refill redraws everything; a deletion without a refill only needs the status totals
    // redrawn.
    if (result.refillNeeded)
        reload();
    else if (result.deleted)
        drawStatus();
}

void MainWindow::openSettings()
{
    auto* w = new SettingsWindow(m_program, this);
    // A person added in the settings window becomes selectable in the query panel at once.
    connect(w, &SettingsWindow::personAdded, m_query, &QueryPanel::addPerson);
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
    // With no people besides "全部" in the query panel, the settings window opens instead of the add
    // window.
    if (checkPeople && !m_query->hasPeople()) {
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
    // The view's row number is used directly as the index into the core list, so the view and the
    // core list must keep their rows in the same order.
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
    connect(window, &EntryWindow::lookupAdded, m_query, &QueryPanel::addLookup);
}

void MainWindow::reload()
{
    BusyPointer busy;
    m_detail->clear();
    m_state.clear();
    const int index = m_detail->period();
    // An index of -1 (nothing chosen) or one outside 0 to 2 leaves the list empty.
    if (index < 0 || index > 2) return;
    // The cast relies on stats::Period's values following the selector's order: 0 this month, 1
    // the last three months, 2 all.
    const auto period = static_cast<stats::Period>(index);
    stats::ViewResult view =
        stats::runView(m_program.core().store(), data::DataFile::Entry, period, m_program.core().today());
    m_state.showView(std::move(view.rows), stats::periodCaption(period));
    m_state.setStatus(view.status);
    drawPanel();
    drawStatus();
}

void MainWindow::runQuery()
{
    const stats::QueryConditions conditions = m_query->conditions();
    // A refused date range leaves the list as it was; the list is cleared only after the dates
    // pass.
    if (const auto refusal = stats::checkQueryDates(conditions)) {
        m_program.prompter().inform(refusal->text, refusal->title);
        return;
    }
    BusyPointer busy;
    m_state.clear();
    m_detail->clear();
    stats::ViewResult view = stats::runQuery(m_program.core().store(), data::DataFile::Entry, conditions);
    m_state.showView(std::move(view.rows), stats::queryCaption());
    m_state.setStatus(view.status);
    drawPanel();
    drawStatus();
}

void MainWindow::showReportSelection(const stats::ReportSelection& selection)
{
    BusyPointer busy;
    m_state.clear();
    m_detail->clear();
    stats::ViewResult view =
        stats::runReportSelection(m_program.core().store(), data::DataFile::Entry, selection);
    m_state.showView(std::move(view.rows), stats::reportCaption());
    m_state.setStatus(view.status);
    drawPanel();
    drawStatus();
    // A main window put away to the tray or minimised comes back to show the list.
    if (isHidden() || isMinimized()) showNormal();
}

void MainWindow::drawPanel()
{
    m_stats->show(m_state);
}

void MainWindow::drawStatus()
{
    // The texts depend on the logged-in account, which fills the "登录用户" panel. A panel not found
    // by its name is skipped.
    const auto texts = m_state.status().texts(m_program.core().session().account);
    for (int i = 0; i < 5; ++i)
        if (auto* panel = m_status->findChild<QLabel*>(QString("状态条1_%1").arg(i + 1)))
            panel->setText(fromUtf8(texts[static_cast<std::size_t>(i)]));
}

void MainWindow::openStatistics(bool owned)
{
    // An owned window has the main window as parent; otherwise it is a top-level window of its
    // own. Both are shown without blocking.
    auto* w = new StatisticsWindow(m_program, owned ? this : nullptr);
    w->show();
}

void MainWindow::openReport(bool owned)
{
    ReportWindow* w = nullptr;
    {
        BusyPointer busy;
        // Only the report window's construction runs under the busy pointer.
        w = new ReportWindow(m_program, owned ? this : nullptr);
    }
    connect(w, &ReportWindow::selectionChosen, this, &MainWindow::showReportSelection);
    w->show();
}

void MainWindow::openBackup()
{
    auto* w = new BackupWindow(m_program, this);
    // The list is filled again for the chosen period, and the status totals, which cover the whole
    // entry file, follow the restored file too.
    // The entries restored are others than those the history's steps know.
    connect(w, &BackupWindow::dataRestored, this, [this] {
        // The history is cleared before the list is refilled, so undo and redo cannot replay steps
        // on entries that the restore replaced.
        m_program.core().history().clear();
        reload();
    });
    m_program.runner().runModal(w);
}

void MainWindow::openImport()
{
    // A null window means the import cannot start, and nothing is shown.
    ImportWindow* w = ImportWindow::prepare(m_program, this);
    if (!w) return;
    connect(w, &ImportWindow::imported, this, &MainWindow::entriesImported);
    m_program.runner().runModal(w);
}

void MainWindow::openCreateAdministrator()
{
    auto* w = new CreateAdministratorWindow(m_program, this);
    m_program.runner().runModal(w);
}

void MainWindow::entryAdded(const ledger::EntryRow& row)
{
    m_state.entryAdded(row);
    drawPanel();
    drawStatus();
}

void MainWindow::entryModified(const ledger::EntryRow& row)
{
    // The modified row replaces the selected one only while the core list still has a selection.
    // The panels are redrawn either way.
    if (const auto selected = m_state.list().selected()) m_state.entryModified(*selected, row);
    drawPanel();
    drawStatus();
}

void MainWindow::entryGone()
{
    reload();
}

void MainWindow::entriesImported(const app::BillImport::Outcome& outcome)
{
    // Imported names arrive as GBK bytes and are converted with fromGbk, unlike the UTF-8 texts
    // elsewhere in this window.
    for (const std::string& name : outcome.newCategories)
        m_query->addLookup(EntryWindow::Lookup::Category, fromGbk(name));
    for (const std::string& name : outcome.newCounterparties)
        m_query->addLookup(EntryWindow::Lookup::Counterparty, fromGbk(name));
    reload();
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

void MainWindow::undo()
{
    // The list is refilled only when a step was actually taken back.
    if (m_program.core().history().undo()) reload();
}

void MainWindow::redo()
{
    if (m_program.core().history().redo()) reload();
}

// ---- list and panels --------------------------------------------------------------------------

bool MainWindow::hasSelection() const
{
    return m_list->selectionModel()->hasSelection();
}

void MainWindow::showSelected()
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        m_detail->clear();
    else
        m_detail->showRow(m_state.list().row(static_cast<std::size_t>(rows.first().row())));
}

void MainWindow::followSelection()
{
    // After a sort, a refill or a modify the core list keeps the selection on the same entry; the
    // view follows, and the detail panel shows the entry's values as they are now.
    const auto selected = m_state.list().selected();
    {
        // Blocking the selection model keeps the selectionChanged handler from pushing this
        // selection back into the core list. showSelected is then called by hand, after the block
        // ends.
        const QSignalBlocker quiet(m_list->selectionModel());
        if (selected) {
            m_list->selectRow(static_cast<int>(*selected));
            m_list->scrollTo(m_entries->index(static_cast<int>(*selected), 0));
        } else {
            m_list->clearSelection();
        }
    }
    showSelected();
}

void MainWindow::showAbout()
{
    m_program.prompter().inform(std::string("Lumo 个人理财系统 ") + LUMO_VERSION +
                                    "\n数据文件夹: " + dataFolderShown(m_program.core().runDir()),
                                "关于");
}

void MainWindow::showContextMenu(const QPoint& globalPos)
{
    // The menu items are enabled just before the menu shows: modify needs a selected row, and
    // delete needs at least one ticked row.
    m_modifyAction->setEnabled(hasSelection());
    showSelected();
    m_deleteAction->setEnabled(m_state.list().anyChecked());
    nameUndoItems();
    m_menu->popup(globalPos);
}

void MainWindow::nameUndoItems()
{
    const app::UndoHistory& history = m_program.core().history();
    // The text is the caption followed by the step's name, for example "撤销" and a space before the
    // step. With no step, the item is disabled and shows the caption alone.
    const auto name = [](QAction* item, const char* caption, const std::optional<std::string>& step) {
        item->setEnabled(step.has_value());
        item->setText(QString::fromUtf8(caption) + (step ? " " + fromUtf8(*step) : QString()));
    };
    name(m_undoAction, "撤销", history.undoName());
    name(m_redoAction, "重做", history.redoName());
}

void MainWindow::layOut()
{
    const int w = width(), h = height();
    // The status bar sits on the bottom edge with a one-pixel inset on each side. At 1048 by 600
    // its top is at 580, so the panels' top is 464, the query panel is at 420 and the detail panel
    // is 417 wide.
    m_status->setGeometry(1, h - kStatusHeight, w - 2, kStatusHeight);
    const int top = m_status->y() - kPanelHeight;
    m_query->move(w - kQueryFromRight, top);
    m_stats->move(w - kStatisticsFromRight, top);
    m_detail->move(m_detail->x(), top);
    m_detail->setWidth(m_query->x() - 3);
    // The list reaches down to one pixel above the panels.
    m_list->resize(w - 20, top - 1 - m_list->y());
    // Column 6 takes the width beyond 650 pixels, 398 at a width of 1048. At 900 or narrower it
    // keeps its last width.
    if (w > 900) m_list->setColumnWidth(6, w - 650);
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
    // m_checkingPeople stops a second prompt when the settings window changes activation while it
    // is open. m_closing stops prompts during shutdown, and an existing party file needs no
    // prompt.
    if (m_checkingPeople || m_closing || m_program.core().files().partyFileExists()) return;
    m_checkingPeople = true;
    m_program.prompter().inform("请先设置当事人姓名! ", "提示");
    openSettings();
    m_checkingPeople = false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Only the first close shuts the program down; a later close event goes straight to the base
    // class.
    if (m_closing) return QWidget::closeEvent(event);
    m_closing = true;
    // Close-down: every record file, the shortcut keys, then the end of the program.
    m_program.core().files().closeAll();
    if (m_watcher) qApp->removeEventFilter(m_watcher);
    if (m_tray) m_tray->hide();
    QWidget::closeEvent(event);
    m_program.endProgram(0);
}

} // namespace lumo::ui
