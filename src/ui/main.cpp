// lumo: the household ledger's windows.

#include "data/RunFolder.h"
#include "ui/FileDialogs.h"
#include "ui/Language.h"
#include "ui/Program.h"
#include "ui/QtPrompter.h"
#include "ui/StartOptions.h"
#include "ui/Theme.h"
#include "ui/WindowRunner.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    // Help and the version are printed before the windowing system starts, so they need no display.
    const lumo::ui::StartOptions options = lumo::ui::takeStartOptions(argc, argv);
    switch (options.action) {
    case lumo::ui::StartOptions::Action::Help: std::cout << lumo::ui::startUsage(); return 0;
    case lumo::ui::StartOptions::Action::Version: std::cout << "lumo " << LUMO_VERSION << '\n'; return 0;
    case lumo::ui::StartOptions::Action::Wrong:
        std::cerr << "lumo: " << options.problem << '\n' << lumo::ui::startUsage();
        return 2;
    case lumo::ui::StartOptions::Action::Run: break;
    }
    // The data lives beside the program when it can write there (a build, a portable copy), else in
    // the user's own folder; --data names another.
    const lumo::data::RunFolder runFolder = options.dataDir
                                                ? lumo::data::namedRunFolder(*options.dataDir)
                                                : lumo::data::defaultRunFolder(lumo::data::programFolder());

    QApplication app(argc, argv);
    lumo::ui::applyTheme(app);
    lumo::ui::loadQtChinese(app);

    lumo::ui::QtPrompter prompter;
    if (!runFolder.ok()) {
        std::cerr << "lumo: " << runFolder.error << '\n';
        prompter.error(runFolder.error, "Lumo");
        return 1;
    }
    lumo::ui::QtFileDialogs dialogs;
    lumo::ui::BlockingWindowRunner runner;
    lumo::ui::QtEnding ending;
    lumo::ui::Program program(runFolder.dir, {&prompter, &dialogs, &runner, &ending});
    program.start();
    if (ending.hasEnded()) return ending.exitCode();
    const int code = app.exec();
    return ending.hasEnded() ? ending.exitCode() : code;
}
