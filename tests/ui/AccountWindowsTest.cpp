// The account windows driven through their buttons: creating an administrator, changing the
// password, and the backup window's privilege sign-in. The messages themselves are the accounts
// logic's; here it is about the wiring: which edit is read, where the focus goes, when the window
// closes, and which record files are open afterwards.

#include "ProgramHarness.h"

#include "data/DataFiles.h"

#include <QTableView>
#include <QtTest/QTest>

using namespace lumo;
using namespace lumo::test;
using data::DataFile;
using data::MessageIcon;

// Qt Test object. Each private slot runs with a fresh harness that init builds and cleanup drops,
// so no test sees another test's windows, messages or data files.
class AccountWindowsTest : public QObject
{
    Q_OBJECT

private:
    // The program under test for the current slot. init replaces it and cleanup resets it, so its
    // windows and record files never outlive one test function.
    std::unique_ptr<ProgramHarness> h;

    // Opens a modal window with a key in the main window; the window, or null.
    QDialog* openWith(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Counts the runner's windows before the key is pressed. Only one new window counts as
        // success; no new window, or more than one, gives null, and the caller's QVERIFY then
        // fails.
        const std::size_t before = h->runner.windows.size();
        pressKey(h->mainWindow()->entryList(), key, modifiers);
        return h->runner.windows.size() == before + 1 ? h->runner.windows.back().data() : nullptr;
    }

    // Sets each listed edit's text in the order given. Each edit is found by its object name, so a
    // wrong name reaches child rather than any other edit.
    static void fill(QDialog* w, std::initializer_list<std::pair<const char*, QString>> texts)
    {
        for (const auto& [name, text] : texts)
            child<QLineEdit>(w, name)->setText(text);
    }

    // A real mouse click, so the button's clicked signal fires as it would for a user.
    static void click(QDialog* w, const char* button)
    {
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
    }

    // Ends the run through the main window and starts a new one on the same data.
    void restart()
    {
        // Closing the main window ends the first run before start() opens the same run folder
        // again. Clearing the prompter afterwards keeps the sign-in checks that follow from seeing
        // messages left over from start-up.
        h->mainWindow()->close();
        h->start();
        h->prompter.messages.clear();
    }

private slots:
    // A new harness for each slot, so every test starts from the same run folder and account data.
    void init() { h = std::make_unique<ProgramHarness>(); }
    void cleanup() { h.reset(); }

