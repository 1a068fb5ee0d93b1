#pragma once

#include "ui/FileDialogs.h"

#include <deque>

namespace lumo::test {

// Answers the file and folder dialogs with the planned paths in turn; an empty path, or none left,
// is a cancel.
class FakeFileDialogs : public ui::FileDialogs
{
public:
    std::optional<QString> openFile(QWidget*, const QString& title, const QString& filter) override
    {
        lastTitle = title;
        lastFilter = filter;
        return next();
    }
    std::optional<QString> saveFile(QWidget*, const QString& title, const QString& filter,
                                    const QString& defaultSuffix) override
    {
        lastTitle = title;
        lastFilter = filter;
        lastSuffix = defaultSuffix;
        return next();
    }
    std::optional<QString> chooseFolder(QWidget*, const QString& title) override
    {
        lastTitle = title;
        return next();
    }

    std::deque<QString> answers;
    int asked = 0;
    // What the last dialog was asked with.
    QString lastTitle;
    QString lastFilter;
    QString lastSuffix;

private:
    std::optional<QString> next()
    {
        ++asked;
        if (answers.empty()) return std::nullopt;
        const QString a = answers.front();
        answers.pop_front();
        if (a.isEmpty()) return std::nullopt;
        return a;
    }
};

} // namespace lumo::test
