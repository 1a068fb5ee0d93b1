#pragma once

#include <QDialog>

#include <string>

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

signals:
    // The entry file now holds the records of a backup.
    void dataRestored();

private:
    void privilegeSignIn();
    void privilegeSignOut();
    void chooseBackupFolder();
    void backUp();
    void chooseRestoreFile();
    void restore();
    QString defaultBackupFolder() const;

    Program& m_program;
    std::string m_datedName; // of the day the window opened
    QLineEdit* m_account;
    QLineEdit* m_password;
    QPushButton* m_signIn;
    QLineEdit* m_backupPath;
    QLineEdit* m_restorePath;
    QPushButton* m_restore;
};

} // namespace lumo::ui
