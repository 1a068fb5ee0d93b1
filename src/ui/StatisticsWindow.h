#pragma once

#include <QWidget>

class QComboBox;

namespace lumo::ui {

class Program;

// "Pavo_年度财政收入支出统计": the yearly chart of monthly income, expense and balance. Opened
// from the toolbar or the tray it stands alone; from F9 it is owned by the main window. Neither is
// modal.
class StatisticsWindow : public QWidget
{
    Q_OBJECT

public:
    StatisticsWindow(Program& program, QWidget* owner);

private:
    Program& m_program;
    QComboBox* m_years;
    QWidget* m_chart;
};

} // namespace lumo::ui
