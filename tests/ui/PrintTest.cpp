// The main window's printing: the detail table laid out from the list, the print preview and its
// commands, page setup and printing.

#include "ProgramHarness.h"
#include "text/GbkCodec.h"
#include "ui/PrintPreviewWindow.h"

#include <QAction>
#include <QPrintPreviewWidget>
#include <QProcess>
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

        auto* preview = w->findChild<QPrintPreviewWidget*>();
        trigger(w, "等宽");
        QCOMPARE(preview->zoomMode(), QPrintPreviewWidget::FitToWidth);
        trigger(w, "等高");
        QCOMPARE(preview->zoomMode(), QPrintPreviewWidget::FitInView);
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
