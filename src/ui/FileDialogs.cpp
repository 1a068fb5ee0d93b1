#include "ui/FileDialogs.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace lumo::ui {

namespace {

std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// The extension of a dialog filter's first pattern, lower case ("xlsx" of "… (*.XLSX *.xlsx)").
QString suffixOf(const QString& dialogFilter)
{
    const qsizetype dot = dialogFilter.indexOf("*.");
    if (dot < 0) return {};
    const qsizetype end = dialogFilter.indexOf(QRegularExpression("[ )]"), dot);
    return dialogFilter.mid(dot + 2, end < 0 ? -1 : end - dot - 2).toLower();
}

} // namespace

QString dialogFilter(const QString& filter)
{
    const QStringList parts = filter.split('|');
    if (parts.size() < 2) return filter;
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
            for (const QString& form : {p.trimmed(), p.trimmed().toLower(), p.trimmed().toUpper()})
                if (!patterns.contains(form)) patterns << form;
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

std::optional<QString> QtFileDialogs::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    return chosen(QFileDialog::getOpenFileName(parent, title, {}, dialogFilter(filter)));
}

std::optional<QString> QtFileDialogs::saveFile(QWidget* parent, const QString& title, const QString& filter,
                                               const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title, {}, dialogFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // A name typed without an extension takes the one of the type chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
        if (const QString suffix = suffixOf(chosen); !suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().first());
}

std::optional<QString> QtFileDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    return chosen(QFileDialog::getExistingDirectory(parent, title));
}

} // namespace lumo::ui
