// Ctrl+Z and Ctrl+Y and the context menu's undo and redo items in the main window.

#include "ProgramHarness.h"
#include "data/DataFiles.h"
#include "store/OleDate.h"
#include "text/GbkCodec.h"
#include "ui/EntryListModel.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QtTest/QTest>

using namespace lumo;
using namespace lumo::test;
using data::DataFile;

namespace {

// The context menu's item that starts with the caption, as shown after a right-click on the list.
QAction* shownItem(ui::MainWindow* main, const QString& caption)
{
    const QPoint pos(20, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, main->entryList()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(main->entryList()->viewport(), &event);
    main->contextMenu()->hide();
    for (QAction* a : main->contextMenu()->actions())
        if (a->text().startsWith(caption)) return a;
    return nullptr;
}

} // namespace

class UndoRedoTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramHarness> h;

    int listed(ui::MainWindow* main) const { return main->entries().rowCount(); }
    QString count(ui::MainWindow* main) const { return child<QLabel>(main, "状态条1_2")->text(); }

private slots:
    void init() { h = std::make_unique<ProgramHarness>(); }
    void cleanup() { h.reset(); }

    void keysAndMenuTakeBackAndRedoADelete()
    {
        store::RecordStore other;
        data::makeDataFolder(h->runDir());
        QVERIFY(data::createIfMissing(other, h->runDir(), DataFile::Entry));
        QVERIFY(data::openDataFile(other, h->runDir(), DataFile::Entry));
        for (const auto& [day, note] : {std::pair{1, "早饭"}, std::pair{2, "午饭"}})
            QVERIFY(other.addRecord({store::DateTime{store::ole::fromCivil(2024, 5, day)}, text::gbk("张三"),
                                     text::gbk("支出"), 10.0 * day, text::gbk("餐饮"), text::gbk("超市"),
                                     text::gbk(note)}));
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        child<QComboBox>(main, "组合框_显示")->setCurrentIndex(2); // all entries
        QCOMPARE(listed(main), 2);

        // Nothing to take back yet: the items say only what they are, and the keys do nothing.
        QAction* undo = shownItem(main, "撤销");
        QAction* redo = shownItem(main, "重做");
        QVERIFY(undo && redo);
        QCOMPARE(undo->text(), QString("撤销"));
        QVERIFY(!undo->isEnabled());
        QCOMPARE(redo->text(), QString("重做"));
        QVERIFY(!redo->isEnabled());
        pressKey(main->entryList(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listed(main), 2);

        main->entryRows().setChecked(0, true);
        h->prompter.answers = {data::Answer::Yes};
        pressKey(main->entryList(), Qt::Key_F7);
        h->prompter.messages.clear();
        QCOMPARE(listed(main), 1);
        QCOMPARE(shownItem(main, "撤销")->text(), QString("撤销 删除 1 条记录"));
        QVERIFY(undo->isEnabled());

        // A plain Z, and Ctrl+Z in a text box, are not the undo.
        pressKey(main->entryList(), Qt::Key_Z);
        pressKey(main->findChild<QLineEdit*>(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listed(main), 1);

        pressKey(main->entryList(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listed(main), 2);
        QCOMPARE(count(main), QString("总计条数:2"));
        QCOMPARE(shownItem(main, "撤销")->text(), QString("撤销"));
        QCOMPARE(shownItem(main, "重做")->text(), QString("重做 删除 1 条记录"));
        QVERIFY(redo->isEnabled());
        QVERIFY(h->prompter.messages.empty());

        pressKey(main->entryList(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(listed(main), 1);
        QCOMPARE(count(main), QString("总计条数:1"));
        redo->trigger(); // nothing left to redo
        undo = shownItem(main, "撤销");
        undo->trigger();
        settle();
        QCOMPARE(listed(main), 2);

        // Another process changes the entry put back: the redo leaves it and says so.
        const std::int32_t lastId = [&] {
            std::int32_t id = 0;
            other.scan([&](const store::RecordView& r) { return id = r.id(), true; });
            return id;
        }();
        QVERIFY(other.modifyRecordWithId(lastId, {store::Value(), store::Value(), text::gbk("收入")}));
        pressKey(main->entryList(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(h->prompter.take(),
                 (Message{"有 1 条记录已被其他用户修改或删除，未重做。", "错误", data::MessageIcon::Error}));
        QCOMPARE(listed(main), 2);
        QVERIFY(!shownItem(main, "撤销")->isEnabled());
    }
};

QTEST_MAIN(UndoRedoTest)
#include "UndoRedoTest.moc"
