#pragma once

#include <QString>

namespace lumo::ui {

// The family the windows and printed pages use for Chinese text, empty when no font on the system
// can show it.
QString chineseFontFamily();

// The installed family for a font name a table asks for ("黑体", "宋体", ...): the name itself when
// such a family is installed, otherwise the Chinese family above.
QString installedFamily(const QString& name);

} // namespace lumo::ui
