#include "ui/Program.h"

#include "store/OpenRepair.h"
#include "ui/MainWindow.h"
#include "ui/PrintDialogs.h"
#include "ui/SignInWindow.h"

#include <QTimer>

#include <filesystem>

namespace lumo::ui {

Program::Program(std::string runDir, Services services)
    : m_services(services), m_prompter(*this), m_core(std::move(runDir), m_prompter, services.clock)
{
    // Misuse of the store cannot be recovered from: say so and end with -1.
    m_core.store().setFatalHandler([this](const store::FatalError& error) { fatalError(error); });
    // A data file put right on opening is said so, once per file and run, when the event loop
    // next runs: never from inside the store's own work.
    store::setRepairListener([this](const std::string& path, const store::OpenRepair& repair) {
        if (!m_repaired.insert(path).second) return;
        QTimer::singleShot(0, this,
                           [this, text = repairText(path, repair)] { prompter().inform(text, "提示"); });
    });
}

std::string Program::repairText(const std::string& path, const store::OpenRepair& repair)
{
    const std::u8string name =
        std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
    std::string text =
        "数据文件 “" + std::string(name.begin(), name.end()) + "” 上次没有完整写入, 打开时已修复: ";
    if (repair.bytesCut != 0)
        text += "保留 " + std::to_string(repair.recordsAfter) + " 条完整记录, 截去末尾 " +
                std::to_string(repair.bytesCut) + " 字节。";
    if (repair.memoBlocksLost != 0)
        text += "辅助文件的块数减少了 " + std::to_string(repair.memoBlocksLost) + "。";
    return text;
}

Program::~Program()
{
    store::setRepairListener(nullptr);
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

void Program::fatalError(const store::FatalError& error)
{
    // The program counts as ended from here: whatever runs while the box is up, or after it when
    // the ending comes back (a test's), is silent, and the store refuses all further work.
    m_ended = true;
    m_core.session() = {};
    m_services.prompter->error(error.message(), "错误");
    m_services.ending->endAtOnce(-1);
}

data::Answer Program::RunningPrompter::show(const std::string& text, const std::string& title,
                                            data::MessageIcon icon, data::MessageButtons buttons)
{
    if (!m_program.m_ended) return m_program.m_services.prompter->show(text, title, icon, buttons);
    switch (buttons) {
    case data::MessageButtons::YesNo: return data::Answer::No;
    case data::MessageButtons::OkCancel: return data::Answer::Cancel;
    case data::MessageButtons::Ok: break;
    }
    return data::Answer::Ok;
}

void Program::endProgram(int code)
{
    if (m_ended) return;
    m_ended = true;
    // The end-of-run clean-up: the sign-in texts go.
    m_core.session() = {};
    m_services.ending->endProgram(code);
}

} // namespace lumo::ui
