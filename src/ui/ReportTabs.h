#pragma once

#include <QWidget>

#include "stats/Report.h"
#include "stats/ReportSelection.h"

#include <optional>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QTableWidget;

namespace lumo::ui {

// One view of the analysis window, by category, counterparty or person: a flow selector, a donut
// of the groups' shares and the ranked table with the flow's total last. Choosing the other flow
// only redraws; the report is the window's.
class GroupTab : public QWidget
{
    Q_OBJECT

public:
    // The controls' names: the flow selector, the chart and the table.
    struct Names
    {
        const char* flow;
        const char* chart;
        const char* table;
    };
    GroupTab(stats::ReportField field, Names names, QWidget* parent);

    // Shows the view of this report; the report must stay alive until the next call.
    void draw(const stats::Report& report);

signals:
    // A slice or a table row (not the total row) was clicked: its entries.
    void selectionChosen(const lumo::stats::ReportSelection& selection);

private:
    void redraw();
    void choose(int row);

    stats::ReportField m_field;
    const stats::Report* m_report = nullptr;
    QComboBox* m_flow;
    QChartView* m_view;
    QChart* m_chart;
    QTableWidget* m_table;
};

// The trend: a category selector and the income and expense of the twelve months as bars, with each
// flow's monthly average as a line.
class TrendTab : public QWidget
{
    Q_OBJECT

public:
    // `categories` (GBK) follow "全部" in the selector.
    TrendTab(const std::vector<std::string>& categories, QWidget* parent);

    // The chosen category (GBK), none for "全部".
    std::optional<std::string> category() const;
    void draw(const stats::Report& report);

signals:
    // Another category was chosen: the report must be computed again.
    void categoryChanged();
    // A bar was clicked: the entries of that month and flow.
    void selectionChosen(const lumo::stats::ReportSelection& selection);

private:
    const stats::Report* m_report = nullptr;
    QComboBox* m_category;
    QChartView* m_view;
    QChart* m_chart;
};

} // namespace lumo::ui
