#pragma once

#include <QWidget>

class QComboBox;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace lumo::stats {
struct ValueAxis;
}

namespace lumo::ui {

class Program;

// "Pavo_年度财政收入支出统计": the yearly chart of monthly income, expense and balance, of everyone
// or of one person. Opened from the toolbar or the tray it stands alone; from F9 it is owned by the
// main window. Neither is modal. The year and people lists are built once when the window opens;
// every choice of a year or a person reads the entry file afresh.
class StatisticsWindow : public QWidget
{
    Q_OBJECT

public:
    StatisticsWindow(Program& program, QWidget* owner);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUpChart();
    void buildYearList();
    void buildPeopleList();
    void drawYear(int index);
    void showAxis(const stats::ValueAxis& axis);

    Program& m_program;
    QComboBox* m_years;
    QComboBox* m_people;
    QChartView* m_chartView;
    QChart* m_chart;
    QLineSeries* m_series[3];
    QValueAxis* m_valueAxis;
};

} // namespace lumo::ui
