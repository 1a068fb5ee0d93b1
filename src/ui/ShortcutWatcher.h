#pragma once

#include "ui/Commands.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace lumo::ui {

// The program's shortcut keys. Installed on the application once the main window is prepared, it
// sees each key press in the main window and in every window opened from it, runs the command the
// table of commands gives the key and always lets the key go on to its window. The command runs
// once the key has been delivered, so that a window it closes is not in the middle of handling it.
// Ctrl+A given to a text box is the box's own: it selects the text and ticks no rows. Ctrl+Z and
// Ctrl+Y act in the owner only, and not in its text boxes either.
class ShortcutWatcher : public QObject
{
    Q_OBJECT

public:
    using Runner = std::function<void(Command)>;

    // The commands are run through `run` while `owner`, the main window, lives.
    ShortcutWatcher(QObject* owner, Runner run);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Runner m_run;
    // The key press seen last and the widget it was first given to.
    const QEvent* m_lastEvent = nullptr;
    QPointer<QWidget> m_lastReceiver;
};

} // namespace lumo::ui
