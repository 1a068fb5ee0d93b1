#include "ui/EntryWindow.h"

#include "ledger/AmountText.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"
#include "ui/Banner.h"
#include "ui/Controls.h"
#include "ui/GbkString.h"
#include "ui/Program.h"

#include <QFocusEvent>

#include <QDateTimeEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QValidator>

#include <cmath>

namespace lumo::ui {

namespace {

// What the amount box takes: decimal-number text only, digits, one point and a leading sign.
// Full-width forms, as a Chinese input method types them ("１２３．５"), are taken as their ASCII
// forms, and commas are taken out, so that a pasted grouped amount ("1,234.5") comes in whole while
// a typed comma goes nowhere.
class AmountValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        static const QRegularExpression number(
            QRegularExpression::anchoredPattern(R"([-+]?[0-9]*\.?[0-9]*)"));
        QString plain;
        int cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            char16_t c = input[i].unicode();
            // U+FF01..U+FF5E are the full-width forms of "!" to "~".
            if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);
            if (c == u',') {
                if (i < pos) --cursor;
                continue;
            }
            plain += QChar(c);
        }
        if (!number.match(plain).hasMatch()) return Invalid;
        input = plain;
        pos = cursor;
        return Acceptable;
    }
};

} // namespace

EntryWindow::EntryWindow(Program& program, Mode mode, QWidget* owner,
                         const std::optional<ledger::EntryRow>& row)
    : QDialog(owner), m_program(program), m_mode(mode), m_row(row), m_editor(program.core().entryEditor())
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
    takeEveryStoredDay(m_when);
    m_when->setDisplayFormat("yyyy-MM-dd");
    m_when->setCalendarPopup(true);
    makeLabel(this, "标签8", "姓名:", {8, 159, 32, 21});
    m_person = makeList(this, "组合框_姓名", {}, {41, 160, 107, listHeight});
    makeLabel(this, "标签1", "类别:", {8, 197, 32, 21});
    m_type = makeList(this, "组合框_类别", {"支出", "收入"}, {41, 198, 107, listHeight});
    makeLabel(this, "标签2", "金额:", {8, 237, 32, 21});
    m_amount = makeEdit(this, "编辑框_金额", {41, 238, 107, 21});
    m_amount->setValidator(new AmountValidator(m_amount));
    makeLabel(this, "标签5", "事项分类:", {157, 120, 60, 21});
    m_category = makeList(this, "组合框_事项分类", {}, {right, 122, rightWidth, add ? 20 : listHeight}, true);
    makeLabel(this, "标签6", "收支对象:", {157, 160, 60, 21});
    m_counterparty =
        makeList(this, "组合框_支出对象", {}, {right, 160, rightWidth, add ? 20 : listHeight}, true);
    makeLabel(this, "标签4", "备注:", {157, 197, 60, 21});
    m_note = placed(new QTextEdit(this), "超级编辑框_备注", {right, 197, rightWidth, 62});
    m_note->setAcceptRichText(false);
    m_note->setTabChangesFocus(true);
    // A name typed is added to the lists once it is stored, not when Enter is pressed in its box.
    m_category->setInsertPolicy(QComboBox::NoInsert);
    m_counterparty->setInsertPolicy(QComboBox::NoInsert);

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
    connect(confirm, &QPushButton::clicked, this, add ? &EntryWindow::addEntry : &EntryWindow::modifyEntry);
    connect(m_type, &QComboBox::currentIndexChanged, this, &EntryWindow::colourType);
    m_amount->installEventFilter(this);

    // The tab order of the form.
    QWidget* order[] = {m_when,         m_person, m_type,  m_amount, m_category,
                        m_counterparty, m_note,   confirm, leave};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    prepare();
}

void EntryWindow::prepare()
{
    app::Lookups lookups;
    m_editor.openLookups(&lookups);
    for (const auto& c : lookups.categories)
        m_category->addItem(fromGbk(c));
    for (const auto& c : lookups.counterparties)
        m_counterparty->addItem(fromGbk(c));
    if (m_mode == Mode::Modify && m_row) {
        fillForModify(app::formOf(*m_row), std::move(lookups.people));
    } else {
        for (const auto& p : lookups.people)
            m_person->addItem(fromGbk(p));
        m_person->setCurrentIndex(m_person->count() > 0 ? 0 : -1);
        m_category->setCurrentIndex(-1);
        m_counterparty->setCurrentIndex(-1);
    }
    colourType();
    m_amount->setFocus();
}

