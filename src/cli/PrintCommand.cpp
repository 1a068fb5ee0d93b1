#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/EntryOutput.h"
#include "ledger/EntryList.h"
#include "output/DetailTable.h"
#include "output/PrintLayout.h"
#include "ui/ChineseFont.h"
#include "ui/PrintPainter.h"

#include <QGuiApplication>

#include <iostream>
#include <optional>
#include <string>

namespace lumo::cli {
namespace {

// Lays out the rows a period view or a query shows as the printed detail table and writes its
// pages into a PDF file, with the same layout and painter as the print preview.
int runPrint(const Command& self, const std::vector<std::string>& args)
{
    SelectedList selected;
    if (const std::optional<int> code = listSelection(self, args, "--pdf", selected)) return *code;

    // Fonts and painting need a GUI application, but no screen: nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "lumo-cli";
    char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    if (ui::chineseFontFamily().isEmpty())
        std::cerr << "lumo-cli print: warning: no font for Chinese text is installed\n";

    output::PrintGrid grid;
    output::PrintSettings settings;
    output::DetailTable(selected.state.list(), output::entryColumnTitles(),
                        {output::kEntryColumnPixels.begin(), output::kEntryColumnPixels.end()})
        .build(grid, settings);
    const output::PrintLayout layout(grid, ui::printedTextWidth());
    QString error;
    if (!ui::writePdf(layout, QString::fromStdString(selected.file),
                      QString::fromUtf8(output::DetailTable::kTitle.data(),
                                        static_cast<qsizetype>(output::DetailTable::kTitle.size())),
                      error))
        return failure(self, "cannot write " + selected.file + ": " + error.toStdString());
    std::cout << layout.pages().size() << " pages\n";
    return kExitOk;
}

} // namespace

const Command& printCommand()
{
    static const Command command{
        "print", "[--data DIR] --pdf FILE [--view V] [--today DATE] [query options]",
        "print the entry list of a view or query as the detail table into a PDF file", &runPrint};
    return command;
}

} // namespace lumo::cli
