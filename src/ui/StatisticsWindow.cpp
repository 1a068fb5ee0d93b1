#include "ui/StatisticsWindow.h"

#include "ui/Controls.h"
#include "ui/Program.h"

#include <QLineEdit>

namespace lumo::ui {

StatisticsWindow::StatisticsWindow(Program& program, QWidget* owner)
    : QWidget(owner, Qt::Window), m_program(program)
{
    setObjectName("Pavo_年度财政收入支出统计");
    setWindowTitle("Pavo_年度财政收入支出统计");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(909, 527);
    m_chart = placed(new QWidget(this), "曲线图控件1", {11, 16, 888, 472});
    m_years = makeList(this, "组合框_年份", {}, {814, 9, 62, 20});
    for (const char* name : {"编辑框1", "编辑框2"})
        makeEdit(this, name, {0, 0, 0, 0})->hide();
}

} // namespace lumo::ui
