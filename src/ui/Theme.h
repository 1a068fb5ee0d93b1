#pragma once

#include <QString>

class QApplication;

namespace lumo::ui {

// The program's look: controls drawn with the frame colour of colour scheme 1, RGB(123,157,189),
// and a Chinese font.
void applyTheme(QApplication& app);

// The family the windows use for Chinese text, empty when no font on the system can show it.
QString chineseFontFamily();

} // namespace lumo::ui
