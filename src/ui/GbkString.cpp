#include "ui/GbkString.h"

#include "text/GbkCodec.h"

namespace lumo::ui {

std::string toGbk(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return text::utf8ToGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))
        .value_or("");
}

QString fromGbk(std::string_view gbk)
{
    return QString::fromStdString(text::gbkToUtf8(gbk));
}

QString fromUtf8(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace lumo::ui
