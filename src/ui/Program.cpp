#include "ui/Program.h"

#include "ui/MainWindow.h"
#include "ui/PrintDialogs.h"
#include "ui/SignInWindow.h"

namespace lumo::ui {

Program::Program(std::string runDir, Services services)
    : m_runDir(std::move(runDir)), m_services(services), m_files(m_store, m_runDir, *services.prompter)
{
    // Misuse of the store cannot be recovered from: say so and end with -1.
    m_store.setFatalHandler([this](const store::FatalError& error) {
        prompter().error(error.message(), "错误");
        endProgram(-1);
    });
}

Program::~Program()
{
    delete m_main;
    delete m_signIn;
}

PrintDialogs& Program::printDialogs()
{
    if (m_services.printDialogs) return *m_services.printDialogs;
    if (!m_qtPrintDialogs) m_qtPrintDialogs = std::make_unique<QtPrintDialogs>();
    return *m_qtPrintDialogs;
}

SignInWindow* Program::signInWindow() const
{
    return m_signIn;
}

MainWindow* Program::mainWindow() const
{
    return m_main;
}

void Program::start()
{
    m_signIn = new SignInWindow(*this);
    if (!m_signIn->prepare()) return;
    m_signIn->show();
}

void Program::signedIn()
{
    m_main = new MainWindow(*this);
    m_main->prepare();
    if (m_ended) return;
    m_main->show();
    if (m_signIn) m_signIn->deleteLater();
}

void Program::endProgram(int code)
{
    if (m_ended) return;
    m_ended = true;
    // The end-of-run clean-up: the sign-in texts go.
    m_session = {};
    m_services.ending->endProgram(code);
}

} // namespace lumo::ui
