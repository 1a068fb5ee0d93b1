/*
 * Shows the print layout of a grid as pages in a PageView, with a toolbar of print commands and a
 * label reading the current page and page count. The layout is built at construction and built
 * again after each page setup. The view draws each page through a function that reads `m_layout`
 * when it paints, so a new layout is drawn from then on. Page setup writes the chosen paper,
 * orientation and margins into the program's print settings and into both grids it holds, the
 * window's own and the owner's. Printing and the page number prompt go through the program's
 * dialogs.
 */
#include "ui/PrintPreviewWindow.h"

#include "output/PrintGrid.h"
#include "output/PrintSettings.h"
#include "ui/BusyPointer.h"
#include "ui/PageView.h"
#include "ui/PrintDialogs.h"
#include "ui/PrintPainter.h"
#include "ui/Program.h"

#include <QAction>
#include <QLabel>
#include <QPageLayout>
#include <QPrinterInfo>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumo::ui {

namespace {

// Factor handed to the view's zoomIn and zoomOut for each press of the zoom buttons.
constexpr double kZoomStep = 1.25;

int tenthsOfMm(double mm)
{
    // Rounds to the nearest tenth of a millimetre, e.g. 297.06 mm gives 2971.
    return static_cast<int>(std::lround(mm * 10));
}

// The printer's paper, turned and with margins, as the print settings say.
QPageLayout pageLayoutOf(const output::PrintSettings& settings, output::PaperSize paper)
{
    // The size is always built upright (short side as width), so the settings' orientation alone
    // turns it; e.g. a stored 2970 x 2100 paper becomes 210 x 297 mm before landscape is applied.
    QPageSize size(
        QSizeF(std::min(paper.width, paper.height) / 10.0, std::max(paper.width, paper.height) / 10.0),
        QPageSize::Millimeter);
    return QPageLayout(size, settings.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(settings.leftMargin / 10.0, settings.topMargin / 10.0,
                                 settings.rightMargin / 10.0, settings.bottomMargin / 10.0),
                       QPageLayout::Millimeter);
}

} // namespace

output::PaperSize defaultPrinterPaper()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    // With no default printer, or one whose default page size is empty, the program's default
    // paper is used.
    if (printer.isNull()) return output::kDefaultPaper;
    const QSizeF mm = printer.defaultPageSize().size(QPageSize::Millimeter);
    if (mm.isEmpty()) return output::kDefaultPaper;
    return {tenthsOfMm(mm.width()), tenthsOfMm(mm.height())};
}

PrintPreviewWindow::PrintPreviewWindow(Program& program, output::PrintGrid& grid, QWidget* owner)
    : QDialog(owner), m_program(program), m_ownerGrid(grid), m_grid(grid), m_printer(QPrinter::HighResolution)
{
    setObjectName("打印预览");
    setWindowTitle("打印预览");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 700);
    // Full page puts the painter's origin at the paper's top-left corner, as
    // PrintPainter::paintPage expects; the layout places its own margins.
    m_printer.setFullPage(true);

    m_preview = new PageView(this);
    m_preview->setObjectName("预览");
    m_pageNumber = new QLabel(this);
    m_pageNumber->setObjectName("页码");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar is built after the page number label exists, because the label is added to the
    // bar, and before the bar is looked up by its object name.
    buildToolbar();
    layout->addWidget(findChild<QToolBar*>("打印工具栏"));
    layout->addWidget(m_preview, 1);

    connect(m_preview, &PageView::currentPageChanged, this, &PrintPreviewWindow::showPageNumber);
    // Runs last, since it needs both the view and the label.
    layOutPages();
}

PrintPreviewWindow::~PrintPreviewWindow() = default;

void PrintPreviewWindow::buildToolbar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName("打印工具栏");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Commands with no member to call are connected below, because they take an argument or call
    // the view.
    struct Command
    {
        const char* caption;
        void (PrintPreviewWindow::*action)();
    };
    const Command commands[] = {
        {"打印", &PrintPreviewWindow::print},
        {"打印设置", &PrintPreviewWindow::setUpPage},
        {"上页", nullptr},
        {"下页", nullptr},
        {"到指定页", &PrintPreviewWindow::goToPage},
        {"放大", nullptr},
        {"缩小", nullptr},
        {"等宽", nullptr},
        {"等高", nullptr},
        {"退出", nullptr},
    };
    for (const Command& c : commands) {
        QAction* a = bar->addAction(QString::fromUtf8(c.caption));
        // The object name equals the caption so the lookup below finds each action.
        a->setObjectName(QString::fromUtf8(c.caption));
        if (c.action) connect(a, &QAction::triggered, this, c.action);
    }
    const auto action = [bar](const char* name) { return bar->findChild<QAction*>(QString::fromUtf8(name)); };
    // The view keeps the page within the pages, so these do not go past the first or last page.
    connect(action("上页"), &QAction::triggered, this, [this] { goTo(currentPage() - 1); });
    connect(action("下页"), &QAction::triggered, this, [this] { goTo(currentPage() + 1); });
    connect(action("放大"), &QAction::triggered, this, [this] { m_preview->zoomIn(kZoomStep); });
    connect(action("缩小"), &QAction::triggered, this, [this] { m_preview->zoomOut(kZoomStep); });
    connect(action("等宽"), &QAction::triggered, m_preview, &PageView::fitToWidth);
    connect(action("等高"), &QAction::triggered, m_preview, &PageView::fitInView);
    // With WA_DeleteOnClose set, closing also deletes the window.
    connect(action("退出"), &QAction::triggered, this, &QDialog::close);
    bar->addSeparator();
    bar->addWidget(m_pageNumber);
}

