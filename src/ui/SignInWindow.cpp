#include "ui/SignInWindow.h"

#include "app/SignIn.h"
#include "ui/Banner.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"

namespace lumo::ui {

SignInWindow::SignInWindow(Program& program) : m_program(program)
{
    setObjectName("用户登录");
    setWindowTitle("用户登录");
    setFixedSize(308, 231);
    setAttribute(Qt::WA_DeleteOnClose);

    placed(new Banner("Lumo 个人理财系统", this), "图片框1", {0, -3, 308, 98});
    makeLabel(this, "标签1", "账号:", {49, 97, 30, 15});
    makeLabel(this, "标签2", "密码:", {49, 128, 30, 15});
    m_account = makeEdit(this, "编辑框_用户", {87, 95, 153, 20});
    m_password = makeEdit(this, "编辑框_密码", {87, 125, 153, 20}, true);
    auto* signIn = makeButton(this, "按钮_登录", "登 录", {76, 166, 62, 22});
    signIn->setDefault(true);
    auto* leave = makeButton(this, "按钮_退出", "退 出", {167, 166, 62, 22});
    connect(signIn, &QPushButton::clicked, this, &SignInWindow::signIn);
    connect(leave, &QPushButton::clicked, this, [this] { m_program.endProgram(0); });
    // Enter presses the default button, as in a dialog; this window is not one, so the edits do it.
    connect(m_account, &QLineEdit::returnPressed, signIn, &QPushButton::click);
    connect(m_password, &QLineEdit::returnPressed, signIn, &QPushButton::click);
}

bool SignInWindow::prepare()
{
    app::SignIn signIn = m_program.core().signIn();
    std::optional<std::string> firstAccount;
    if (!signIn.prepare(&firstAccount)) {
        m_program.endProgram(0);
        return false;
    }
    m_account->setFocus();
    if (firstAccount) {
        m_account->setText(fromGbk(*firstAccount));
        m_password->setFocus();
    }
    return true;
}

void SignInWindow::signIn()
{
    m_program.core().session() = {toGbk(m_account->text()), toGbk(m_password->text())};
    app::SignIn signIn = m_program.core().signIn();
    if (signIn.check(m_program.core().session())) m_program.signedIn();
}

} // namespace lumo::ui
