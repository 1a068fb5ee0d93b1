#include "ui/WindowRunner.h"

#include <QDialog>

namespace lumo::ui {

void BlockingWindowRunner::runModal(QDialog* window)
{
    window->setWindowModality(Qt::ApplicationModal);
    window->exec();
}

} // namespace lumo::ui
