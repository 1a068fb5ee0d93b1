#include "ui/ShortcutWatcher.h"

#include <QKeyEvent>
#include <QTimer>

namespace lumo::ui {

ShortcutWatcher::ShortcutWatcher(QObject* owner, Runner run) : QObject(owner), m_run(std::move(run)) {}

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
    if (const std::optional<Command> command =
            commandOfKey(key->key(), key->modifiers() & Qt::ControlModifier))
        QTimer::singleShot(0, this, [this, c = *command] { m_run(c); });
    return false;
}

} // namespace lumo::ui
