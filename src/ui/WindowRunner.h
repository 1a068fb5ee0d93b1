#pragma once

class QDialog;

namespace lumo::ui {

// How a window opened modal over the main window is run: the program waits until it is closed;
// window tests show it and go on, so that they can drive it.
class WindowRunner
{
public:
    virtual ~WindowRunner() = default;
    virtual void runModal(QDialog* window) = 0;
};

class BlockingWindowRunner : public WindowRunner
{
public:
    void runModal(QDialog* window) override;
};

} // namespace lumo::ui
