#pragma once

#include "ui/WindowRunner.h"

#include <QDialog>
#include <QPointer>

#include <vector>

namespace lumo::test {

// Runs a modal window by showing it and going on, so that the test can drive it; remembers every
// window it ran.
class ShowingRunner : public ui::WindowRunner
{
public:
    void runModal(QDialog* window) override
    {
        window->show();
        windows.emplace_back(window);
    }

    // The windows run so far that are still open, oldest first.
    template <class T = QDialog> std::vector<T*> open() const
    {
        std::vector<T*> result;
        for (const QPointer<QDialog>& w : windows)
            if (auto* t = qobject_cast<T*>(w.data()); t && t->isVisible()) result.push_back(t);
        return result;
    }

    std::vector<QPointer<QDialog>> windows;
};

} // namespace lumo::test
