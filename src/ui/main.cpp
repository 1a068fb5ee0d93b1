// lumo: the household ledger's windows.

#include "ui/FileDialogs.h"
#include "ui/Language.h"
#include "ui/Program.h"
#include "ui/QtPrompter.h"
#include "ui/Theme.h"
#include "ui/WindowRunner.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    lumo::ui::applyTheme(app);
    lumo::ui::loadQtChinese(app);

    lumo::ui::QtPrompter prompter;
    lumo::ui::QtFileDialogs dialogs;
    lumo::ui::BlockingWindowRunner runner;
    lumo::ui::QtEnding ending;
    // The data folder lives beside the program file.
    const QByteArray runDir = QCoreApplication::applicationDirPath().toUtf8();
    lumo::ui::Program program(runDir.toStdString(), {&prompter, &dialogs, &runner, &ending});
    program.start();
    if (ending.hasEnded()) return ending.exitCode();
    const int code = app.exec();
    return ending.hasEnded() ? ending.exitCode() : code;
}