    // Each row gives the three typed edits and the message, title and icon expected. In the test,
    // the title also decides the outcome: only the row titled 提示: counts as an added account.
    void createAdministrator_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        const int error = int(MessageIcon::Error);
        QTest::newRow("empty account") << ""
                                       << "pw"
                                       << "pw"
                                       << "输入用户名!"
                                       << "错误:" << error;
        // The reserved name written exactly as stored is refused, with the title 错误: but an
        // Information icon.
        QTest::newRow("record 1's account") << "admin"
                                            << "pw"
                                            << "pw"
                                            << "“admin”为超级管理员帐号, 不可用此用户名注册!"
                                            << "错误:" << int(MessageIcon::Information);
        QTest::newRow("passwords differ") << "Admin"
                                          << "pw"
                                          << "pW"
                                          << "两次输入的密码不一致!"
                                          << "错误:" << error;
        // Admin differs from the stored admin only in letter case, and it is accepted. So the
        // reserved-name check compares case by case.
        QTest::newRow("record 1's account in another case") << "Admin"
                                                            << "pw"
                                                            << "pw"
                                                            << "创建管理员帐号成功!"
                                                            << "提示:" << int(MessageIcon::Information);
    }
    void createAdministrator()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QVERIFY(h->startSignedIn());
        // Ctrl+F in the entry list opens the create-administrator window. QPointer turns null once
        // the window is deleted, and the isNull check below relies on that.
        QPointer<QDialog> w = openWith(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w);
        QVERIFY(w->windowTitle().isEmpty());
        // Both password edits hide what is typed.
        QCOMPARE(child<QLineEdit>(w, "编辑框_密码")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(w, "编辑框_密码2")->echoMode(), QLineEdit::Password);
        fill(w, {{"编辑框_帐号", account}, {"编辑框_密码", password}, {"编辑框_密码2", repeat}});
        click(w, "按钮1");
        // Lets queued events and deferred deletions run, so a window that closed itself is gone
        // before w.isNull() is read.
        settle();

        QCOMPARE(h->prompter.take(),
                 (Message{message.toStdString(), title.toStdString(), MessageIcon(icon)}));
        // Worked from the expected title. For the last row this is true, so the window must be
        // gone and the user file must gain a second record.
        const bool added = title == "提示:";
        QCOMPARE(w.isNull(), added);
        // After either outcome the user file is not left open.
        QVERIFY(!h->openFiles().contains("用户库"));
        // Records are joined by | and fields by /. For the last row this gives
        // admin/ormib|Admin/pw; for a refusal the file stays admin/ormib.
        QCOMPARE(recordsText(h->runDir(), DataFile::User),
                 added ? "admin/ormib|" + account + "/" + password : QString("admin/ormib"));
        if (added) {
            // After a success the entry file is current again.
            QCOMPARE(h->currentFile(), QString("记录库"));
            // A new run that accepts the new account shows the record reached the file and was not
            // only kept in memory.
            restart();
            QVERIFY(h->signIn(account, password));
        } else {
            // The input stays for another try.
            QCOMPARE(child<QLineEdit>(w, "编辑框_帐号")->text(), account);
            // Both the account and the repeated password survive the refusal.
            QCOMPARE(child<QLineEdit>(w, "编辑框_密码2")->text(), repeat);
        }
    }

    // The user file changed under the running program: its first field has another name now. The
    // store's fatal error is the last thing said: the account is not added, no success follows,
    // the record files are closed and the program ends at once with -1.
    void aFatalErrorEndsTheProgramAtOnce()
    {
        QVERIFY(h->startSignedIn());
        const std::string userFile = h->path(DataFile::User);
        {
            // Rebuilds the user file with the program's schema, except that the first field gets
            // another GBK-encoded name. It also adds the usual admin record. The inner block ends
            // the store's life before the window acts on the file.
            std::vector<store::FieldDef> fields = data::schema(DataFile::User);
            fields[0].name = text::gbk("帐户");
            store::RecordStore store;
            // Removing the file first lets create start from nothing rather than from the
            // harness's file.
            std::filesystem::remove(std::filesystem::u8path(userFile));
            QVERIFY(store.create(userFile, fields));
            QVERIFY(store.open(userFile));
            QVERIFY(store.setPassword(data::kFilePassword));
            QVERIFY(store.addRecord(gbkValues({"admin", "ormib"})));
        }
        // Kept to show that the failed add leaves every byte of the user file as it was.
        const std::vector<unsigned char> before = readBytes(userFile);
        QPointer<QDialog> w = openWith(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w);
        fill(w, {{"编辑框_帐号", "Admin"}, {"编辑框_密码", "pw"}, {"编辑框_密码2", "pw"}});
        click(w, "按钮1");
        settle();

        QCOMPARE(h->prompter.take(),
                 (Message{"运行时出错!\n\n错误信息：指定字段不存在\n", "错误", MessageIcon::Error}));
        // Exactly one exit code, -1, and the ending was immediate rather than through the normal
        // close.
        QCOMPARE(h->ending.codes, std::vector<int>{-1});
        QVERIFY(h->ending.atOnce);
        // An empty list means no record file remains open.
        QCOMPARE(h->openFiles(), QString());
        // The failed add left the user file unchanged.
        QVERIFY(readBytes(userFile) == before);
    }

    void leavingCreateAdministratorMakesTheEntryFileCurrent()
    {
        QVERIFY(h->startSignedIn());
        QPointer<QDialog> w = openWith(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w);
        // An empty account is refused. That message is thrown away, so only what the second button
        // does is checked afterwards.
        fill(w, {{"编辑框_帐号", ""}});
        click(w, "按钮1"); // refused: the user file was opened and closed again
        h->prompter.messages.clear();
        // Leaving through this button closes the window without any message.
        click(w, "按钮2");
        settle();
        QVERIFY(!w);
        // Only the entry file is open, and it is current.
        QCOMPARE(h->openFiles(), QString("记录库"));
        QCOMPARE(h->currentFile(), QString("记录库"));
        QVERIFY(h->prompter.messages.empty());
    }

    // Rows follow the order in which refusals appear. Only the first and the last row carry an
    // Information icon. The expected texts keep their trailing space.
    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        const int error = int(MessageIcon::Error);
        QTest::newRow("no old password") << ""
                                         << "neu"
                                         << "neu"
                                         << "没有输入原始密码! "
                                         << "提示" << int(MessageIcon::Information);
        // ORMIB differs from the stored ormib only in case, and it is wrong, so the old password
        // is compared case by case.
        QTest::newRow("wrong old password") << "ORMIB"
                                            << "neu"
                                            << "neu"
                                            << "原始密码错误! "
                                            << "错误" << error;
        QTest::newRow("empty new password") << "ormib"
                                            << ""
                                            << ""
                                            << "密码不能为空! "
                                            << "错误" << error;
        QTest::newRow("new passwords differ") << "ormib"
                                              << "neu"
                                              << "new"
                                              << "两次密码输入不一至! "
                                              << "错误" << error;
        QTest::newRow("changed") << "ormib"
                                 << "neu"
                                 << "neu"
                                 << "修改密码成功! "
                                 << "成功" << int(MessageIcon::Information);
    }
    void changePassword()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QVERIFY(h->startSignedIn());
        // F4 in the entry list opens the change-password window.
        QPointer<QDialog> w = openWith(Qt::Key_F4);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("修改密码"));
        fill(w,
             {{"编辑框_原密码", oldPassword}, {"编辑框_新密码", newPassword}, {"编辑框_确认密码", repeat}});
        // Focus is put on the confirm edit first, so the missing-old-password row can show that
        // the refusal moves focus to the old-password edit.
        child<QLineEdit>(w, "编辑框_确认密码")->setFocus();
        click(w, "按钮_确定");
        settle();

        QCOMPARE(h->prompter.take(),
                 (Message{message.toStdString(), title.toStdString(), MessageIcon(icon)}));
        // After every outcome only the entry file is open.
        QCOMPARE(h->openFiles(), QString("记录库"));
        const bool changed = title == "成功";
        QCOMPARE(w.isNull(), changed);
        // admin keeps ormib unless the row succeeds. For the changed row the file reads admin/neu.
        QCOMPARE(recordsText(h->runDir(), DataFile::User), "admin/" + (changed ? newPassword : "ormib"));
        if (!changed && oldPassword.isEmpty())
            QCOMPARE(w->focusWidget(), child<QLineEdit>(w, "编辑框_原密码"));
        if (changed) {
            QCOMPARE(h->currentFile(), QString("记录库"));
            restart();
            // After a restart the old password no longer signs in and the new one does.
            QVERIFY(!h->signIn("admin", "ormib"));
            QVERIFY(h->signIn("admin", newPassword));
        }
    }

    // 25 ASCII characters are typed and stored as their first 20, abcdefghijklmnopqrst, and the
    // success message is still shown.
    void longPasswordIsStoredCutTo20Bytes()
    {
        QVERIFY(h->startSignedIn());
        QDialog* w = openWith(Qt::Key_F4);
        QVERIFY(w);
        const QString typed = "abcdefghijklmnopqrstuvwxy"; // 25 bytes
        fill(w, {{"编辑框_原密码", "ormib"}, {"编辑框_新密码", typed}, {"编辑框_确认密码", typed}});
        click(w, "按钮_确定");
        settle();
        QCOMPARE(h->prompter.take().text, std::string("修改密码成功! "));
        QCOMPARE(recordsText(h->runDir(), DataFile::User), "admin/" + typed.left(20));

        restart();
        // Signing in with all 25 characters fails, because only the 20 stored ones match.
        QVERIFY(!h->signIn("admin", typed));
        QVERIFY(h->signIn("admin", typed.left(20)));
    }

    void cancelClosesTheChangePasswordWindow()
    {
        QVERIFY(h->startSignedIn());
        QPointer<QDialog> w = openWith(Qt::Key_F4);
        QVERIFY(w);
        click(w, "按钮_取消");
        settle();
        // Cancel closes the window: it is deleted, says nothing, and the entry file stays current.
        QVERIFY(!w);
        QCOMPARE(h->currentFile(), QString("记录库"));
        QVERIFY(h->prompter.messages.empty());
    }

    // Enter in an edit of a window presses the button the window's sign-in or confirmation is on,
    // once: the refusal is said once, not twice.
    void enterPressesTheButtonOnce_data()
    {
        // key and modifiers open the window, edit is where x is typed and Return pressed, and
        // message is the one refusal expected.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("message");
        QTest::newRow("change password") << int(Qt::Key_F4) << int(Qt::NoModifier) << "编辑框_确认密码"
                                         << "没有输入原始密码! ";
        QTest::newRow("create administrator") << int(Qt::Key_F) << int(Qt::ControlModifier) << "编辑框_密码2"
                                              << "输入用户名!";
        QTest::newRow("backup's sign-in, account") << int(Qt::Key_F10) << int(Qt::NoModifier) << "编辑框_帐号"
                                                   << "帐号或密码错误!";
        QTest::newRow("backup's sign-in, password")
            << int(Qt::Key_F10) << int(Qt::NoModifier) << "编辑框_密码"
            << "帐号或密码错误!";
    }
    void enterPressesTheButtonOnce()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, edit);
        QFETCH(QString, message);
        QVERIFY(h->startSignedIn());
        QPointer<QDialog> w = openWith(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(w);
        auto* typed = w->findChild<QLineEdit*>(edit);
        QVERIFY(typed);
        // x gives the edit some content. Every row still fails: the other required edits are
        // empty, or the backup sign-in does not know x.
        QTest::keyClicks(typed, "x");
        pressKey(typed, Qt::Key_Return);
        QCOMPARE(QString::fromStdString(h->prompter.take().text), message);
        // A refusal leaves the window open.
        QVERIFY(w);
    }

    void privilegeSignInUnlocksRestoring()
    {
        QVERIFY(h->startSignedIn());
        QPointer<QDialog> w = openWith(Qt::Key_F10);
        QVERIFY(w);
        auto* account = child<QLineEdit>(w, "编辑框_帐号");
        auto* password = child<QLineEdit>(w, "编辑框_密码");
        auto* signIn = child<QPushButton>(w, "按钮_登录");
        auto* restore = child<QPushButton>(w, "按钮_还原");
        QVERIFY(account && password && signIn && restore);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The locked state: both sign-in edits and the sign-in button are enabled and restore is
        // disabled. A successful privilege sign-in turns all four around.
        const auto locked = [&] {
            return account->isEnabled() && password->isEnabled() && signIn->isEnabled() &&
                   !restore->isEnabled();
        };
        QVERIFY(locked());

        // Accounts of the user file do not count, admin included; neither does another letter case.
        for (const auto& [a, p] : {std::pair{"admin", "ormib"}, std::pair{"vetra", "Vetra"}}) {
            // Each pair gives one error message and leaves the window locked, so neither the user
            // file's admin nor vetra with a capital V unlocks it.
            fill(w, {{"编辑框_帐号", a}, {"编辑框_密码", p}});
            click(w, "按钮_登录");
            QCOMPARE(h->prompter.take(), (Message{"帐号或密码错误!", "错误:", MessageIcon::Error}));
            QVERIFY(locked());
        }

        // Only vetra/vetra unlocks, and it does so without any message.
        fill(w, {{"编辑框_帐号", "vetra"}, {"编辑框_密码", "vetra"}});
        click(w, "按钮_登录");
        QVERIFY(h->prompter.messages.empty());
        QVERIFY(!account->isEnabled() && !password->isEnabled() && !signIn->isEnabled());
        QVERIFY(restore->isEnabled());

        // Signing out locks the window again but keeps the account that was typed.
        click(w, "按钮_注销");
        QVERIFY(locked());
        QCOMPARE(account->text(), QString("vetra"));

        // Unlocking is not remembered by the next window.
        click(w, "按钮_登录");
        QVERIFY(restore->isEnabled());
        // The unlocked window is closed and settled, so the next F10 opens a new window, and that
        // window starts locked.
        w->close();
        settle();
        QDialog* again = openWith(Qt::Key_F10);
        QVERIFY(again);
        QVERIFY(!child<QPushButton>(again, "按钮_还原")->isEnabled());
        QVERIFY(child<QPushButton>(again, "按钮_登录")->isEnabled());
    }
};

// QTEST_MAIN supplies main, which creates the application and runs every private slot. The moc
// include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AccountWindowsTest)
#include "AccountWindowsTest.moc"
