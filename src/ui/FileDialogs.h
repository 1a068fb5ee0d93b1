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

// The program writes filters the Windows way, "description|patterns", several of them one after
// another ("a|*.A|b|*.B"); the dialogs here take "description (patterns)", several joined by ";;".
// Patterns match letter case on this system, so each one is offered in upper and lower case as
// well ("*.XLS" finds "report.xls" too).
QString dialogFilter(const QString& filter);

class QtFileDialogs : public FileDialogs
{
public:
    std::optional<QString> openFile(QWidget* parent, const QString& title, const QString& filter) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& defaultSuffix) override;
    std::optional<QString> chooseFolder(QWidget* parent, const QString& title) override;
};

} // namespace lumo::ui
