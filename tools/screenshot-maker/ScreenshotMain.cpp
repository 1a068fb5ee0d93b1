// lumo-screenshots OUTDIR: draws each of the program's windows into OUTDIR/<name>.png, on the
// offscreen platform, over a temporary data folder with a few people, lookups and sample entries.

#include "data/DataFiles.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"
#include "ui/GbkString.h"
#include "ui/Language.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/ReportWindow.h"
#include "ui/SignInWindow.h"
#include "ui/StatisticsWindow.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

using namespace lumo;

// The world outside as the screenshots need it: messages go to the error stream, modal windows are
// shown and left open to be drawn, file dialogs are cancelled, and an end of the program is noted.
class QuietServices : public data::Prompter,
                      public ui::FileDialogs,
                      public ui::WindowRunner,
                      public ui::Ending
{
public:
    // Every message is counted, and main treats any count above zero as a failed run.
    data::Answer show(const std::string& text, const std::string& title, data::MessageIcon,
                      data::MessageButtons buttons) override
    {
        std::fprintf(stderr, "message: %s / %s\n", text.c_str(), title.c_str());
        ++messages;
        // Yes/No questions get No, so no prompt can go on to an action; any other prompt gets Ok.
        return buttons == data::MessageButtons::YesNo ? data::Answer::No : data::Answer::Ok;
    }
    // Only the import asks for a file: it is given the sample bill.
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override
    {
        // With no bill set, the open dialog counts as cancelled.
        if (bill.isEmpty()) return {};
        return bill;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> chooseFolder(QWidget*, const QString&) override { return {}; }
    // Does not block. The window stays open and is remembered so that saveModal can draw it.
    void runModal(QDialog* window) override
    {
        window->show();
        // Being a QPointer, last becomes null if the window is destroyed before it is drawn.
        last = window;
    }
    void endProgram(int code) override
    {
        ended = true;
        std::fprintf(stderr, "the program ended with %d\n", code);
    }
    void endAtOnce(int code) override { endProgram(code); }

    // This one object provides all four services the program asks for.
    ui::Services services() { return {this, this, this, this}; }

    QPointer<QDialog> last;
    QString bill;
    int messages = 0;
    bool ended = false;
};

void settle()
{
    // Processing events alone does not run deleteLater deletions, so they are sent explicitly. The
    // three passes also let events posted while handling earlier ones run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Adds records of texts to a data file, making the folder and the file when missing.
bool addRecords(const std::string& runDir, data::DataFile file,
                std::initializer_list<std::initializer_list<const char*>> records)
{
    store::RecordStore store;
    data::makeDataFolder(runDir);
    // The store is not opened unless making the file succeeded, and either failure stops the whole
    // write.
    if (!data::createIfMissing(store, runDir, file) || !data::openDataFile(store, runDir, file)) return false;
    for (const auto& record : records) {
        std::vector<store::Value> values;
        for (const char* text : record)
            values.emplace_back(text::gbk(text));
        if (!store.addRecord(values)) return false;
    }
    store.close();
    return true;
}

// Adds sample entries to the entry file, making it when missing.
bool addEntries(const std::string& runDir)
{
    struct Entry
    {
        int y, m, d;
        const char *person, *type;
        double amount;
        const char *category, *counterparty, *note;
    };
    const Entry entries[] = {
        {2024, 5, 1, "张三", "支出", 2300, "住房", "物业", "房租与物业费"},
        {2024, 5, 3, "李四", "收入", 500, "奖金", "公司", ""},
        {2024, 5, 9, "李四", "支出", 35, "餐饮", "饭店", "午饭"},
        {2024, 5, 15, "张三", "收入", 8650, "工资", "公司", "五月工资"},
        {2024, 5, 20, "李四", "支出", 1200, "交通", "加油站", ""},
        {2024, 5, 28, "张三", "支出", 268.5, "餐饮", "超市", "周末采购: 米、油、水果"},
    };
    store::RecordStore store;
    data::makeDataFolder(runDir);
    if (!data::createIfMissing(store, runDir, data::DataFile::Entry) ||
        !data::openDataFile(store, runDir, data::DataFile::Entry))
        return false;
    for (const Entry& e : entries)
        if (!store.addRecord({store::DateTime{store::ole::fromCivil(e.y, e.m, e.d) + 0.5},
                              text::gbk(e.person), text::gbk(e.type), e.amount, text::gbk(e.category),
                              text::gbk(e.counterparty), text::gbk(e.note)}))
            return false;
    return true;
}

// Returns false and writes nothing when the window is null, for example when a command opened no
// window.
bool save(QWidget* window, const QString& folder, const char* name)
{
    if (!window) {
        std::fprintf(stderr, "no window for %s\n", name);
        return false;
    }
    window->show();
    settle();
    const QString file = folder + "/" + name + ".png";
    // grab renders the widget into a pixmap, even on the offscreen platform.
    if (!window->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    // Each written picture is reported on standard output with its size.
    std::printf("%s  %dx%d\n", qPrintable(file), window->width(), window->height());
    return true;
}

// Runs a command of the main window and draws the modal window it opened, then closes it.
bool saveModal(QuietServices& world, const std::function<void()>& command, const QString& folder,
               const char* name)
{
    // Clearing this first means that a command opening no modal window is reported by save as
    // missing, instead of drawing the previous one again.
    world.last = nullptr;
    command();
    settle();
    const bool ok = save(world.last, folder, name);
    // Closes the drawn window so that it does not appear behind the next one.
    if (world.last) world.last->close();
    settle();
    return ok;
}

// A month's bill of a payment app as it exports it: a preamble, the header and a few payments, one
// refunded and one the sample entries already hold.
QString writeSampleBill(const QString& folder)
{
    const QString path = folder + "/bill.csv";
    QFile file(path);
    // An empty path leaves the import without a file to open.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(
        "微信支付账单明细\n起始时间：[2024-06-01 00:00:00] 终止时间：[2024-06-30 23:59:59]\n\n"
        "----------------------微信支付账单明细列表--------------------\n"
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
        "2024-06-02 12:05:11,商户消费,饭店,午饭,支出,¥42.00,零钱,支付成功,4200000601\t,/,/\n"
        "2024-06-03 08:30:00,商户消费,早餐店,包子豆浆,支出,¥9.50,零钱,支付成功,4200000602\t,/,/\n"
        "2024-06-05 19:40:27,商户消费,超市,日用品,支出,¥128.60,零钱,已全额退款,4200000603\t,/,/\n"
        "2024-06-06 10:00:00,转账,李四,转账,收入,¥300.00,/,已存入零钱,4200000604\t,/,/\n"
        "2024-06-08 09:12:45,零钱提现,/,提现,/,¥500.00,零钱,提现成功,4200000605\t,/,/\n"
        "2024-06-10 21:03:33,商户消费,加油站,95号汽油,支出,\"¥1,200.00\",银行卡,支付成功,4200000606\t,/,/\n");
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    // Only set when the caller has not already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyTheme(app);
    ui::loadQtChinese(app);
    // The offscreen pointer rests inside the windows and would draw a button as hovered.
    QCursor::setPos(4000, 4000);
    // Wrong use exits with 2, every other failure with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumo-screenshots OUTDIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The temporary data folder is removed when run goes out of scope at the end of main.
    QTemporaryDir run;
    if (!QDir().mkpath(folder) || !run.isValid()) {
        std::fprintf(stderr, "cannot make the folders\n");
        return 1;
    }
    const std::string runDir = run.path().toStdString();
    if (!addRecords(runDir, data::DataFile::Party, {{"张三", "男"}, {"李四", "女"}}) ||
        !addRecords(runDir, data::DataFile::Category, {{"工资"}, {"餐饮"}, {"交通"}, {"住房"}}) ||
        !addRecords(runDir, data::DataFile::Counterparty, {{"公司"}, {"超市"}, {"饭店"}}) ||
        !addEntries(runDir)) {
        std::fprintf(stderr, "cannot write the sample data files\n");
        return 1;
    }

    QuietServices world;
    // The program reads its data files from the temporary folder and reaches the world only
    // through these services.
    ui::Program program(runDir, world.services());
    program.start();
    ui::SignInWindow* signIn = program.signInWindow();
    if (!signIn) return 1;
    // Every later call is written as save first and ok second, so that one failure still lets each
    // remaining picture be attempted.
    bool ok = save(signIn, folder, "sign-in");

    signIn->findChild<QLineEdit*>("编辑框_密码")->setText("ormib");
    signIn->findChild<QPushButton*>("按钮_登录")->click();
    settle();
    ui::MainWindow* main = program.mainWindow();
    if (!main) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    main->findChild<QComboBox*>("组合框_显示")->setCurrentIndex(2); // all entries
    // Row 1 is checked and row 0 selected, so the picture shows the two markings on different
    // rows.
    main->entryRows().setChecked(1, true);
    main->entryList()->selectRow(0);
    ok = save(main, folder, "main") && ok;

    ok = saveModal(
             world, [main] { main->openChangePassword(); }, folder, "change-password") &&
         ok;
    ok = saveModal(
             world, [main] { main->openAdd(true); }, folder, "add") &&
         ok;
    ok = saveModal(
             world, [main] { main->openModify(); }, folder, "modify") &&
         ok;
    ok = saveModal(
             world, [main] { main->openBackup(); }, folder, "backup") &&
         ok;
    ok = saveModal(
             world, [main] { main->openCreateAdministrator(); }, folder, "create-administrator") &&
         ok;
    ok = saveModal(
             world, [main] { main->openSettings(); }, folder, "settings") &&
         ok;
    ok = saveModal(
             world, [main] { main->printList(); }, folder, "print-preview") &&
         ok;

    // The bill is offered only to the import and is cleared again afterwards, so that later file
    // dialogs are cancelled.
    world.bill = writeSampleBill(run.path());
    ok = saveModal(
             world, [main] { main->openImport(); }, folder, "import") &&
         ok;
    world.bill.clear();

    // The statistics window is not modal. It is found among the top-level widgets, where the last
    // match is taken.
    main->openStatistics(false);
    settle();
    ui::StatisticsWindow* statistics = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<ui::StatisticsWindow*>(w)) statistics = s;
    if (statistics)
        if (auto* years = statistics->findChild<QComboBox*>("组合框_年份"); years && years->count() > 0)
            years->setCurrentIndex(0); // the sample year
    ok = save(statistics, folder, "statistics") && ok;
    // Deleting a null pointer does nothing, so this also holds when no window was found.
    delete statistics;

    // The analysis of the sample month: by category, then the trend.
    main->openReport(false);
    settle();
    ui::ReportWindow* report = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<ui::ReportWindow*>(w)) report = r;
    if (report) {
        report->findChild<QComboBox*>("组合框_时段")->setCurrentIndex(5); // a custom period
        report->findChild<QDateEdit*>("日期框_起")->setDate(QDate(2024, 5, 1));
        report->findChild<QDateEdit*>("日期框_止")->setDate(QDate(2024, 5, 31));
    }
    ok = save(report, folder, "report") && ok;
    // Switches the same report to its fourth tab for the second picture.
    if (report) report->findChild<QTabWidget*>("分页_分析")->setCurrentIndex(3);
    ok = save(report, folder, "report-trend") && ok;
    delete report;

    // Any message or ending fails the run, even when every picture was written.
    if (world.messages > 0 || world.ended) {
        std::fprintf(stderr, "the run did not go as planned\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
