#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace lumo::ui {

// Texts of the files and the core are GBK bytes; the windows speak QString.
std::string toGbk(const QString& text);
QString fromGbk(std::string_view gbk);
QString fromUtf8(const std::string& utf8);

} // namespace lumo::ui
