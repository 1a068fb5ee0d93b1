#include "ui/Theme.h"

#include "ui/ChineseFont.h"

#include <QApplication>
#include <QFont>

namespace lumo::ui {

void applyTheme(QApplication& app)
{
    const QString family = chineseFontFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(12);
        app.setFont(font);
    }
    app.setStyleSheet(R"(
        QLineEdit, QComboBox, QDateTimeEdit, QTextEdit, QPlainTextEdit, QTableView, QPushButton {
            border: 1px solid rgb(123, 157, 189);
        }
        QLineEdit, QComboBox, QDateTimeEdit, QTextEdit, QPlainTextEdit { background: white; padding: 0 2px; }
        /* A drop-down list draws its highlighted item with the list's own colours: without these
           the background above would stand for the highlight too, white text on white. */
        QComboBox { selection-background-color: rgb(48, 140, 198); selection-color: white; }
        /* A password edit shows "*" for every character typed; the style would pick "●". A line
           edit reads this when it is made, so the theme comes before the windows. */
        QLineEdit { lineedit-password-character: 42; }
        QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dfe8f1);
                      border-radius: 2px; padding: 0 4px; }
        QPushButton:hover { background: #eaf2fa; }
        QPushButton:pressed { background: #cbd9e7; }
        QPushButton:disabled { color: #9a9a9a; border-color: #c5d3e0; }
        QPushButton:default { border: 2px solid rgb(123, 157, 189); }
        QGroupBox { border: 1px solid rgb(123, 157, 189); margin-top: 7px; }
        QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }
    )");
}

} // namespace lumo::ui
