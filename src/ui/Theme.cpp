#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>

namespace lumo::ui {

QString chineseFontFamily()
{
    // A Hei face first: the closest to the program's own look, and its text comes back exactly
    // from printed PDFs.
    const QStringList preferred = {"Microsoft YaHei",   "SimHei",           "WenQuanYi Micro Hei",
                                   "WenQuanYi Zen Hei", "Noto Sans CJK SC", "Source Han Sans SC"};
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString& family : preferred)
        if (families.contains(family)) return family;
    return families.isEmpty() ? QString() : families.first();
}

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
