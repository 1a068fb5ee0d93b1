/*
 * Shows each message as a modal Qt message box over the active window. It translates the data
 * layer's icon, button set and answer to and from Qt's, so callers never touch QMessageBox. Text
 * and title arrive as UTF-8, and an empty title falls back to data::kDefaultTitle.
 */
#include "ui/QtPrompter.h"

#include "ui/GbkString.h"

#include <QApplication>
#include <QMessageBox>

namespace lumo::ui {

data::Answer QtPrompter::show(const std::string& text, const std::string& title, data::MessageIcon icon,
                              data::MessageButtons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setText(fromUtf8(text));
    box.setWindowTitle(fromUtf8(title.empty() ? data::kDefaultTitle : title));
    switch (icon) {
    case data::MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case data::MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case data::MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case data::MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case data::MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case data::MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case data::MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case data::MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return data::Answer::Yes;
    case QMessageBox::No: return data::Answer::No;
    case QMessageBox::Cancel: return data::Answer::Cancel;
    // Ok, or any other result such as a box closed without pressing a button, reads as No for a
    // Yes/No question and as Ok for the other button sets.
    default: return buttons == data::MessageButtons::YesNo ? data::Answer::No : data::Answer::Ok;
    }
}

} // namespace lumo::ui
