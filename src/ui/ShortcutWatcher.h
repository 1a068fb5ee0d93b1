#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lumo::ui {

class MainWindow;

// The program's shortcut keys. Installed on the application once the main window is prepared, it
// sees each key press in the main window and in every window opened from it, acts on the keys of
// its table and always lets the key go on to its window. The action runs once the key has been
// delivered, so that a window the action closes is not in the middle of handling it.
class ShortcutWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ShortcutWatcher(MainWindow& main);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void act(int key, bool ctrl);

    MainWindow& m_main;
    // The key press seen last and the widget it was first given to.
    const QEvent* m_lastEvent = nullptr;
    QPointer<QWidget> m_lastReceiver;
};

} // namespace lumo::ui
