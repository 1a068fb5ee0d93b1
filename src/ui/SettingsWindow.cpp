#include "ui/SettingsWindow.h"

#include "data/DataFiles.h"
#include "data/Schema.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"

namespace lumo::ui {

using data::DataFile;

SettingsWindow::SettingsWindow(Program& program, QWidget* owner) : QDialog(owner), m_program(program)
{
    setObjectName("系统设置");
    setWindowTitle("系统设置");
    setFixedSize(316, 241);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* show = makeGroup(this, "分组框1", "显示", {8, 8, 296, 88});
    makeLabel(show, "标签1", "姓名:", {26, 26, 32, 24});
    m_people = makeList(show, "组合框_姓名显示", {}, {58, 29, 104, 20});
    makeLabel(show, "标签2", "性别:", {184, 26, 32, 24});
    m_gender = makeLabel(show, "标签_性别", {}, {217, 29, 54, 19});
    makeButton(show, "按钮_删除", "删 除", {226, 57, 44, 20});

    auto* add = makeGroup(this, "分组框2", "增加", {8, 104, 296, 104});
    makeLabel(add, "标签4", "姓名:", {27, 37, 32, 24});
    m_newName = makeEdit(add, "编辑框_姓名加", {60, 40, 102, 20});
    makeLabel(add, "标签3", "性别:", {187, 37, 32, 24});
    makeList(add, "组合框_性别加", {"男", "女"}, {219, 40, 56, 20});
    makeButton(add, "按钮_新增", "新 增", {223, 71, 44, 20})->setDefault(true);

    prepare();
    connect(m_people, &QComboBox::currentIndexChanged, this, &SettingsWindow::showPerson);
}

SettingsWindow::~SettingsWindow()
{
    // Only the window that opened the party file closes it: a second settings window opened over
    // the first (F3 inside it) must not take the file away from under the first.
    if (m_fileOpen) m_program.store().close(data::selectName(DataFile::Party));
    m_program.files().selectEntryFile();
}

void SettingsWindow::prepare()
{
    store::RecordStore& store = m_program.store();
    if (!data::createIfMissing(store, m_program.runDir(), DataFile::Party)) {
        m_program.prompter().error("创建数据库失败, 未知错误!", "错误:");
        return;
    }
    if (!data::openDataFile(store, m_program.runDir(), DataFile::Party)) {
        m_program.prompter().error("打开数据库失败, 未知错误!", "错误:");
        return;
    }
    m_fileOpen = true;
    const std::int32_t count = store.recordCount();
    for (std::int32_t i = 1; i <= count; ++i) {
        store.goTo(i);
        m_people->addItem(fromGbk(store.readField(data::field::partyName()).text()));
    }
    m_people->setCurrentIndex(m_people->count() > 0 ? 0 : -1);
    showPerson();
    m_newName->setFocus();
}

void SettingsWindow::showPerson()
{
    if (!m_fileOpen) return;
    store::RecordStore& store = m_program.store();
    const std::string name = toGbk(m_people->currentText());
    store.goFirst();
    if (store.find([&] { return store.readField(data::field::partyName()).text() == name; }))
        m_gender->setText(fromGbk(store.readField(data::field::gender()).text()));
    else
        m_gender->clear();
}

} // namespace lumo::ui
