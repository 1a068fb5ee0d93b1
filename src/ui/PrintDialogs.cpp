/*
 * Answers the print preview's questions with Qt's standard modal dialogs: the print and page setup
 * dialogs edit the given printer in place, and an integer input dialog asks for a page number.
 */
#include "ui/PrintDialogs.h"

#include <QInputDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>

namespace lumo::ui {

bool QtPrintDialogs::choosePrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrintDialogs::setUpPage(QWidget* parent, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<int> QtPrintDialogs::pageNumber(QWidget* parent, int current, int count)
{
    bool ok = false;
    // The upper bound is at least 1, so with no pages the dialog still gets the valid range 1 to 1
    // and starts at `current`.
    const int page = QInputDialog::getInt(parent, "到指定页", QString("页码 (1 - %1):").arg(count), current,
                                          1, std::max(count, 1), 1, &ok);
    if (!ok) return std::nullopt;
    return page;
}

} // namespace lumo::ui
