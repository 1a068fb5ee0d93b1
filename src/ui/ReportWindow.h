#pragma once

#include <QWidget>

#include "stats/Report.h"
#include "stats/ReportSelection.h"

#include <string>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace lumo::ui {

class GroupTab;
class Program;
class TrendTab;

// "收支分析": the analysis report of a period, of everyone or of one person, by category, by
// counterparty, by person and as a twelve-month trend. Opened from the toolbar it stands alone;
// from F12 it is owned by the main window. Not modal. Every change of the period, the days, the
// person or the trend's category computes the report again in one scan of the entry file; the
// tabs and their flow selectors only draw it. A click on a slice, a bar or a table row asks the
// main window to list those entries.
class ReportWindow : public QWidget
{
    Q_OBJECT

public:
    ReportWindow(Program& program, QWidget* owner);

    // The report on show.
    const stats::Report& report() const { return m_report; }

signals:
    void selectionChosen(const lumo::stats::ReportSelection& selection);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPeopleList();
    std::vector<std::string> categories();
    stats::ReportRequest request() const;
    void recompute();
    void showSummary();
    void exportReport();

    Program& m_program;
    QComboBox* m_period;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_people;
    QPushButton* m_export;
    QLabel* m_summary;
    QTabWidget* m_tabs;
    GroupTab* m_groups[3];
    TrendTab* m_trend;
    stats::Report m_report;
};

} // namespace lumo::ui
