#pragma once

#include <QDialog>

class QLineEdit;

namespace lumo::ui {

class Program;

// The untitled window "设置管理员帐户" that adds an administrator account (Ctrl+F).
class CreateAdministratorWindow : public QDialog
{
    Q_OBJECT

public:
    CreateAdministratorWindow(Program& program, QWidget* owner);

private:
    void confirm();

    Program& m_program;
    QLineEdit* m_account;
    QLineEdit* m_password;
    QLineEdit* m_repeat;
};

} // namespace lumo::ui
