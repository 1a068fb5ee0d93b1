// The import window as a person uses it: Ctrl+I asks for a bill, the preview lists its rows with
// what becomes of each, ticks and rules change what is imported, and "导入" adds the ticked rows
// to the entry file and the list.

#include "ui/ImportWindow.h"
#include "ProgramHarness.h"
#include "app/ImportRules.h"
#include "common/SampleBills.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest/QTest>

#include <fstream>

using namespace lumo;
using namespace lumo::test;

namespace {

const std::vector<BillLine> kLines = {
    {"2024-05-03 12:30:01", "楼下面馆", "牛肉面", "支出", "25.00", "支付成功", "4200001", ""},
    {"2024-05-04 09:00:00", "咖啡店", "拿铁", "支出", "18.00", "支付成功", "4200002", ""},
    {"2024-05-05 10:00:00", "超市", "日用品", "支出", "88.80", "已全额退款", "4200003", ""},
    {"2024-05-06 11:00:00", "张三", "转账", "收入", "500.00", "已存入零钱", "4200004", ""},
};

std::string writeBill(ProgramHarness& h, const std::string& name, const std::string& bytes)
{
    const std::string path = h.dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

ui::ImportWindow* openImport(ProgramHarness& h, ui::MainWindow* main, const std::string& file)
{
    h.dialogs.answers = {QString::fromStdString(file)};
    pressKey(main->entryList(), Qt::Key_I, Qt::ControlModifier);
    settle();
    const auto open = h.runner.open<ui::ImportWindow>();
    return open.empty() ? nullptr : open.back();
}

QString tableText(QTableWidget* table, int row, int column)
{
    return table->item(row, column)->text();
}

} // namespace

class ImportWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void previewTicksRulesAndImport()
    {
        ProgramHarness h;
        // An entry typed by hand that the bill's fourth row repeats.
        {
            store::RecordStore store;
            data::makeDataFolder(h.runDir());
            QVERIFY(data::createIfMissing(store, h.runDir(), data::DataFile::Entry));
            QVERIFY(data::openDataFile(store, h.runDir(), data::DataFile::Entry));
            QVERIFY(store.addRecord({store::DateTime{store::ole::fromCivil(2024, 5, 6)}, text::gbk("张三"),
                                     text::gbk("收入"), 500.0, text::gbk("转账"), text::gbk("张三"),
                                     text::gbk("手记")}));
        }
        ui::MainWindow* main = h.startSignedIn();
        QVERIFY(main);
        ui::ImportWindow* w = openImport(h, main, writeBill(h, "bill.csv", firstAppBill(kLines)));
        QVERIFY(w);
        QCOMPARE(h.dialogs.lastFilter, QString("账单文件|*.CSV;*.XLSX|CSV文件|*.CSV|EXCEL工作簿|*.XLSX"));
        QCOMPARE(child<QLabel>(w, "标签_格式")->text(), QString("账单格式: 微信支付账单"));
        auto* table = child<QTableWidget>(w, "表格_导入");
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(tableText(table, 0, 2), QString("新增"));
        QCOMPARE(tableText(table, 0, 8), QString("牛肉面 单号:4200001"));
        QCOMPARE(tableText(table, 2, 2), QString("跳过"));
        QCOMPARE(tableText(table, 2, 8), QString("交易未完成或已退款"));
        QCOMPARE(tableText(table, 3, 2), QString("重复"));
        QCOMPARE(table->item(3, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(child<QLabel>(w, "标签_合计")->text(),
                 QString("预览 (未导入): 新增 2 条, 跳过 1 条, 重复 1 条"));

        // The noodles are left out; coffee gets its category from a new rule, which is kept.
        table->item(0, 0)->setCheckState(Qt::Unchecked);
        child<QLineEdit>(w, "文本框_规则_包含")->setText("咖啡");
        child<QLineEdit>(w, "文本框_规则_分类")->setText("饮品");
        QTest::mouseClick(child<QPushButton>(w, "按钮_添加规则"), Qt::LeftButton);
        QCOMPARE(tableText(table, 1, 6), QString("饮品"));
        QCOMPARE(table->item(0, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(child<QListWidget>(w, "列表_规则")->count(), 1);
        QCOMPARE(app::loadImportRules(h.runDir()).size(), 1u);
        QCOMPARE(child<QLabel>(w, "标签_合计")->text(),
                 QString("预览 (未导入): 新增 1 条, 跳过 2 条, 重复 1 条"));

        h.prompter.messages.clear();
        QTest::mouseClick(child<QPushButton>(w, "按钮_导入"), Qt::LeftButton);
        settle();
        QCOMPARE(h.prompter.take().text, std::string("导入完成: 新增 1 条, 跳过 2 条, 重复 1 条"));
        QVERIFY(h.runner.open<ui::ImportWindow>().empty());
        // The list shows the file as it is now.
        const Records entries = readRecords(h.runDir(), data::DataFile::Entry);
        QCOMPARE(entries.size(), std::size_t(2));
        QCOMPARE(entries[1][5], std::string("咖啡店"));
        QCOMPARE(entries[1][4], std::string("饮品"));
        QCOMPARE(child<QLabel>(main, "状态条1_2")->text(), QString("总计条数:2"));

        // The import is one step to take back, and to do again.
        QCOMPARE(h.program->core().history().undoName().value_or(""), std::string("导入 1 条记录"));
        pressKey(main->entryList(), Qt::Key_Z, Qt::ControlModifier);
        settle();
        QCOMPARE(readRecords(h.runDir(), data::DataFile::Entry).size(), std::size_t(1));
        QCOMPARE(child<QLabel>(main, "状态条1_2")->text(), QString("总计条数:1"));
        pressKey(main->entryList(), Qt::Key_Y, Qt::ControlModifier);
        settle();
        QCOMPARE(readRecords(h.runDir(), data::DataFile::Entry).size(), std::size_t(2));
    }

    void anotherLayoutWaitsForItsColumns()
    {
        ProgramHarness h;
        ui::MainWindow* main = h.startSignedIn();
        QVERIFY(main);
        ui::ImportWindow* w = openImport(
            h, main, writeBill(h, "bank.csv", "记账日,摘要,发生额,对手\n2024-05-01,工资,8000,公司\n"));
        QVERIFY(w);
        QCOMPARE(child<QLabel>(w, "标签_格式")->text(),
                 QString("账单格式: 未识别, 请选择日期和金额所在的列"));
        QVERIFY(!child<QPushButton>(w, "按钮_导入")->isEnabled());
        auto* time = child<QComboBox>(w, "组合框_列_日期");
        QCOMPARE(time->itemText(1), QString("第1列 记账日"));
        time->setCurrentIndex(1);
        emit time->activated(1);
        auto* amount = child<QComboBox>(w, "组合框_列_金额");
        amount->setCurrentIndex(3);
        emit amount->activated(3);
        QCOMPARE(child<QTableWidget>(w, "表格_导入")->rowCount(), 1);
        QVERIFY(child<QPushButton>(w, "按钮_导入")->isEnabled());
    }

    void unreadableBillIsSaid()
    {
        ProgramHarness h;
        ui::MainWindow* main = h.startSignedIn();
        QVERIFY(main);
        h.prompter.messages.clear();
        QVERIFY(!openImport(h, main, writeBill(h, "bad.xlsx", "PK\x03\x04 not a workbook")));
        const Message shown = h.prompter.take();
        QCOMPARE(shown.icon, data::MessageIcon::Error);
        QVERIFY2(shown.text.find(".xlsx") != std::string::npos, shown.text.c_str());
    }
};

QTEST_MAIN(ImportWindowTest)
#include "ImportWindowTest.moc"
