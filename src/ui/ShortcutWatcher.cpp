#include "ui/ShortcutWatcher.h"

#include "ui/MainWindow.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace lumo::ui {

ShortcutWatcher::ShortcutWatcher(MainWindow& main) : QObject(&main), m_main(main) {}

bool ShortcutWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* receiver = static_cast<QWidget*>(watched);
    // A key press that no widget takes travels up to the parents of the widget it was given to and
    // passes here again; only its first delivery counts.
    if (event == m_lastEvent && m_lastReceiver && receiver != m_lastReceiver &&
        receiver->isAncestorOf(m_lastReceiver))
        return false;
    m_lastEvent = event;
    m_lastReceiver = receiver;
    if (key->modifiers() & Qt::AltModifier) return false;
    act(key->key(), key->modifiers() & Qt::ControlModifier);
    return false;
}

void ShortcutWatcher::act(int key, bool ctrl)
{
    void (MainWindow::*action)() = nullptr;
    if (ctrl) {
        if (key == Qt::Key_F) action = &MainWindow::openCreateAdministrator;
        if (key == Qt::Key_A) action = &MainWindow::toggleTicks;
    }
    if (!action) {
        switch (key) {
        case Qt::Key_F1: action = &MainWindow::exportList; break;
        case Qt::Key_F2: action = &MainWindow::printList; break;
        case Qt::Key_F3: action = &MainWindow::openSettings; break;
        case Qt::Key_F4: action = &MainWindow::openChangePassword; break;
        case Qt::Key_F6: action = &MainWindow::openModify; break;
        case Qt::Key_F7: action = &MainWindow::deleteTicked; break;
        case Qt::Key_F10: action = &MainWindow::openBackup; break;
        case Qt::Key_F11: action = &MainWindow::quit; break;
        default: break;
        }
    }
    QPointer<MainWindow> main(&m_main);
    if (key == Qt::Key_F5)
        QTimer::singleShot(0, &m_main, [main] {
            if (main) main->openAdd(false);
        });
    else if (key == Qt::Key_F9)
        QTimer::singleShot(0, &m_main, [main] {
            if (main) main->openStatistics(true);
        });
    else if (action)
        QTimer::singleShot(0, &m_main, [main, action] {
            if (main) (main->*action)();
        });
}

} // namespace lumo::ui
