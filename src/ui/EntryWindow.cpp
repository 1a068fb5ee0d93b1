#include "ui/EntryWindow.h"

#include "ui/Banner.h"
#include "ui/Controls.h"
#include "ui/Program.h"

#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QRegularExpressionValidator>
#include <QTextEdit>

namespace lumo::ui {

EntryWindow::EntryWindow(Program& program, Mode mode, QWidget* owner)
    : QDialog(owner), m_program(program), m_mode(mode)
{
    const bool add = mode == Mode::Add;
    setObjectName(add ? "添加" : "修改");
    setWindowTitle(add ? "添加" : "修改");
    setFixedSize(add ? QSize(402, 320) : QSize(407, 322));
    setAttribute(Qt::WA_DeleteOnClose);

    // The modify window's controls sit a few pixels apart from the add window's.
    const int listHeight = add ? 21 : 24;
    const int right = add ? 220 : 222;
    const int rightWidth = add ? 167 : 170;
    // The banner stops above the first row of controls.
    placed(new Banner(add ? "添加新记录" : "修改记录", this), "图片框1", {-7, -9, 416, 124});
    makeLabel(this, "标签3", "时间:", {8, 121, 32, 21});
    m_when = placed(new QDateTimeEdit(QDateTime::currentDateTime(), this), "日期框_写", {41, 122, 107, 21});
    m_when->setDisplayFormat("yyyy-MM-dd");
    m_when->setCalendarPopup(true);
    makeLabel(this, "标签8", "姓名:", {8, 159, 32, 21});
    m_person = makeList(this, "组合框_姓名", {}, {41, 160, 107, listHeight});
    makeLabel(this, "标签1", "类别:", {8, 197, 32, 21});
    m_type = makeList(this, "组合框_类别", {"支出", "收入"}, {41, 198, 107, listHeight});
    makeLabel(this, "标签2", "金额:", {8, 237, 32, 21});
    m_amount = makeEdit(this, "编辑框_金额", {41, 238, 107, 21});
    // Only decimal-number text: digits, one point, a leading sign.
    m_amount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(R"([-+]?\d*\.?\d*)"), m_amount));
    makeLabel(this, "标签5", "事项分类:", {157, 120, 60, 21});
    m_category = makeList(this, "组合框_事项分类", {}, {right, 122, rightWidth, add ? 20 : listHeight}, true);
    makeLabel(this, "标签6", "收支对象:", {157, 160, 60, 21});
    m_counterparty =
        makeList(this, "组合框_支出对象", {}, {right, 160, rightWidth, add ? 20 : listHeight}, true);
    makeLabel(this, "标签4", "备注:", {157, 197, 60, 21});
    m_note = placed(new QTextEdit(this), "超级编辑框_备注", {right, 197, rightWidth, 62});
    m_note->setAcceptRichText(false);
    m_note->setTabChangesFocus(true);

    QPushButton* confirm;
    QPushButton* leave;
    if (add) {
        confirm = makeButton(this, "按钮_添加", "添加(&F)", {237, 264, 72, 23});
        leave = makeButton(this, "按钮_关闭", "关闭(&C)", {316, 264, 72, 23});
    } else {
        confirm = makeButton(this, "按钮_确定", "确定", {242, 265, 72, 23});
        leave = makeButton(this, "按钮_取消", "取消", {322, 265, 72, 23});
    }
    confirm->setDefault(true);
    connect(leave, &QPushButton::clicked, this, &QDialog::close);

    // The tab order of the form.
    QWidget* order[] = {m_when,         m_person, m_type,  m_amount, m_category,
                        m_counterparty, m_note,   confirm, leave};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

EntryWindow::~EntryWindow()
{
    m_program.files().selectEntryFile();
}

} // namespace lumo::ui
