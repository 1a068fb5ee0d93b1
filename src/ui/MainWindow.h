#pragma once

#include <QPointer>
#include <QWidget>

#include "app/BillImport.h"
#include "ledger/ListState.h"
#include "output/PrintGrid.h"
#include "stats/ReportSelection.h"
#include "ui/Commands.h"
#include "ui/EntryWindow.h"

class QAction;
class QMenu;
class QStatusBar;
class QSystemTrayIcon;
class QTableView;
class QToolBar;

namespace lumo::ui {

class DetailPanel;
class EntryListModel;
class QueryPanel;
class StatisticsPanel;
class Program;
class ShortcutWatcher;

// "Lumo_个人理财系统": the toolbar, the entry list, the detail, query and statistics panels and
// the status bar. Its commands are reached from the toolbar, the context menu, the tray menu and
// the shortcut keys.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(Program& program);
    ~MainWindow() override;

    // The main window's preparation after it is created: tray icon, record files, lookups,
    // shortcut keys, today's date and the first list.
    void prepare();

    // What the list and panels show, the rows of the entry list, and the model the list view shows
    // them through.
    const ledger::ListState& state() const { return m_state; }
    ledger::EntryList& entryRows() { return m_state.list(); }
    EntryListModel& entries() { return *m_entries; }
    QTableView* entryList() const { return m_list; }
    QMenu* contextMenu() const { return m_menu; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QSystemTrayIcon* trayIcon() const { return m_tray; }

    // The commands, through the table of commands or one by one.
    void run(Command command);
    void exportList();
    void printList();
    void openSettings();
    void openChangePassword();
    void openAdd(bool checkPeople);
    void openModify();
    void deleteTicked();
    void reload();
    void runQuery();
    void openStatistics(bool owned);
    void openReport(bool owned);
    // Lists the entries a click in the analysis window chose, as a query result headed "分析结果".
    void showReportSelection(const stats::ReportSelection& selection);
    void openBackup();
    void openImport();
    void openCreateAdministrator();
    void toggleTicks();
    void clearList();
    void showFromTray();
    void hideToTray();
    void quit();
    // Takes back the newest change of the entries made in this run, or does again the one taken
    // back last; the list and the status totals then show the file as it is.
    void undo();
    void redo();
    // Names the program, its version and the data folder in use.
    void showAbout();

    // Prepares and shows the context menu at a point of the list.
    void showContextMenu(const QPoint& globalPos);
    // The list, the column-6 width and the panel positions follow the window's size.
    void layOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbar();
    void buildList();
    void buildStatusBar();
    void buildMenus();
    void showSelected();
    void followSelection();
    void checkPeopleExist();
    // Listens to what an add or modify window reports.
    void follow(EntryWindow* window);
    // After an entry was added or the selected one modified: the list, the statistics panel and the
    // status totals follow from the entry's own values.
    void entryAdded(const ledger::EntryRow& row);
    void entryModified(const ledger::EntryRow& row);
    // The entry of the selected row was deleted by another process: the list is filled again.
    void entryGone();
    void entriesImported(const app::BillImport::Outcome& outcome);
    // Draws the statistics panel and the status bar from the state.
    void drawPanel();
    void drawStatus();
    bool hasSelection() const;
    // The context menu's undo and redo items name the steps they would take.
    void nameUndoItems();

    Program& m_program;
    ledger::ListState m_state;
    // The grid the detail table is printed from; it keeps its page settings between prints.
    output::PrintGrid m_printGrid;
    EntryListModel* m_entries;
    QToolBar* m_toolbar = nullptr;
    QTableView* m_list = nullptr;
    DetailPanel* m_detail = nullptr;
    QueryPanel* m_query = nullptr;
    StatisticsPanel* m_stats = nullptr;
    QStatusBar* m_status = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_modifyAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QMenu* m_trayMenu = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    ShortcutWatcher* m_watcher = nullptr;
    bool m_checkingPeople = false;
    bool m_closing = false;
};

} // namespace lumo::ui
