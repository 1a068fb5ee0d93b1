// The sign-in window: the first-run work, the account check against the user file, and leaving.

#include "ProgramHarness.h"

#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

using namespace lumo;
using namespace lumo::test;
using data::DataFile;

class SignInWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramHarness> h;

    static Message wrongAccount() { return {"帐号或密码错误! ", "错误:", data::MessageIcon::Error}; }

private slots:
    void init() { h = std::make_unique<ProgramHarness>(); }
    void cleanup() { h.reset(); }

    void firstRunMakesTheUserFileWithItsAdministrator()
    {
        h->start();
        QVERIFY(exists(data::dataFolder(h->runDir())));
        QCOMPARE(recordsText(h->runDir(), DataFile::User), QString("admin/ormib"));
        store::RecordStore other;
        QVERIFY2(!other.open(h->path(DataFile::User)), "the user file opens without the file password");
        // Only the user file is made before sign-in, and it stays open while the window is used.
        QVERIFY(!exists(h->path(DataFile::Entry)));
        QCOMPARE(h->openFiles(), QString("用户库"));

        ui::SignInWindow* w = h->signInWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(child<QLineEdit>(w, "编辑框_用户")->text(), QString("admin"));
        auto* password = child<QLineEdit>(w, "编辑框_密码");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(w->focusWidget(), password);
        QVERIFY(h->prompter.messages.empty());
    }

    void aDataFileRepairedOnOpeningIsShownOnce()
    {
        h->start();
        h->stop();
        // A user file whose last write was cut short: a torn record at its end.
        {
            std::ofstream f(std::filesystem::u8path(h->path(DataFile::User)),
                            std::ios::binary | std::ios::app);
            f.write("torn!", 5);
        }
        h->start();
        settle();
        QCOMPARE(h->prompter.take().text, std::string("数据文件 “用户库.edb” 上次没有完整写入, 打开时已修复: "
                                                      "保留 1 条完整记录, 截去末尾 5 字节。"));
        QVERIFY(h->signIn("admin", "ormib"));
        settle();
        // The file is sound now: signing in says nothing more of it.
        for (const auto& m : h->prompter.messages)
            QVERIFY2(m.text.find("已修复") == std::string::npos, m.text.c_str());
    }

    void laterRunShowsRecordOneAndMakesNothing_data()
    {
        QTest::addColumn<QStringList>("accounts"); // account, password, account, password, ...
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("focus");
        QTest::newRow("record 1 is not admin") << QStringList{"张三", "一二三", "admin", "ormib"} << "张三"
                                               << "编辑框_密码";
        QTest::newRow("no records") << QStringList{} << ""
                                    << "编辑框_用户";
    }
    void laterRunShowsRecordOneAndMakesNothing()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QString, shown);
        QFETCH(QString, focus);
        Records records;
        for (qsizetype i = 0; i + 1 < accounts.size(); i += 2)
            records.push_back({accounts[i].toStdString(), accounts[i + 1].toStdString()});
        makeUserFile(h->runDir(), records);
        const auto before = readBytes(h->path(DataFile::User));

        h->start();
        ui::SignInWindow* w = h->signInWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(child<QLineEdit>(w, "编辑框_用户")->text(), shown);
        QCOMPARE(w->focusWidget()->objectName(), focus);
        QVERIFY(readBytes(h->path(DataFile::User)) == before);

        // Without records nobody can sign in, admin included.
        if (records.empty()) {
            QVERIFY(!h->signIn("admin", "ormib"));
            QCOMPARE(h->prompter.take(), wrongAccount());
        }
    }

    void failedSignInLeavesTheWindowForAnotherTry()
    {
        h->start();
        QVERIFY(!h->signIn("nobody", "ormib"));
        QCOMPARE(h->prompter.take(), wrongAccount());
        ui::SignInWindow* w = h->signInWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(child<QLineEdit>(w, "编辑框_用户")->text(), QString("nobody"));
        QCOMPARE(child<QLineEdit>(w, "编辑框_密码")->text(), QString("ormib"));
        QCOMPARE(h->openFiles(), QString("用户库"));

        ui::MainWindow* main = h->signIn("admin", "ormib");
        QVERIFY(main && main->isVisible());
        QCOMPARE(main->windowTitle(), QString("Lumo_个人理财系统"));
        QCOMPARE(h->program->core().session().account, std::string("admin"));
        QVERIFY(h->prompter.messages.empty());
        // The user file was closed; the sign-in window goes once the events have run.
        QCOMPARE(h->openFiles(), QString("记录库"));
        settle();
        QVERIFY(!h->signInWindow());
    }

    void accountCheck_data()
    {
        QTest::addColumn<QStringList>("extra"); // a record added after admin/ormib, or none
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        const QStringList twice{"admin", "另一个"};
        QTest::newRow("same account twice, first password") << twice << "admin"
                                                            << "ormib" << true;
        QTest::newRow("same account twice, second password") << twice << "admin"
                                                             << "另一个" << true;
        QTest::newRow("Chinese account") << QStringList{"张三", "密码"} << "张三"
                                         << "密码" << true;
        QTest::newRow("account in capitals") << QStringList{} << "Admin"
                                             << "ormib" << false;
        QTest::newRow("password in capitals") << QStringList{} << "admin"
                                              << "ORMIB" << false;
        QTest::newRow("blank after account") << QStringList{} << "admin "
                                             << "ormib" << false;
        QTest::newRow("blank before password") << QStringList{} << "admin"
                                               << " ormib" << false;
        QTest::newRow("full-width blank") << QStringList{} << "admin\u3000"
                                          << "ormib" << false;
        QTest::newRow("both empty") << QStringList{} << ""
                                    << "" << false;
    }
    void accountCheck()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        if (!extra.isEmpty())
            addRecords(h->runDir(), DataFile::User, {{extra[0].toStdString(), extra[1].toStdString()}});
        h->start();
        ui::MainWindow* main = h->signIn(account, password);
        QCOMPARE(main != nullptr, accepted);
        if (accepted)
            QVERIFY(h->prompter.messages.empty());
        else
            QCOMPARE(h->prompter.take(), wrongAccount());
    }

    void typingAndEnterSignIn()
    {
        h->start();
        auto* password = child<QLineEdit>(h->signInWindow(), "编辑框_密码");
        QTest::keyClicks(password, "ormib");
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(h->mainWindow());
    }

    void enterWithAWrongPasswordSaysSoOnce()
    {
        h->start();
        auto* password = child<QLineEdit>(h->signInWindow(), "编辑框_密码");
        QTest::keyClicks(password, "wrong");
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(h->prompter.take(), wrongAccount());
        QVERIFY(!h->mainWindow());
    }

    void leaveButtonEndsWithZero()
    {
        h->start();
        QTest::mouseClick(child<QPushButton>(h->signInWindow(), "按钮_退出"), Qt::LeftButton);
        QCOMPARE(h->ending.codes, std::vector<int>{0});
        QVERIFY(h->program->hasEnded());
        QVERIFY(!h->mainWindow());
    }
};

QTEST_MAIN(SignInWindowTest)
#include "SignInWindowTest.moc"
