// The main window's printing: the detail table laid out from the list, the print preview and its
// commands, page setup and printing.

#include "ProgramHarness.h"
#include "text/GbkCodec.h"
#include "ui/PageView.h"
#include "ui/PrintPreviewWindow.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QToolBar>
#include <QtTest/QTest>

using namespace lumo;
using namespace lumo::test;

namespace {

// Shows `n` rows in the list, each with its number in the counterparty.
void showRows(ui::MainWindow* main, int n)
{
    std::vector<ledger::EntryRow> rows;
    for (int i = 1; i <= n; ++i) {
        ledger::EntryRow row;
        row.cells = {"2024-05-" + std::to_string(i % 28 + 10),
                     text::gbk("张三"),
                     text::gbk("支出"),
                     std::to_string(i) + ".00",
                     text::gbk("餐饮"),
                     text::gbk("对象" + std::to_string(i)),
                     ""};
        row.rowData = i;
        rows.push_back(row);
    }
    main->entryRows().clear();
    main->entryRows().fill(std::move(rows));
}

void trigger(QWidget* window, const QString& name)
{
    auto* action = window->findChild<QAction*>(name);
    QVERIFY2(action, qPrintable(name));
    action->trigger();
    settle();
}

// Opens the preview as a person does, with the toolbar's button.
ui::PrintPreviewWindow* openPreview(ProgramHarness& h, ui::MainWindow* main)
{
    for (QAction* a : main->findChild<QToolBar*>()->actions())
        if (a->text() == "F2_打印") a->trigger();
    settle();
    const auto open = h.runner.open<ui::PrintPreviewWindow>();
    return open.empty() ? nullptr : open.back();
}

// Signs in, shows `rows` rows in the list and opens their preview; null when any step failed.
ui::PrintPreviewWindow* previewOf(ProgramHarness& h, int rows)
{
    ui::MainWindow* main = h.startSignedIn();
    if (!main) return nullptr;
    showRows(main, rows);
    return openPreview(h, main);
}

// What the page-number label says, without its padding.
QString pageNumber(QWidget* preview)
{
    auto* label = child<QLabel>(preview, "页码");
    return label ? label->text().trimmed() : QString();
}

// The pixels of `area` on the screen image that are dark enough to be print (text or ruling).
int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-raw", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).remove(' ').remove('\n');
}

} // namespace

class PrintTest : public QObject
{
    Q_OBJECT

private slots:
    void previewAndItsCommands()
    {
        ProgramHarness h;
        ui::PrintPreviewWindow* w = previewOf(h, 100);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("打印预览"));
        QStringList names;
        for (QAction* a : w->findChild<QToolBar*>("打印工具栏")->actions())
            if (!a->objectName().isEmpty()) names << a->objectName();
        QCOMPARE(names, QStringList({"打印", "打印设置", "上页", "下页", "到指定页", "放大", "缩小", "等宽",
                                     "等高", "退出"}));

        // Printing set the settings it prints with.
        const output::PrintSettings& s = h.program->printSettings();
        QCOMPARE(s.paper, 0);
        QCOMPARE(s.orientation, 0);
        QCOMPARE(s.leftMargin, 80);
        QCOMPARE(s.bottomMargin, 80);
        QCOMPARE(s.printOption, 6);

        QVERIFY(w->pageCount() >= 3);
        QCOMPARE(w->currentPage(), 1);
        trigger(w, "下页");
        QCOMPARE(w->currentPage(), 2);
        trigger(w, "上页");
        trigger(w, "上页");
        QCOMPARE(w->currentPage(), 1);
        h.printDialogs.page = 3;
        trigger(w, "到指定页");
        QCOMPARE(h.printDialogs.askedCount, w->pageCount());
        QCOMPARE(w->currentPage(), 3);
        h.printDialogs.page.reset();
        trigger(w, "到指定页");
        QCOMPARE(w->currentPage(), 3);

        auto* preview = child<ui::PageView>(w, "预览");
        QVERIFY(preview);
        trigger(w, "等宽");
        QCOMPARE(preview->fit(), ui::PageView::Fit::Width);
        trigger(w, "等高");
        QCOMPARE(preview->fit(), ui::PageView::Fit::Page);
        const qreal fitted = preview->zoomFactor();
        trigger(w, "放大");
        QVERIFY(preview->zoomFactor() > fitted);
        trigger(w, "缩小");
        trigger(w, "缩小");
        QVERIFY(preview->zoomFactor() < fitted);

