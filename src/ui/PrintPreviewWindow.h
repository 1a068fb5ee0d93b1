#pragma once

#include "output/PrintGrid.h"
#include "output/PrintLayout.h"

#include <QDialog>
#include <QPrinter>

#include <memory>

class QLabel;

namespace lumo::ui {

class PageView;
class Program;

// "打印预览": the pages of a print grid as they will come out of the printer, with the commands to
// print, set up the page, move between pages, zoom and fit. The window lays out a copy of the grid,
// so a grid built again meanwhile (F2 works in every window) leaves its pages alone. Page setup
// changes the program's print settings and the grid's, and lays the pages out again.
class PrintPreviewWindow : public QDialog
{
    Q_OBJECT

public:
    PrintPreviewWindow(Program& program, output::PrintGrid& grid, QWidget* owner);
    ~PrintPreviewWindow() override;

    int pageCount() const;
    int currentPage() const;

private:
    void buildToolbar();
    void layOutPages();
    void showPageNumber();
    void print();
    void setUpPage();
    void goToPage();
    void goTo(int page);

    Program& m_program;
    output::PrintGrid& m_ownerGrid;
    output::PrintGrid m_grid;
    QPrinter m_printer;
    std::unique_ptr<output::PrintLayout> m_layout;
    PageView* m_preview;
    QLabel* m_pageNumber;
};

// The paper the default printer uses, or A4 when there is no printer.
output::PaperSize defaultPrinterPaper();

} // namespace lumo::ui
