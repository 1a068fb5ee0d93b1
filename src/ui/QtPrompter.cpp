#include "ui/QtPrompter.h"

#include "ui/GbkString.h"

#include <QApplication>
#include <QMessageBox>

namespace lumo::ui {

app::Answer QtPrompter::show(const std::string& text, const std::string& title, app::MessageIcon icon,
                             app::MessageButtons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setText(fromUtf8(text));
    box.setWindowTitle(fromUtf8(title.empty() ? app::kDefaultTitle : title));
    switch (icon) {
    case app::MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case app::MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case app::MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case app::MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case app::MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case app::MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case app::MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case app::MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return app::Answer::Yes;
    case QMessageBox::No: return app::Answer::No;
    case QMessageBox::Cancel: return app::Answer::Cancel;
    default: return buttons == app::MessageButtons::YesNo ? app::Answer::No : app::Answer::Ok;
    }
}

} // namespace lumo::ui
