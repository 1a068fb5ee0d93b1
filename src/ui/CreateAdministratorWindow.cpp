#include "ui/CreateAdministratorWindow.h"

#include "app/Accounts.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"

namespace lumo::ui {

CreateAdministratorWindow::CreateAdministratorWindow(Program& program, QWidget* owner)
    : QDialog(owner), m_program(program)
{
    setObjectName("设置管理员帐户");
    setWindowTitle(QString());
    setFixedSize(284, 278);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* heading = makeLabel(this, "透明标签1", "设置管理员帐户", {86, 22, 120, 24});
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(15);
    heading->setFont(f);
    makeLabel(this, "透明标签2", "帐    号:", {40, 77, 60, 20});
    m_account = makeEdit(this, "编辑框_帐号", {104, 75, 136, 20});
    makeLabel(this, "透明标签3", "密    码:", {40, 114, 60, 20});
    m_password = makeEdit(this, "编辑框_密码", {104, 112, 136, 20}, true);
    makeLabel(this, "透明标签4", "确认密码:", {40, 154, 60, 20});
    m_repeat = makeEdit(this, "编辑框_密码2", {104, 152, 136, 20}, true);
    for (QLineEdit* e : {m_account, m_password, m_repeat})
        e->setStyleSheet("background: rgb(231, 254, 234);");
    auto* ok = makeButton(this, "按钮1", "确  定", {70, 200, 64, 24});
    ok->setDefault(true);
    auto* leave = makeButton(this, "按钮2", "退  出", {156, 200, 64, 24});
    connect(ok, &QPushButton::clicked, this, &CreateAdministratorWindow::confirm);
    connect(leave, &QPushButton::clicked, this, &QDialog::close);
}

void CreateAdministratorWindow::confirm()
{
    app::Accounts accounts = m_program.core().accounts();
    if (accounts.createAdministrator(toGbk(m_account->text()), toGbk(m_password->text()),
                                     toGbk(m_repeat->text())))
        close();
}

} // namespace lumo::ui
