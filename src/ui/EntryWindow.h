#pragma once

#include <QDialog>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QTextEdit;

namespace lumo::ui {

class Program;

// "添加" and "修改": the same controls, to write a new entry or to correct the selected one.
class EntryWindow : public QDialog
{
    Q_OBJECT

public:
    enum class Mode
    {
        Add,
        Modify,
    };

    EntryWindow(Program& program, Mode mode, QWidget* owner);
    ~EntryWindow() override;

    Mode mode() const { return m_mode; }

private:
    Program& m_program;
    Mode m_mode;
    QDateTimeEdit* m_when;
    QComboBox* m_person;
    QComboBox* m_type;
    QLineEdit* m_amount;
    QComboBox* m_category;
    QComboBox* m_counterparty;
    QTextEdit* m_note;
};

} // namespace lumo::ui