void EntryWindow::fillForModify(const app::EntryForm& form, std::vector<std::string> people)
{
    const store::ole::CivilDateTime day = store::ole::dateOf(form.date);
    m_when->setDate(QDate(day.year, day.month, day.day));
    const int person = app::EntryEditor::personIndex(people, form.person);
    for (const auto& p : people)
        m_person->addItem(fromGbk(p));
    m_person->setCurrentIndex(person);
    m_type->setCurrentIndex(form.type == text::gbk("支出") ? 0 : 1);
    // An amount that is no number (a damaged file's) is nothing to correct: the box starts empty.
    if (std::isfinite(m_row->amount)) showAmount(fromGbk(form.amountText));
    m_category->setEditText(fromGbk(form.category));
    m_counterparty->setEditText(fromGbk(form.counterparty));
    m_note->setPlainText(fromGbk(form.note));
}

void EntryWindow::colourType()
{
    // Add: red for expense, green for income. Modify: blue for expense, red for income.
    const bool expense = m_type->currentIndex() == 0;
    const char* colour = m_mode == Mode::Add ? (expense ? "rgb(255, 0, 0)" : "rgb(0, 255, 0)")
                                             : (expense ? "rgb(0, 0, 255)" : "rgb(255, 0, 0)");
    const QString sheet = QString("color: %1;").arg(colour);
    m_type->setStyleSheet(sheet);
    m_amount->setStyleSheet(sheet);
}

bool EntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the amount box tidies its text: decimals filled in, thousands grouped.
    if (watched == m_amount && event->type() == QEvent::FocusOut)
        showAmount(fromGbk(ledger::tidyAmountBox(toGbk(m_amount->text()))));
    return QDialog::eventFilter(watched, event);
}

void EntryWindow::showAmount(const QString& text)
{
    // Put in past the validator, which would take the grouping commas out again.
    const QValidator* validator = m_amount->validator();
    m_amount->setValidator(nullptr);
    m_amount->setText(text);
    m_amount->setValidator(validator);
}

app::EntryForm EntryWindow::form() const
{
    const QDate d = m_when->date();
    return {store::ole::fromCivil(d.year(), d.month(), d.day()),
            m_person->currentIndex() < 0 ? std::string() : toGbk(m_person->currentText()),
            toGbk(m_type->currentText()),
            toGbk(m_amount->text()),
            toGbk(m_category->currentText()),
            toGbk(m_counterparty->currentText()),
            toGbk(m_note->toPlainText())};
}

void EntryWindow::appendLookups(const app::EntryEditor::NewLookups& added)
{
    const auto append = [this](QComboBox* list, Lookup which, const std::string& name) {
        const QString text = fromGbk(name);
        // The name is new to the file; the list may offer it already all the same (its file was
        // made again since the window opened).
        if (list->findText(text) < 0) {
            const QString typed = list->currentText();
            list->addItem(text);
            list->setEditText(typed);
        }
        emit lookupAdded(which, text);
    };
    if (added.category) append(m_category, Lookup::Category, *added.category);
    if (added.counterparty) append(m_counterparty, Lookup::Counterparty, *added.counterparty);
}

void EntryWindow::addEntry()
{
    const auto result = m_editor.add(form());
    if (!result) return;
    appendLookups(result->added);
    emit entryAdded(result->row);
    resetForNextEntry();
}

void EntryWindow::resetForNextEntry()
{
    m_when->setDateTime(QDateTime::currentDateTime());
    m_type->setCurrentIndex(0);
    colourType();
    m_amount->clear();
    m_note->clear();
    m_amount->setFocus();
}

void EntryWindow::modifyEntry()
{
    if (!m_row) return;
    const auto result = m_editor.modify(form(), *m_row);
    switch (result.focus) {
    case app::EntryEditor::Focus::Amount: m_amount->setFocus(); break;
    case app::EntryEditor::Focus::Note: m_note->setFocus(); break;
    case app::EntryEditor::Focus::None: break;
    }
    if (result.gone) {
        // The entry is no longer there: the list is filled again from the file.
        emit entryGone();
        close();
        return;
    }
    if (!result.written) return;
    appendLookups(result.added);
    emit entryModified(result.row);
    close();
}

} // namespace lumo::ui
