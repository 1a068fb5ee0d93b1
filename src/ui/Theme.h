#pragma once

#include "ui/ChineseFont.h"

class QApplication;

namespace lumo::ui {

// The program's look: controls drawn with the frame colour of colour scheme 1, RGB(123,157,189),
// and a Chinese font.
void applyTheme(QApplication& app);

} // namespace lumo::ui
