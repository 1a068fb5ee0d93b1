#pragma once

// Qt first: moc stumbles over the standard <concepts> header when a core header brings it in
// before any Qt or string header.
#include <QObject>
#include <QPointer>

#include "app/Core.h"
#include "data/Clock.h"
#include "data/Prompter.h"
#include "output/PrintSettings.h"
#include "ui/Ending.h"
#include "ui/FileDialogs.h"
#include "ui/WindowRunner.h"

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

// The running program: the core (the record store, the sign-in account and the services made from
// them) for the whole run, the start window, the main window after sign-in, and the one way to end.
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

    // The windows get their store, run folder and core services here.
    app::Core& core() { return m_core; }
    // The message boxes of the run: none any more once the program has ended.
    data::Prompter& prompter() { return m_prompter; }
    FileDialogs& dialogs() { return *m_services.dialogs; }
    WindowRunner& runner() { return *m_services.runner; }
    PrintDialogs& printDialogs();
    // The print settings, created with their start values and kept for the whole run.
    output::PrintSettings& printSettings() { return m_printSettings; }

    SignInWindow* signInWindow() const;
    MainWindow* mainWindow() const;

private:
    // Shows messages through the given prompter while the program runs. After its end what is still
    // on its way out says nothing more (a question is answered No or Cancel): the real program
    // has left its event loops, or is gone.
    class RunningPrompter : public data::Prompter
    {
    public:
        explicit RunningPrompter(Program& program) : m_program(program) {}
        data::Answer show(const std::string& text, const std::string& title, data::MessageIcon icon,
                          data::MessageButtons buttons) override;

    private:
        Program& m_program;
    };

    static std::string repairText(const std::string& path, const store::OpenRepair& repair);
    // A fatal error of the store, whose files are closed already: said once, then the end at once.
    void fatalError(const store::FatalError& error);

    Services m_services;
    RunningPrompter m_prompter;
    app::Core m_core;
    QPointer<SignInWindow> m_signIn;
    QPointer<MainWindow> m_main;
    bool m_ended = false;
    std::set<std::string> m_repaired; // data files whose repair was shown
    output::PrintSettings m_printSettings;
    std::unique_ptr<PrintDialogs> m_qtPrintDialogs;
};

} // namespace lumo::ui
