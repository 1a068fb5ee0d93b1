#include "ui/FileDialogs.h"

#include <QFileDialog>

namespace lumo::ui {

namespace {

std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// The program writes filters the Windows way, "description|patterns"; the dialogs here take
// "description (patterns)". Patterns match letter case on this system, so each one is offered in
// upper and lower case as well ("*.XLS" finds "report.xls" too).
QString dialogFilter(const QString& filter)
{
    const qsizetype bar = filter.indexOf('|');
    if (bar < 0) return filter;
    QStringList patterns;
    for (const QString& p : filter.mid(bar + 1).split(';', Qt::SkipEmptyParts))
        for (const QString& form : {p.trimmed(), p.trimmed().toLower(), p.trimmed().toUpper()})
            if (!patterns.contains(form)) patterns << form;
    return filter.left(bar) + " (" + patterns.join(' ') + ")";
}

} // namespace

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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().first());
}

std::optional<QString> QtFileDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    return chosen(QFileDialog::getExistingDirectory(parent, title));
}

} // namespace lumo::ui
