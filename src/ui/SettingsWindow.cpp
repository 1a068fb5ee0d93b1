#include "ui/SettingsWindow.h"

#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"

#include <QSignalBlocker>

namespace lumo::ui {

SettingsWindow::SettingsWindow(Program& program, QWidget* owner)
    : QDialog(owner), m_program(program), m_people(program.core().people())
{
    setObjectName("系统设置");
    setWindowTitle("系统设置");
    setFixedSize(316, 241);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* show = makeGroup(this, "分组框1", "显示", {8, 8, 296, 88});
    makeLabel(show, "标签1", "姓名:", {26, 26, 32, 24});
    m_names = makeList(show, "组合框_姓名显示", {}, {58, 29, 104, 20});
    makeLabel(show, "标签2", "性别:", {184, 26, 32, 24});
    m_gender = makeLabel(show, "标签_性别", {}, {217, 29, 54, 19});
    auto* remove = makeButton(show, "按钮_删除", "删 除", {226, 57, 44, 20});

    auto* add = makeGroup(this, "分组框2", "增加", {8, 104, 296, 104});
    makeLabel(add, "标签4", "姓名:", {27, 37, 32, 24});
    m_newName = makeEdit(add, "编辑框_姓名加", {60, 40, 102, 20});
    makeLabel(add, "标签3", "性别:", {187, 37, 32, 24});
    m_newGender = makeList(add, "组合框_性别加", {"男", "女"}, {219, 40, 56, 20});
    // The default button: Enter anywhere in the window presses it, the name box included; nothing
    // else may press it on Enter too, or a person added would be followed by "姓名不能为空".
    auto* confirm = makeButton(add, "按钮_新增", "新 增", {223, 71, 44, 20});
    confirm->setDefault(true);

    prepare();
    connect(m_names, &QComboBox::currentIndexChanged, this, &SettingsWindow::showPerson);
    connect(confirm, &QPushButton::clicked, this, &SettingsWindow::addPerson);
    connect(remove, &QPushButton::clicked, this, &SettingsWindow::deletePerson);
}

SettingsWindow::~SettingsWindow()
{
    m_people.close();
}

void SettingsWindow::prepare()
{
    if (!m_people.open()) return;
    for (const std::string& name : m_people.names())
        m_names->addItem(fromGbk(name));
    m_names->setCurrentIndex(m_names->count() > 0 ? 0 : -1);
    showPerson();
    m_newName->setFocus();
}

void SettingsWindow::showPerson()
{
    const auto gender = m_people.show(toGbk(m_names->currentText()));
    m_gender->setText(gender ? fromGbk(*gender) : QString());
}

void SettingsWindow::addPerson()
{
    const auto name = m_people.add(toGbk(m_newName->text()), toGbk(m_newGender->currentText()));
    if (!name) return;
    m_names->addItem(fromGbk(*name));
    {
        const QSignalBlocker quiet(m_names);
        m_names->setCurrentIndex(m_names->count() - 1);
    }
    emit personAdded(fromGbk(*name));
    showPerson();
    m_newName->clear();
}

void SettingsWindow::deletePerson()
{
    const QString name = m_names->currentText();
    if (!m_people.removeShown()) return;
    m_names->removeItem(m_names->currentIndex());
    emit personRemoved(name);
    {
        const QSignalBlocker quiet(m_names);
        m_names->setCurrentIndex(m_names->count() > 0 ? 0 : -1);
    }
    showPerson();
}

} // namespace lumo::ui
