#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace lumo::ui {

// The file and folder dialogs; tests answer them from a script. An empty result is a cancel.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& filter) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& filter,
                                            const QString& defaultSuffix) = 0;
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& title) = 0;
};

class QtFileDialogs : public FileDialogs
{
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& filter) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& defaultSuffix) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title) override;
};

} // namespace lumo::ui
