#pragma once

class QCoreApplication;

namespace lumo::ui {

// Qt's own texts in Chinese: the standard buttons of message boxes ("确定", "取消", "是", "否")
// and the file, print and page setup dialogs. False when Qt's translation file is not installed;
// the program then goes on with Qt's English texts.
bool loadQtChinese(QCoreApplication& app);

} // namespace lumo::ui
