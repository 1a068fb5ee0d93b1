#include "ui/ChangePasswordWindow.h"

#include "app/Accounts.h"
#include "ui/Banner.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"

namespace lumo::ui {

ChangePasswordWindow::ChangePasswordWindow(Program& program, QWidget* owner)
    : QDialog(owner), m_program(program)
{
    setObjectName("修改密码");
    setWindowTitle("修改密码");
    setFixedSize(316, 248);
    setAttribute(Qt::WA_DeleteOnClose);
    placed(new Banner("修改登录密码", this), "图片框1", {0, 0, 316, 78});
    makeLabel(this, "标签1", "原 密 码:", {52, 84, 60, 20});
    m_old = makeEdit(this, "编辑框_原密码", {117, 82, 144, 20}, true);
    makeLabel(this, "标签2", "新 密 码:", {52, 114, 60, 20});
    m_new = makeEdit(this, "编辑框_新密码", {117, 112, 144, 20}, true);
    makeLabel(this, "标签3", "确认密码:", {52, 146, 60, 20});
    m_repeat = makeEdit(this, "编辑框_确认密码", {117, 144, 144, 20}, true);
    auto* ok = makeButton(this, "按钮_确定", "确定", {56, 178, 74, 27});
    ok->setDefault(true);
    auto* cancel = makeButton(this, "按钮_取消", "取消", {168, 178, 74, 27});
    connect(ok, &QPushButton::clicked, this, &ChangePasswordWindow::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

void ChangePasswordWindow::confirm()
{
    app::Accounts accounts = m_program.core().accounts();
    switch (accounts.changePassword(m_program.core().session(), toGbk(m_old->text()), toGbk(m_new->text()),
                                    toGbk(m_repeat->text()))) {
    case app::Accounts::PasswordChange::Changed: close(); break;
    case app::Accounts::PasswordChange::OldPasswordMissing: m_old->setFocus(); break;
    case app::Accounts::PasswordChange::Refused: break;
    }
}

} // namespace lumo::ui
