#pragma once

// The three panels under the main window's entry list: the detail panel (the period selector and
// the selected entry), the query panel and the statistics panel. Each lays out its own controls;
// the main window places the panels.

#include <QGroupBox>

#include "app/MainFiles.h"
#include "ledger/EntryRow.h"
#include "ledger/ListState.h"
#include "stats/Query.h"
#include "ui/EntryWindow.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QTextEdit;

namespace lumo::ui {

// "辅显区": the period selector and the values of the selected entry.
class DetailPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit DetailPanel(QWidget* parent);

    // The selector's index: 0 this month, 1 the last three months, 2 all; -1 when none.
    int period() const;
    // The values of a row, or today's date and nothing else.
    void showRow(const ledger::EntryRow& row);
    void clear();
    // The panel at a new width; the note, category and counterparty follow it.
    void setWidth(int width);

signals:
    void periodChanged();

private:
    QComboBox* m_period;
    QLabel* m_date;
    QLabel* m_person;
    QLabel* m_type;
    QLabel* m_amount;
    QLabel* m_category;
    QLabel* m_counterparty;
    QTextEdit* m_note;
};

// "查询区": the date range and the four selectors.
class QueryPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit QueryPanel(QWidget* parent);

    // The selectors' names after "全部", from the files.
    void fill(const app::Lookups& lookups);
    void addPerson(const QString& name);
    void addLookup(EntryWindow::Lookup list, const QString& name);
    // Whether any person besides "全部" is offered.
    bool hasPeople() const;
    stats::QueryConditions conditions() const;

signals:
    // "开始查询" was clicked.
    void queryAsked();

private:
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_people;
    QComboBox* m_types;
    QComboBox* m_categories;
    QComboBox* m_counterparties;
};

// "统计区": the heading and the totals of what the list shows.
class StatisticsPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit StatisticsPanel(QWidget* parent);

    void show(const ledger::ListState& state);

private:
    QLabel* m_caption;
    QLabel* m_income;
    QLabel* m_expense;
    QLabel* m_balance;
};

} // namespace lumo::ui
