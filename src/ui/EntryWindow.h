#pragma once

// Qt first: moc stumbles over the standard <concepts> header when a core header brings it in
// before any Qt or string header.
#include <QDialog>

#include "app/EntryEditor.h"
#include "ledger/EntryRow.h"

#include <optional>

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

    // For modify, `row` is the selected row of the entry list.
    EntryWindow(Program& program, Mode mode, QWidget* owner, const std::optional<ledger::EntryRow>& row = {});

    Mode mode() const { return m_mode; }

    // What a lookup name added was added to.
    enum class Lookup
    {
        Category,
        Counterparty,
    };

signals:
    // An entry was written; `row` is its list row, read back from the record.
    void entryAdded(const lumo::ledger::EntryRow& row);
    void entryModified(const lumo::ledger::EntryRow& row);
    // The entry to modify was deleted by another process meanwhile.
    void entryGone();
    // A category or counterparty was stored in its lookup file for the first time.
    void lookupAdded(lumo::ui::EntryWindow::Lookup list, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepare();
    void fillForModify(const app::EntryForm& form, std::vector<std::string> people);
    void colourType();
    // Puts a text into the amount box as it is: a tidied amount keeps its grouping.
    void showAmount(const QString& text);
    app::EntryForm form() const;
    void addEntry();
    void modifyEntry();
    void appendLookups(const app::EntryEditor::NewLookups& added);
    void resetForNextEntry();

    Program& m_program;
    Mode m_mode;
    std::optional<ledger::EntryRow> m_row;
    app::EntryEditor m_editor;
    QDateTimeEdit* m_when;
    QComboBox* m_person;
    QComboBox* m_type;
    QLineEdit* m_amount;
    QComboBox* m_category;
    QComboBox* m_counterparty;
    QTextEdit* m_note;
};

} // namespace lumo::ui
