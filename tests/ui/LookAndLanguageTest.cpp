// What the windows look like and say with the program's theme and Qt's Chinese texts loaded, as the
// program starts them: readable drop-down lists, "*" in password edits, Chinese message-box buttons.

#include "ProgramHarness.h"
#include "store/OleDate.h"
#include "ui/Language.h"
#include "ui/QtPrompter.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QImage>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace lumo;
using namespace lumo::test;
using data::DataFile;

namespace {

int luma(QRgb c)
{
    return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000;
}

// The colour most pixels of a part of an image have: the background there.
QRgb mostCommon(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

// The pixels of a part of an image that stand out clearly from its background: the text.
int inkPixels(const QImage& image, const QRect& area, QRgb background)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += std::abs(luma(image.pixel(x, y)) - luma(background)) >= 100;
    return ink;
}

} // namespace

class LookAndLanguageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramHarness> h;
    bool chinese = false;

    QDialog* lastWindow() const
    {
        return h->runner.windows.empty() ? nullptr : h->runner.windows.back().data();
    }

    // Opens the drop-down list of a combo box with its first item highlighted and looks at it as
    // drawn: empty when the highlighted item is readable, else what is wrong.
    static QString highlightProblem(QComboBox* list)
    {
        if (list->count() < 2) return "fewer than two items";
        list->showPopup();
        QAbstractItemView* view = list->view();
        const QModelIndex first = view->model()->index(0, list->modelColumn());
        view->setCurrentIndex(first);
        settle();
        const QImage image = view->viewport()->grab().toImage();
        // Inside the item's frame, if any.
        const QRect highlighted = view->visualRect(first).intersected(image.rect()).adjusted(3, 3, -3, -3);
        const QRect plain = view->visualRect(view->model()->index(1, list->modelColumn()))
                                .intersected(image.rect())
                                .adjusted(3, 3, -3, -3);
        list->hidePopup();
        settle();
        if (highlighted.isEmpty() || plain.isEmpty()) return "the items are not drawn";
        const QRgb background = mostCommon(image, highlighted);
        if (background == mostCommon(image, plain))
            return QString("the highlighted item looks like the others (%1)").arg(background, 0, 16);
        if (inkPixels(image, highlighted, background) < 10)
            return QString("the highlighted text does not stand out from %1").arg(background, 0, 16);
        return {};
    }

    static void expectReadableLists(QWidget* window)
    {
        QVERIFY(window);
        const auto lists = window->findChildren<QComboBox*>();
        QVERIFY(!lists.isEmpty());
        for (QComboBox* list : lists)
            QVERIFY2(
                highlightProblem(list).isEmpty(),
                qPrintable(window->objectName() + "/" + list->objectName() + ": " + highlightProblem(list)));
    }

    // The password edits of a window by name, each showing "*" for every character typed.
    static void expectStars(QWidget* window, const QStringList& names)
    {
        QVERIFY(window);
        QStringList found;
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            if (edit->echoMode() != QLineEdit::Password) continue;
            found << edit->objectName();
            QTest::keyClicks(edit, "ab1");
            QCOMPARE(edit->displayText(), QString("***"));
        }
        found.sort();
        QStringList expected = names;
        expected.sort();
        QCOMPARE(found, expected);
    }

    QDialog* openWith(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const std::size_t before = h->runner.windows.size();
        pressKey(h->mainWindow()->entryList(), key, modifiers);
        return h->runner.windows.size() == before + 1 ? lastWindow() : nullptr;
    }

private slots:
    void initTestCase()
    {
        auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
        ui::applyTheme(app);
        chinese = ui::loadQtChinese(app);
    }
    void init() { h = std::make_unique<ProgramHarness>(); }
    void cleanup() { h.reset(); }

    void highlightedItemOfEveryDropDownListIsReadable()
    {
        addRecords(h->runDir(), DataFile::Party, {{"张三", "男"}, {"李四", "女"}});
        addRecords(h->runDir(), DataFile::Category, {{"工资"}, {"餐饮"}});
        addRecords(h->runDir(), DataFile::Counterparty, {{"公司"}, {"超市"}});
        {
            store::RecordStore store;
            QVERIFY(data::createIfMissing(store, h->runDir(), DataFile::Entry));
            QVERIFY(data::openDataFile(store, h->runDir(), DataFile::Entry));
            const QDate d = QDate::currentDate();
            QVERIFY(store.addRecord({store::DateTime{store::ole::fromCivil(d.year(), d.month(), d.day())},
                                     text::gbk("张三"), text::gbk("支出"), 12.5, text::gbk("餐饮"),
                                     text::gbk("超市"), text::gbk("")}));
        }
        ui::MainWindow* main = h->startSignedIn();
        QVERIFY(main);
        expectReadableLists(main); // the period and the query panel's lists

        main->openAdd(false);
        settle();
        QDialog* add = lastWindow();
        expectReadableLists(add);
        // The type list takes the colour of the type chosen; the highlight stays readable.
        child<QComboBox>(add, "组合框_类别")->setCurrentIndex(1);
        expectReadableLists(add);
        add->close();
        settle();

        main->entryList()->selectRow(0);
        main->openModify();
        settle();
        QDialog* modify = lastWindow();
        QVERIFY(modify);
        expectReadableLists(modify);
        modify->close();
        settle();

        expectReadableLists(openWith(Qt::Key_F3)); // the settings
    }

    void passwordEditsShowStars()
    {
        h->start();
        expectStars(h->signInWindow(), {"编辑框_密码"});
        QVERIFY(h->signIn("admin", "ormib"));
        settle();
        expectStars(openWith(Qt::Key_F4), {"编辑框_原密码", "编辑框_新密码", "编辑框_确认密码"});
        expectStars(openWith(Qt::Key_F, Qt::ControlModifier), {"编辑框_密码", "编辑框_密码2"});
        expectStars(openWith(Qt::Key_F10), {"编辑框_密码"});
    }

    void messageBoxButtonsAreChinese_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("OK") << int(data::MessageButtons::Ok) << QStringList{"确定"};
        QTest::newRow("OK and cancel") << int(data::MessageButtons::OkCancel) << QStringList{"确定", "取消"};
        QTest::newRow("yes and no") << int(data::MessageButtons::YesNo) << QStringList{"是(Y)", "否(N)"};
    }
    void messageBoxButtonsAreChinese()
    {
        if (!chinese)
            QSKIP(qPrintable("Qt's Chinese texts (qtbase_zh_CN.qm) are not installed in " +
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath) + ": bash tools/setup"));
        QFETCH(int, buttons);
        QFETCH(QStringList, captions);
        // The real message box, answered by a click on a button once it is up. The captions as
        // shown, without the marks of their access keys; their order is the platform's.
        QStringList shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            answer.stop();
            for (QAbstractButton* b : box->buttons())
                shown << b->text().remove('&');
            box->buttons().front()->click();
        });
        answer.start(10);
        ui::QtPrompter prompter;
        prompter.show("确定要删除吗? ", "询问", data::MessageIcon::Question, data::MessageButtons(buttons));
        shown.sort();
        captions.sort();
        QCOMPARE(shown, captions);
    }
};

QTEST_MAIN(LookAndLanguageTest)
#include "LookAndLanguageTest.moc"
