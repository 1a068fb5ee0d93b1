#include "ui/Ending.h"

#include <QCoreApplication>

namespace lumo::ui {

void QtEnding::endProgram(int code)
{
    if (m_ended) return;
    m_ended = true;
    m_code = code;
    // Leaves every running event loop, the modal ones included.
    QCoreApplication::exit(code);
}

} // namespace lumo::ui
