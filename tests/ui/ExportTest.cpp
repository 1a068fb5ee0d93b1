// The main window's export: the save dialog, the file it writes and the messages.

#include "ProgramHarness.h"
#include "output/SpreadsheetExport.h"
#include "output/XlsWriter.h"
#include "text/GbkCodec.h"
#include "ui/FileDialogs.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QtTest/QTest>

using namespace lumo;
using namespace lumo::test;

namespace {

const Message kDone{"导出EXCEL文件成功! ", "提示:", data::MessageIcon::Information};

// Shows two rows in the list and totals of their own in the statistics panel.
void showSample(ui::MainWindow* main)
{
    std::vector<ledger::EntryRow> rows;
    for (const auto& cells :
         {std::array<const char*, 7>{"2024-05-02", "张三", "支出", "12.50", "餐饮", "饭店", "午饭"},
          std::array<const char*, 7>{"2024-05-01", "Ｔｏｍ", "收入", "3,000.00", "工资", "", ""}}) {
        ledger::EntryRow row;
        for (std::size_t i = 0; i < 7; ++i)
            row.cells.set(i, text::gbk(cells[i]));
        rows.push_back(row);
    }
    main->entryRows().clear();
    main->entryRows().fill(std::move(rows));
}

// Starts the export as a person does, with the toolbar's button.
void clickExport(ui::MainWindow* main)
{
    QAction* action = nullptr;
    for (QAction* a : main->findChild<QToolBar*>()->actions())
        if (a->text() == "F1_导出") action = a;
    QVERIFY(action);
    action->trigger();
    settle();
}

std::string fileText(const std::string& path)
{
    const auto bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

class ExportTest : public QObject
{
    Q_OBJECT

private slots:
    void cancelledDialogStartsNothing()
    {
        ProgramHarness h;
        ui::MainWindow* main = h.startSignedIn();
        QVERIFY(main);
        showSample(main);
        h.prompter.messages.clear();
        h.dialogs.answers = {QString()};
        clickExport(main);
        QCOMPARE(h.dialogs.asked, 1);
        QCOMPARE(h.dialogs.lastFilter, QString("EXCEL文件|*.XLS|EXCEL工作簿|*.XLSX|CSV文件|*.CSV"));
        QCOMPARE(h.dialogs.lastSuffix, QString(".xls"));
        QVERIFY(h.prompter.messages.empty());
    }

    // The file holds the rows and the totals the window shows, then the message comes.
    void chosenFileIsWritten()
    {
        ProgramHarness h;
        ui::MainWindow* main = h.startSignedIn();
        QVERIFY(main);
        showSample(main);
        h.prompter.messages.clear();
        const std::string target = h.dir.file("明细.xls");
        h.dialogs.answers = {QString::fromStdString(target)};
        clickExport(main);
        QCOMPARE(h.prompter.take(), kDone);

        output::XlsWriter expected;
        // The totals are those the statistics panel shows.
        const std::array<std::string, 3> totals = main->state().panelTexts();
        QCOMPARE(child<QLabel>(main, "标签_收入额")->text().toStdString(), totals[0]);
        QCOMPARE(child<QLabel>(main, "标签_剩余")->text().toStdString(), totals[2]);
        output::SpreadsheetExport(main->entryRows(), totals).fill(expected);
        QCOMPARE(expected.cellCount(), std::size_t{6 + 2 * 6 + 6});
        QVERIFY(fileText(target) == expected.fileBytes());
    }

    // The dialog gets one filter per type, each pattern in both letter cases.
    void theDialogOffersEveryType()
    {
        QCOMPARE(ui::dialogFilter("EXCEL文件|*.XLS|EXCEL工作簿|*.XLSX|CSV文件|*.CSV"),
                 QString("EXCEL文件 (*.XLS *.xls);;EXCEL工作簿 (*.XLSX *.xlsx);;CSV文件 (*.CSV *.csv)"));
        QCOMPARE(ui::dialogFilter("备份文件|*.edb;*.bak"), QString("备份文件 (*.edb *.EDB *.bak *.BAK)"));
        QCOMPARE(ui::dialogFilter("all files"), QString("all files"));
    }

    // A file named .csv or .xlsx gets that format, with its own message.
    void theExtensionChoosesTheFormat()
    {
        ProgramHarness h;
        ui::MainWindow* main = h.startSignedIn();
        QVERIFY(main);
        showSample(main);
        h.prompter.messages.clear();
        const std::string csv = h.dir.file("明细.csv");
        h.dialogs.answers = {QString::fromStdString(csv)};
        clickExport(main);
        QCOMPARE(h.prompter.take(), (Message{"导出CSV文件成功! ", "提示:", data::MessageIcon::Information}));
        QVERIFY(fileText(csv).starts_with("\xEF\xBB\xBF发生日期,姓名,"));
        const std::string xlsx = h.dir.file("明细.XLSX");
        h.dialogs.answers = {QString::fromStdString(xlsx)};
        clickExport(main);
        QCOMPARE(h.prompter.take(), kDone);
        QVERIFY(fileText(xlsx).starts_with("PK"));
    }

    void failedWriteIsAnError()
    {
        ProgramHarness h;
        ui::MainWindow* main = h.startSignedIn();
        QVERIFY(main);
        showSample(main);
        h.prompter.messages.clear();
        const std::string target = h.dir.file("missing/out.xls");
        h.dialogs.answers = {QString::fromStdString(target)};
        clickExport(main);
        const Message shown = h.prompter.take();
        QCOMPARE(shown.icon, data::MessageIcon::Error);
        QVERIFY2(shown.text.find("导出EXCEL文件失败") == 0 && shown.text.find(target) != std::string::npos,
                 shown.text.c_str());
        QVERIFY(!exists(target));
    }
};

QTEST_MAIN(ExportTest)
#include "ExportTest.moc"
