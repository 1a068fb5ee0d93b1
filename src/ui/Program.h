#pragma once

#include "app/MainFiles.h"
#include "app/Session.h"
#include "data/Clock.h"
#include "data/Prompter.h"
#include "output/PrintSettings.h"
#include "store/RecordStore.h"
#include "ui/Ending.h"
#include "ui/FileDialogs.h"
#include "ui/WindowRunner.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <set>
#include <string>

namespace lumo::ui {

class MainWindow;
class PrintDialogs;
class SignInWindow;

// What the windows use of the world outside: message boxes, file dialogs, how modal windows run
// and how the program ends. The program passes the real ones, tests scripted ones.
struct Services
{
    data::Prompter* prompter = nullptr;
    FileDialogs* dialogs = nullptr;
    WindowRunner* runner = nullptr;
    Ending* ending = nullptr;
    const data::Clock* clock = nullptr;   // the system clock when not given
    PrintDialogs* printDialogs = nullptr; // the Qt dialogs when not given
};

// The running program: the record store and the sign-in account for the whole run, the start
// window, the main window after sign-in, and the one way to end.
class Program : public QObject
{
    Q_OBJECT

public:
    Program(std::string runDir, Services services);
    ~Program() override;

    // Shows the sign-in window after its first-run work; the program may have ended already when
    // that work failed.
    void start();
    // A successful sign-in: the main window replaces the sign-in window.
    void signedIn();
    // Runs the end-of-run clean-up and ends the program with the code.
    void endProgram(int code);
    bool hasEnded() const { return m_ended; }

    store::RecordStore& store() { return m_store; }
    app::Session& session() { return m_session; }
    app::MainFiles& files() { return m_files; }
    const std::string& runDir() const { return m_runDir; }
    // Today's date and time, as a day count.
    double today() const { return m_services.clock ? m_services.clock->now() : data::SystemClock().now(); }
    data::Prompter& prompter() { return *m_services.prompter; }
    FileDialogs& dialogs() { return *m_services.dialogs; }
    WindowRunner& runner() { return *m_services.runner; }
    PrintDialogs& printDialogs();
    // The print settings, created with their start values and kept for the whole run.
    output::PrintSettings& printSettings() { return m_printSettings; }

    SignInWindow* signInWindow() const;
    MainWindow* mainWindow() const;

private:
    static std::string repairText(const std::string& path, const store::OpenRepair& repair);

    std::string m_runDir;
    Services m_services;
    store::RecordStore m_store;
    app::Session m_session;
    app::MainFiles m_files;
    QPointer<SignInWindow> m_signIn;
    QPointer<MainWindow> m_main;
    bool m_ended = false;
    std::set<std::string> m_repaired; // data files whose repair was shown
    output::PrintSettings m_printSettings;
    std::unique_ptr<PrintDialogs> m_qtPrintDialogs;
};

} // namespace lumo::ui
