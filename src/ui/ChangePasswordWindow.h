#pragma once

#include <QDialog>

class QLineEdit;

namespace lumo::ui {

class Program;

// "修改密码": changes the signed-in account's password.
class ChangePasswordWindow : public QDialog
{
    Q_OBJECT

public:
    ChangePasswordWindow(Program& program, QWidget* owner);

private:
    void confirm();

    Program& m_program;
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_repeat;
};

} // namespace lumo::ui
