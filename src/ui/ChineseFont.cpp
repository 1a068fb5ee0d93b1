#include "ui/ChineseFont.h"

#include <QFontDatabase>
#include <QStringList>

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

QString installedFamily(const QString& name)
{
    if (!name.isEmpty() && QFontDatabase::families(QFontDatabase::SimplifiedChinese).contains(name))
        return name;
    return chineseFontFamily();
}

} // namespace lumo::ui
