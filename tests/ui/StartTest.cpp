// lumo's command line: its own options are taken out before the windowing system starts, and
// --help and --version print without a display.

#include "ui/StartOptions.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest/QTest>

#include <string>
#include <vector>

using namespace lumo;
using Action = ui::StartOptions::Action;

class StartTest : public QObject
{
    Q_OBJECT

private slots:
    void optionsAreTakenOutAndTheRestLeftForQt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("dataDir"); // "-" for none
        QTest::addColumn<QStringList>("left");
        QTest::newRow("nothing") << QStringList{} << int(Action::Run) << "-" << QStringList{};
        QTest::newRow("--data DIR among Qt's")
            << QStringList{"-platform", "offscreen", "--data", "my dir"} << int(Action::Run) << "my dir"
            << QStringList{"-platform", "offscreen"};
        QTest::newRow("--data=DIR") << QStringList{"--data=d", "-style", "fusion"} << int(Action::Run) << "d"
                                    << QStringList{"-style", "fusion"};
        QTest::newRow("the last --data")
            << QStringList{"--data", "a", "--data", "b"} << int(Action::Run) << "b" << QStringList{};
        QTest::newRow("--help wins") << QStringList{"--version", "-h"} << int(Action::Help) << "-"
                                     << QStringList{};
        QTest::newRow("--version") << QStringList{"--version"} << int(Action::Version) << "-"
                                   << QStringList{};
        QTest::newRow("--data without a folder")
            << QStringList{"--data"} << int(Action::Wrong) << "-" << QStringList{};
        QTest::newRow("--data with an empty folder")
            << QStringList{"--data="} << int(Action::Wrong) << "" << QStringList{};
    }

    void optionsAreTakenOutAndTheRestLeftForQt()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, dataDir);
        QFETCH(QStringList, left);
        std::vector<std::string> texts = {"lumo"};
        for (const QString& a : arguments)
            texts.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& t : texts)
            argv.push_back(t.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(texts.size());

        const ui::StartOptions options = ui::takeStartOptions(argc, argv.data());
        QCOMPARE(int(options.action), action);
        QCOMPARE(options.dataDir ? QString::fromStdString(*options.dataDir) : QString("-"), dataDir);
        QCOMPARE(options.problem.empty(), action != int(Action::Wrong));
        if (action == int(Action::Wrong)) return;
        QStringList rest;
        for (int i = 1; i < argc; ++i)
            rest << argv[i];
        QCOMPARE(rest, left);
        QCOMPARE(argv[0], texts[0].data());
        QVERIFY(argv[argc] == nullptr);
    }

    // The real program, with no display of any kind to connect to.
    void helpAndVersionNeedNoDisplay()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        const auto run = [&](const QStringList& arguments) {
            QProcess lumo;
            lumo.setProcessEnvironment(environment);
            lumo.start(LUMO_PROGRAM, arguments);
            if (!lumo.waitForFinished(30000)) lumo.kill();
            return std::tuple(lumo.exitCode(), QString::fromUtf8(lumo.readAllStandardOutput()),
                              QString::fromUtf8(lumo.readAllStandardError()));
        };
        for (const char* help : {"--help", "-h"}) {
            const auto [code, out, err] = run({help});
            QCOMPARE(code, 0);
            QVERIFY2(out.startsWith("用法: lumo [--data 文件夹]\n"), qPrintable(out));
            QVERIFY2(out.contains("--version"), qPrintable(out));
        }
        const auto [code, out, err] = run({"--version"});
        QCOMPARE(code, 0);
        QCOMPARE(out, QString("lumo " LUMO_VERSION "\n"));
        const auto [wrongCode, wrongOut, wrongErr] = run({"--data"});
        QCOMPARE(wrongCode, 2);
        QVERIFY2(wrongErr.contains("lumo: the option --data needs a folder"), qPrintable(wrongErr));
    }
};

QTEST_GUILESS_MAIN(StartTest)
#include "StartTest.moc"