        trigger(w, "退出");
        QVERIFY(h.runner.open<ui::PrintPreviewWindow>().empty());
    }

    // Page setup starts from the settings and lays the pages out again on the paper chosen.
    void pageSetupChangesTheSettings()
    {
        ProgramHarness h;
        ui::PrintPreviewWindow* w = previewOf(h, 100);
        QVERIFY(w);
        const int portraitPages = w->pageCount();

        trigger(w, "打印设置"); // cancelled: nothing changes
        QCOMPARE(h.printDialogs.setUpAsked, 1);
        QCOMPARE(h.printDialogs.shownLayout.orientation(), QPageLayout::Portrait);
        QCOMPARE(h.printDialogs.shownLayout.margins(QPageLayout::Millimeter).left(), 8.0);
        QCOMPARE(h.program->printSettings().orientation, 0);

        h.printDialogs.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                                QMarginsF(10, 12, 10, 12), QPageLayout::Millimeter);
        trigger(w, "打印设置");
        const output::PrintSettings& s = h.program->printSettings();
        QCOMPARE(s.paper, 2); // A4 in the paper table
        QCOMPARE(s.orientation, 1);
        QCOMPARE(s.leftMargin, 100);
        QCOMPARE(s.topMargin, 120);
        QVERIFY(w->pageCount() > portraitPages);
    }

    // Printing draws every page on the printer chosen; a cancelled choice prints nothing.
    void printingWritesEveryPage()
    {
        ProgramHarness h;
        ui::PrintPreviewWindow* w = previewOf(h, 60);
        QVERIFY(w);
        const QString pdf = QString::fromStdString(h.dir.file("printed.pdf"));
        h.prompter.messages.clear();

        trigger(w, "打印");
        QCOMPARE(h.printDialogs.printerAsked, 1);
        QVERIFY(!QFile::exists(pdf));

        h.printDialogs.pdfFile = pdf;
        trigger(w, "打印");
        QVERIFY(QFile::exists(pdf));
        const QString text = pdfText(pdf);
        QVERIFY(text.contains("收入支出详情表"));
        QCOMPARE(text.count("发生日期姓名类别金额事项分类收支对象备注"), w->pageCount());
        for (int i = 1; i <= 60; ++i)
            QVERIFY2(text.contains(QString("%1.00餐饮对象%1").arg(i)), qPrintable(QString::number(i)));
        QVERIFY(h.prompter.messages.empty());

        // A printer that cannot be drawn on is reported, not passed over.
        h.printDialogs.pdfFile = QString::fromStdString(h.dir.file("no/such/folder/x.pdf"));
        trigger(w, "打印");
        QCOMPARE(h.prompter.messages.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(h.prompter.messages[0].title), QString("错误"));
    }

    // F2 inside the preview lays the table out again for a second preview; the first keeps its
    // own pages.
    void secondPreviewLeavesTheFirstAlone()
    {
        ProgramHarness h;
        ui::PrintPreviewWindow* first = previewOf(h, 100);
        QVERIFY(first);
        const int pages = first->pageCount();
        ui::MainWindow* main = h.mainWindow();
        showRows(main, 2);
        main->printList();
        settle();
        QCOMPARE(h.runner.open<ui::PrintPreviewWindow>().size(), std::size_t(2));
        QCOMPARE(h.runner.open<ui::PrintPreviewWindow>().back()->pageCount(), 1);
        trigger(first, "下页");
        trigger(first, "等宽");
        QCOMPARE(first->pageCount(), pages);
        QCOMPARE(first->currentPage(), 2);
    }

    // The page-number label follows the page that fills the view, whether the toolbar goes there or
    // the user scrolls there; going to a page puts its top at the top of the view.
    void pageNumberFollowsTheView()
    {
        ProgramHarness h;
        ui::PrintPreviewWindow* w = previewOf(h, 500);
        QVERIFY(w);
        auto* view = child<ui::PageView>(w, "预览");
        QVERIFY(view);
        const int pages = w->pageCount();
        QVERIFY(pages >= 8);
        QCOMPARE(view->pageCount(), pages);
        QCOMPARE(pageNumber(w), QString("第 1 页 / 共 %1 页").arg(pages));

        struct Case
        {
            int asked, shown;
        };
        for (const Case c :
             {Case{5, 5}, Case{2, 2}, Case{pages, pages}, Case{pages + 9, pages}, Case{0, 1}}) {
            h.printDialogs.page = c.asked;
            trigger(w, "到指定页");
            QCOMPARE(pageNumber(w), QString("第 %1 页 / 共 %2 页").arg(c.shown).arg(pages));
            if (c.shown < pages) QCOMPARE(view->pageRect(c.shown).top(), ui::PageView::kGap);
            QVERIFY(view->pageRect(c.shown).intersects(view->viewport()->rect()));
        }
        trigger(w, "上页");
        QCOMPARE(pageNumber(w), QString("第 1 页 / 共 %1 页").arg(pages));
        QCOMPARE(view->pageRect(1).top(), ui::PageView::kGap);

        // Scrolling by hand: to the end, back to the top, to the middle of page 4.
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCOMPARE(pageNumber(w), QString("第 %1 页 / 共 %1 页").arg(pages));
        bar->setValue(0);
        QCOMPARE(w->currentPage(), 1);
        bar->setValue(bar->value() + view->pageRect(4).center().y() - view->viewport()->height() / 2);
        QCOMPARE(pageNumber(w), QString("第 4 页 / 共 %1 页").arg(pages));
        trigger(w, "下页");
        QCOMPARE(w->currentPage(), 5);
        QCOMPARE(view->pageRect(5).top(), ui::PageView::kGap);
    }

    // Fitting to the width makes a page as wide as the view, fitting in the view shows a whole page,
    // and zooming scales the page by the toolbar's step; a fitted page follows the window's size.
    void fitsAndZoom()
    {
        ProgramHarness h;
        ui::PrintPreviewWindow* w = previewOf(h, 100);
        QVERIFY(w);
        auto* view = child<ui::PageView>(w, "预览");
        QVERIFY(view);
        const auto viewport = [&] { return view->viewport()->rect(); };
        const int gaps = 2 * ui::PageView::kGap;

        trigger(w, "等宽");
        QVERIFY(qAbs(view->pageRect(1).width() - (viewport().width() - gaps)) <= 1);
        QVERIFY(view->pageRect(1).height() > viewport().height()); // portrait paper, wider window
        w->resize(700, 700);
        settle();
        QVERIFY(qAbs(view->pageRect(1).width() - (viewport().width() - gaps)) <= 1);

        trigger(w, "等高");
        const QRect page = view->pageRect(1);
        QVERIFY(viewport().contains(page));
        QVERIFY(qAbs(page.height() - (viewport().height() - gaps)) <= 1);
        QVERIFY(view->pageRect(2).top() >= viewport().bottom() - ui::PageView::kGap); // one page in view

        trigger(w, "放大");
        QVERIFY(qAbs(view->pageRect(1).width() - page.width() * 1.25) <= 1.5);
        trigger(w, "缩小");
        trigger(w, "缩小");
        QVERIFY(qAbs(view->pageRect(1).width() - page.width() / 1.25) <= 1.5);
        QCOMPARE(view->fit(), ui::PageView::Fit::None);
        QCOMPARE(w->currentPage(), 1);

        // A landscape paper fitted to the width is wider than high.
        h.printDialogs.pageLayout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                                QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        trigger(w, "打印设置");
        trigger(w, "等宽");
        QVERIFY(view->pageRect(1).width() > view->pageRect(1).height());
        QCOMPARE(view->pageCount(), w->pageCount());
    }

    // The preview shows white pages with the printed table on a grey ground, drawing only the pages
    // in view: a list of 100,000 entries opens with its first page drawn and none of the thousands
    // of others, and going to the last page draws that one.
    void onlyThePagesInViewAreDrawn()
    {
        ProgramHarness h;
        ui::PrintPreviewWindow* w = previewOf(h, 100000);
        QVERIFY(w);
        auto* view = child<ui::PageView>(w, "预览");
        QVERIFY(view);
        const int pages = w->pageCount();
        QVERIFY(pages > 2000);
        QCOMPARE(pageNumber(w), QString("第 1 页 / 共 %1 页").arg(pages));

        QImage screen = view->viewport()->grab().toImage();
        const QRect first = view->pageRect(1) & screen.rect();
        QVERIFY(!first.isEmpty());
        QCOMPARE(qGray(screen.pixel(first.left() + 2, first.top() + 2)), 255);        // white paper
        QVERIFY(qGray(screen.pixel(first.left() - ui::PageView::kGap / 2, 5)) < 200); // grey ground
        QVERIFY(darkPixels(screen, first) > first.width() * 3);                       // table and ruling
        QVERIFY(view->pagesDrawn() >= 1);
        QVERIFY(view->pagesDrawn() <= 3);

        const int drawn = view->pagesDrawn();
        h.printDialogs.page = pages;
        trigger(w, "到指定页");
        screen = view->viewport()->grab().toImage();
        QCOMPARE(pageNumber(w), QString("第 %1 页 / 共 %1 页").arg(pages));
        QVERIFY(darkPixels(screen, view->pageRect(pages) & screen.rect()) > 0);
        QVERIFY(view->pagesDrawn() > drawn);
        QVERIFY(view->pagesDrawn() <= drawn + 3);
    }

    // An empty list previews the title and the header row on one page.
    void emptyList()
    {
        ProgramHarness h;
        ui::PrintPreviewWindow* w = previewOf(h, 0);
        QVERIFY(w);
        QCOMPARE(w->pageCount(), 1);
    }
};

QTEST_MAIN(PrintTest)
#include "PrintTest.moc"
