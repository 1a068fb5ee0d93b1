#include "ui/Ending.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace lumo::ui {

void QtEnding::endProgram(int code)
{
    if (m_ended) return;
    m_ended = true;
    m_code = code;
    // Leaves every running event loop, the modal ones included.
    QCoreApplication::exit(code);
}

void QtEnding::endAtOnce(int code)
{
    // No event loop may run again, not even the rest of the slot that met the error: the process
    // ends here. What was printed still goes out.
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace lumo::ui
