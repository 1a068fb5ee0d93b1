#include "ui/FileDialogs.h"

#include <QFileDialog>

namespace lumo::ui {

namespace {
std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    return path;
}
} // namespace

std::optional<QString> QtFileDialogs::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    return chosen(QFileDialog::getOpenFileName(parent, title, {}, filter));
}

std::optional<QString> QtFileDialogs::saveFile(QWidget* parent, const QString& title, const QString& filter,
                                               const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title, {}, filter);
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
