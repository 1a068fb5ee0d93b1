#include "ui/BackupWindow.h"

#include "app/Accounts.h"
#include "backup/Backup.h"
#include "backup/BackupPaths.h"
#include "ui/BusyPointer.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"

namespace lumo::ui {

BackupWindow::BackupWindow(Program& program, QWidget* owner)
    : QDialog(owner), m_program(program), m_datedName(backup::datedName(program.core().today()))
{
    setObjectName("数据备份");
    setWindowTitle("数据备份");
    setFixedSize(374, 340);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* privilege = makeGroup(this, "分组框2", "权限登录", {8, 10, 352, 96});
    makeLabel(privilege, "标签3", "帐号:", {34, 16, 42, 24});
    m_account = makeEdit(privilege, "编辑框_帐号", {85, 18, 159, 20});
    makeLabel(privilege, "标签4", "密码:", {28, 42, 48, 24});
    m_password = makeEdit(privilege, "编辑框_密码", {85, 44, 159, 20}, true);
    m_signIn = makeButton(privilege, "按钮_登录", "登 录", {252, 17, 55, 21});
    auto* signOut = makeButton(privilege, "按钮_注销", "注 销", {252, 43, 55, 21});

    auto* files = makeGroup(this, "分组框1", "备份\\还原", {8, 114, 352, 186});
    makeLabel(files, "标签1", "备份路径:", {10, 27, 51, 24});
    m_backupPath = makeEdit(files, "编辑框_备份", {68, 29, 251, 21});
    auto* backupBrowse = makeButton(files, "按钮_备份路径", "...", {319, 29, 26, 20});
    auto* backUpButton = makeButton(files, "按钮_备份", "备份数据库", {256, 61, 75, 24});
    makeLabel(files, "标签2", "还原路径:", {10, 112, 51, 24});
    m_restorePath = makeEdit(files, "编辑框_还原", {68, 114, 251, 21});
    auto* restoreBrowse = makeButton(files, "按钮_还原路径", "...", {319, 114, 26, 20});
    m_restore = makeButton(files, "按钮_还原", "还原数据库", {256, 146, 75, 24});
    m_restore->setEnabled(false);

    connect(m_signIn, &QPushButton::clicked, this, &BackupWindow::privilegeSignIn);
    // Enter in the sign-in edits signs in. The window has no default button, for Enter in a path
    // edit should neither sign in nor back up, so the edits press the button themselves.
    for (QLineEdit* edit : {m_account, m_password})
        connect(edit, &QLineEdit::returnPressed, m_signIn, &QPushButton::click);
    connect(signOut, &QPushButton::clicked, this, &BackupWindow::privilegeSignOut);
    connect(backupBrowse, &QPushButton::clicked, this, &BackupWindow::chooseBackupFolder);
    connect(backUpButton, &QPushButton::clicked, this, &BackupWindow::backUp);
    connect(restoreBrowse, &QPushButton::clicked, this, &BackupWindow::chooseRestoreFile);
    connect(m_restore, &QPushButton::clicked, this, &BackupWindow::restore);

    m_backupPath->setText(defaultBackupFolder());
}

QString BackupWindow::defaultBackupFolder() const
{
    return QString::fromStdString(backup::defaultBackupFolder(m_program.core().runDir(), m_datedName));
}

void BackupWindow::chooseBackupFolder()
{
    const std::optional<QString> folder = m_program.dialogs().chooseFolder(this, "选择备份路径");
    // A cancelled dialog puts the default folder back, whatever was typed before.
    m_backupPath->setText(folder ? QString::fromStdString(backup::normalizedPath(folder->toStdString()))
                                 : defaultBackupFolder());
}

void BackupWindow::backUp()
{
    BusyPointer busy;
    m_program.core().backup().backUp(m_backupPath->text().toStdString(), m_datedName);
}

void BackupWindow::chooseRestoreFile()
{
    if (const std::optional<QString> file =
            m_program.dialogs().openFile(this, "选择备份文件", "记录库文件 (*.edb)"))
        m_restorePath->setText(*file);
}

void BackupWindow::restore()
{
    if (!m_restore->isEnabled()) return;
    bool restored = false;
    {
        BusyPointer busy;
        restored = m_program.core().backup().restore(m_restorePath->text().toStdString());
    }
    if (restored) emit dataRestored();
}

void BackupWindow::privilegeSignIn()
{
    app::Accounts accounts = m_program.core().accounts();
    if (!accounts.privilegeSignIn(toGbk(m_account->text()), toGbk(m_password->text()))) return;
    for (QWidget* w : std::initializer_list<QWidget*>{m_account, m_password, m_signIn})
        w->setEnabled(false);
    m_restore->setEnabled(true);
}

void BackupWindow::privilegeSignOut()
{
    m_restore->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_account, m_password, m_signIn})
        w->setEnabled(true);
}

} // namespace lumo::ui
