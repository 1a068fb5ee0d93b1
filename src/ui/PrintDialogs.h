#pragma once

#include <optional>

class QPrinter;
class QWidget;

namespace lumo::ui {

// The dialogs of the print preview; tests answer them from a script.
class PrintDialogs
{
public:
    virtual ~PrintDialogs() = default;
    // Lets the user choose the printer; false when cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // Lets the user change the printer's paper, orientation and margins; false when cancelled.
    virtual bool setUpPage(QWidget* parent, QPrinter& printer) = 0;
    // A page number from 1 to `count`, starting at `current`; nothing when cancelled.
    virtual std::optional<int> pageNumber(QWidget* parent, int current, int count) = 0;
};

class QtPrintDialogs : public PrintDialogs
{
public:
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    bool setUpPage(QWidget* parent, QPrinter& printer) override;
    std::optional<int> pageNumber(QWidget* parent, int current, int count) override;
};

} // namespace lumo::ui
