#include "ui/ShortcutWatcher.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace lumo::ui {

namespace {

// Whether the widget is a box the user types text into, or a part of one: Ctrl+A selects its text.
bool inTextBox(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return true;
        if (const auto* list = qobject_cast<const QComboBox*>(w); list && list->isEditable()) return true;
    }
    return false;
}

} // namespace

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
    const std::optional<Command> command = commandOfKey(key->key(), key->modifiers() & Qt::ControlModifier);
    if (!command) return false;
    // In a text box Ctrl+A selects the box's text, as everywhere else; the rows keep their ticks.
    if (*command == Command::ToggleTicks && inTextBox(receiver)) return false;
    // Ctrl+Z and Ctrl+Y are a text box's own too; elsewhere they take back or redo changes of the
    // entries only in the main window, never under a window opened from it.
    if ((*command == Command::Undo || *command == Command::Redo) &&
        (inTextBox(receiver) || receiver->window() != parent()))
        return false;
    QTimer::singleShot(0, this, [this, c = *command] { m_run(c); });
    return false;
}

} // namespace lumo::ui
