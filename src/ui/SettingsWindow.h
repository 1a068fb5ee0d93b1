#pragma once

// Qt first: moc stumbles over the standard <concepts> header when a core header brings it in
// before any Qt or string header.
#include <QDialog>

#include "app/People.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace lumo::ui {

class Program;

// "系统设置": the people whose money is recorded. The party file is open while it is shown.
class SettingsWindow : public QDialog
{
    Q_OBJECT

public:
    SettingsWindow(Program& program, QWidget* owner);
    ~SettingsWindow() override;

signals:
    // A person was added to or removed from the party file.
    void personAdded(const QString& name);
    void personRemoved(const QString& name);

private:
    void prepare();
    void showPerson();
    void addPerson();
    void deletePerson();

    Program& m_program;
    app::People m_people;
    QComboBox* m_names;
    QLabel* m_gender;
    QLineEdit* m_newName;
    QComboBox* m_newGender;
};

} // namespace lumo::ui
