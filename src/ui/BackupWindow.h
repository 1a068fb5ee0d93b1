#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lumo::ui {

class Program;

// "数据备份": backs up the entry file and, after the privilege sign-in, restores it.
class BackupWindow : public QDialog
{
    Q_OBJECT

public:
    BackupWindow(Program& program, QWidget* owner);

private:
    void privilegeSignIn();
    void privilegeSignOut();

    Program& m_program;
    QLineEdit* m_account;
    QLineEdit* m_password;
    QPushButton* m_signIn;
    QPushButton* m_restore;
};

} // namespace lumo::ui
