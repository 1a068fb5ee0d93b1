#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace lumo::ui {

class Program;

// "用户登录": the start window. Preparing it does the first-run work and opens the user file.
class SignInWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SignInWindow(Program& program);

    // The first-run work; false when the program has been ended.
    bool prepare();

private:
    void signIn();

    Program& m_program;
    QLineEdit* m_account;
    QLineEdit* m_password;
};

} // namespace lumo::ui
