#pragma once

#include <QDialog>

#include "app/BillImport.h"
#include "app/ImportPreview.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace lumo::ui {

class Program;

// "导入账单": the preview of a bill before it is imported. Every row with its date, type, amount,
// category, counterparty and note, marked 新增, 重复 or 跳过 (with the reason); new rows are ticked,
// and the person may untick them or tick a duplicate. The columns of a bill whose layout is not an
// app's are chosen here; category rules are added and removed here and kept in the data folder.
// "导入" adds the ticked rows as entries of the chosen household member, in one change.
class ImportWindow : public QDialog
{
    Q_OBJECT

public:
    // The bill's table and the entries already in the file were read by the caller; people are
    // the party file's names (GBK).
    ImportWindow(Program& program, const QString& fileName, bills::BillTable table, bills::KnownEntries known,
                 const std::vector<std::string>& people, QWidget* owner);
    ~ImportWindow() override;

    // Asks for a bill file and reads it, with the entries already in the entry file; the window
    // to show, or nothing when there is nothing to show (a cancel, or the message has been shown).
    static ImportWindow* prepare(Program& program, QWidget* owner);

    const app::ImportPreview& preview() const { return *m_preview; }

signals:
    // Entries were added (the outcome holds their ids and values).
    void imported(const lumo::app::BillImport::Outcome& outcome);

private:
    void buildColumnChoices(QWidget* box);
    void showColumns();
    void showRows();
    void showRules();
    void showCounts();
    void addRule();
    void removeRule();
    void saveRules();
    void runImport();

    Program& m_program;
    std::unique_ptr<app::BillImport> m_import;
    std::unique_ptr<app::ImportPreview> m_preview;
    QLabel* m_layoutNote;
    QComboBox* m_person;
    QSpinBox* m_headerRow;
    std::array<QComboBox*, bills::kBillFields> m_columns{};
    QLineEdit* m_ruleText;
    QLineEdit* m_ruleCategory;
    QListWidget* m_rules;
    QTableWidget* m_table;
    QLabel* m_counts;
    QPushButton* m_importButton;
    bool m_filling = false; // the table is being filled: its item changes are not the person's
};

} // namespace lumo::ui
