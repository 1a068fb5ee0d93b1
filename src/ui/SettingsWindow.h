#pragma once

#include <QDialog>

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

private:
    void prepare();
    void showPerson();

    Program& m_program;
    QComboBox* m_people;
    QLabel* m_gender;
    QLineEdit* m_newName;
    bool m_fileOpen = false;
};

} // namespace lumo::ui