void PrintPreviewWindow::layOutPages()
{
    BusyPointer busy;
    // Replaces the previous layout; the painter function reads `m_layout` through `this` when it
    // draws, so it always draws the current one.
    m_layout = std::make_unique<output::PrintLayout>(m_grid, printedTextWidth());
    // The view draws the pages it shows, one at a time, as it is painted.
    const output::PaperSize paper = m_layout->paper();
    m_preview->setPages(pageCount(), QSize(paper.width, paper.height),
                        [this](QPainter& painter, int index, double dotsPerTenthMm) {
                            PrintPainter(*m_layout).paintPage(painter, index, dotsPerTenthMm);
                        });
    // Updates the label with the new page count.
    showPageNumber();
}

int PrintPreviewWindow::pageCount() const
{
    return static_cast<int>(m_layout->pages().size());
}

int PrintPreviewWindow::currentPage() const
{
    return m_preview->currentPage();
}

void PrintPreviewWindow::goTo(int page)
{
    m_preview->setCurrentPage(page);
    // The label is set here directly as well as through the view's currentPageChanged signal.
    showPageNumber();
}

void PrintPreviewWindow::showPageNumber()
{
    m_pageNumber->setText(QString(" 第 %1 页 / 共 %2 页 ").arg(currentPage()).arg(pageCount()));
}

void PrintPreviewWindow::print()
{
    // Cancelling the printer choice prints nothing.
    if (!m_program.printDialogs().choosePrinter(this, m_printer)) return;
    bool printed = false;
    {
        // The busy pointer ends with this block, so it is gone before any error message shows.
        BusyPointer busy;
        printed = PrintPainter(*m_layout).paintAll(m_printer);
    }
    // A printer that cannot be drawn on (a file that cannot be written, a printer gone) says so.
    if (!printed) m_program.prompter().error("打印失败: 无法在所选打印机上打印", "错误");
}

void PrintPreviewWindow::setUpPage()
{
    output::PrintSettings& settings = m_program.printSettings();
    // The printer is first set from the current settings so the dialog opens on them.
    m_printer.setPageLayout(pageLayoutOf(settings, m_grid.paper()));
    if (!m_program.printDialogs().setUpPage(this, m_printer)) return;

    const QPageLayout chosen = m_printer.pageLayout();
    const QPageSize size = chosen.pageSize();
    // The search skips the table's first entry, which stands for the printer's own paper and is
    // chosen below when no entry matches the Windows paper code.
    const auto known =
        std::find_if(output::kPapers.begin() + 1, output::kPapers.end(),
                     [&](const output::Paper& p) { return p.windowsCode == size.windowsId(); });
    if (known != output::kPapers.end()) {
        settings.paper = static_cast<std::int32_t>(known - output::kPapers.begin());
    } else {
        // A paper the table does not name is used as the printer's own paper.
        settings.paper = 0;
        const QSizeF mm = size.size(QPageSize::Millimeter);
        // The size is written into both grids so the owner prints on the same paper.
        m_grid.setPrinterPaper({tenthsOfMm(mm.width()), tenthsOfMm(mm.height())});
        m_ownerGrid.setPrinterPaper({tenthsOfMm(mm.width()), tenthsOfMm(mm.height())});
    }
    settings.orientation = chosen.orientation() == QPageLayout::Landscape ? 1 : 0;
    const QMarginsF margins = chosen.margins(QPageLayout::Millimeter);
    settings.leftMargin = tenthsOfMm(margins.left());
    settings.topMargin = tenthsOfMm(margins.top());
    settings.rightMargin = tenthsOfMm(margins.right());
    settings.bottomMargin = tenthsOfMm(margins.bottom());
    // The settings go into both grids, then the pages are laid out again for the preview.
    m_grid.applySettings(settings);
    m_ownerGrid.applySettings(settings);
    layOutPages();
}

void PrintPreviewWindow::goToPage()
{
    // Cancelling leaves the current page as it was.
    if (const std::optional<int> page = m_program.printDialogs().pageNumber(this, currentPage(), pageCount()))
        goTo(*page);
}

} // namespace lumo::ui
