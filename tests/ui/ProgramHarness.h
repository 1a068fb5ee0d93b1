#pragma once

#include "FakeFileDialogs.h"
#include "FakePrintDialogs.h"
#include "RecordingEnding.h"
#include "ScriptedPrompter.h"
#include "ShowingRunner.h"
#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"
#include "ui/MainWindow.h"
#include "ui/Program.h"
#include "ui/ReportWindow.h"
#include "ui/SignInWindow.h"
#include "ui/StatisticsWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QtTest/QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumo::test {

using Records = std::vector<std::vector<std::string>>; // UTF-8 texts, one list per record

// Lets the posted work run: the actions of shortcut keys, window activation, and the deletion of
// windows that were closed.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Presses a key as a person does: the control gets the focus, Ctrl or Alt goes down first when
// held, and every key event carries a time of its own, as the window system stamps them. Then the
// posted work runs.
inline void pressKey(QWidget* control, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    static ulong time = 1000;
    control->setFocus();
    const auto send = [&](QEvent::Type type, int k, Qt::KeyboardModifiers held) {
        QKeyEvent event(type, k, held);
        event.setTimestamp(time += 40);
        QApplication::sendEvent(control, &event);
    };
    const Qt::KeyboardModifiers ctrl = modifiers & Qt::ControlModifier;
    if (ctrl) send(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    if (modifiers & Qt::AltModifier) send(QEvent::KeyPress, Qt::Key_Alt, ctrl);
    send(QEvent::KeyPress, key, modifiers);
    send(QEvent::KeyRelease, key, modifiers);
    if (modifiers & Qt::AltModifier) send(QEvent::KeyRelease, Qt::Key_Alt, modifiers);
    if (ctrl) send(QEvent::KeyRelease, Qt::Key_Control, ctrl);
    settle();
}

// A control of a window by its name.
template <class T> T* child(const QObject* window, const char* name)
{
    return window ? window->findChild<T*>(QString::fromUtf8(name)) : nullptr;
}

inline bool exists(const std::string& path)
{
    return std::filesystem::exists(std::filesystem::path(path));
}

inline std::vector<store::Value> gbkValues(const std::vector<std::string>& texts)
{
    std::vector<store::Value> values;
    for (const std::string& t : texts)
        values.emplace_back(text::gbk(t));
    return values;
}

// Appends records to a data file beside the program, creating the folder and the file when
// missing (a new user file starts with its first account "admin"/"ormib").
inline void addRecords(const std::string& runDir, data::DataFile file, const Records& records)
{
    store::RecordStore store;
    data::makeDataFolder(runDir);
    QVERIFY(data::createIfMissing(store, runDir, file));
    QVERIFY(data::openDataFile(store, runDir, file));
    for (const auto& r : records)
        QVERIFY(store.addRecord(gbkValues(r)));
    store.close();
}

// Writes a new user file that holds exactly these accounts, none at all when the list is empty.
inline void makeUserFile(const std::string& runDir, const Records& records)
{
    store::RecordStore store;
    const std::string path = data::dataFilePath(runDir, data::DataFile::User);
    data::makeDataFolder(runDir);
    QVERIFY(store.create(path, data::schema(data::DataFile::User)));
    QVERIFY(store.open(path));
    QVERIFY(store.setPassword(data::kFilePassword));
    for (const auto& r : records)
        QVERIFY(store.addRecord(gbkValues(r)));
    store.close();
}

// The text fields of every record of a data file, as UTF-8; nothing when it does not open with the
// file password.
inline Records readRecords(const std::string& runDir, data::DataFile file)
{
    Records records;
    store::RecordStore store;
    if (!data::openDataFile(store, runDir, file)) return records;
    const auto fields = static_cast<int>(store.current()->fields().size());
    for (std::int32_t i = 1; i <= store.recordCount(); ++i) {
        store.goTo(i);
        std::vector<std::string> texts;
        for (int f = 1; f <= fields; ++f)
            texts.push_back(text::gbkToUtf8(store.readField(f).text()));
        records.push_back(texts);
    }
    store.close();
    return records;
}

// The same as one text to compare: "admin/ormib|Admin/pw".
inline QString recordsText(const std::string& runDir, data::DataFile file)
{
    QStringList records;
    for (const auto& r : readRecords(runDir, file)) {
        QStringList fields;
        for (const std::string& f : r)
            fields << QString::fromStdString(f);
        records << fields.join('/');
    }
    return records.join('|');
}

// A program on a temporary run directory with scripted message boxes, dialogs and ending, whose
// modal windows are shown and left for the test to drive.
class ProgramHarness
{
public:
    ~ProgramHarness() { stop(); }

    std::string runDir() const { return dir.str(); }
    std::string path(data::DataFile file) const { return data::dataFilePath(dir.str(), file); }

    // A new program on the run directory, started: the sign-in window is up unless it failed.
    ui::Program& start()
    {
        stop();
        program = std::make_unique<ui::Program>(
            dir.str(), ui::Services{&prompter, &dialogs, &runner, &ending, nullptr, &printDialogs});
        program->start();
        return *program;
    }

    ui::SignInWindow* signInWindow() const { return program ? program->signInWindow() : nullptr; }
    ui::MainWindow* mainWindow() const { return program ? program->mainWindow() : nullptr; }

    // Types the account and password into the sign-in window and clicks "登 录". The main window
    // when the sign-in succeeded. Activation has not been handled yet when this returns.
    ui::MainWindow* signIn(const QString& account, const QString& password)
    {
        ui::SignInWindow* w = signInWindow();
        auto* accountEdit = child<QLineEdit>(w, "编辑框_用户");
        auto* passwordEdit = child<QLineEdit>(w, "编辑框_密码");
        auto* button = child<QPushButton>(w, "按钮_登录");
        if (!accountEdit || !passwordEdit || !button) return nullptr;
        accountEdit->setText(account);
        passwordEdit->setText(password);
        QTest::mouseClick(button, Qt::LeftButton);
        return mainWindow();
    }

    // The working state as most tests want it: a party file with one person (so the main window
    // asks for nobody and the toolbar's add opens the add window), signed in as "admin".
    ui::MainWindow* startSignedIn()
    {
        if (!exists(path(data::DataFile::Party)))
            addRecords(runDir(), data::DataFile::Party, {{"张三", "男"}});
        start();
        ui::MainWindow* main = signIn("admin", "ormib");
        settle();
        return main;
    }

    // Ends the program object and every window it left; the run directory stays.
    void stop()
    {
        program.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ui::StatisticsWindow*>(w) || qobject_cast<ui::ReportWindow*>(w)) delete w;
        runner.windows.clear();
        settle();
    }

    // The names of the open record files ("记录库,save1"), and of the current one.
    QString openFiles() const
    {
        QStringList names;
        for (const auto& f : program->core().store().openFiles())
            names << QString::fromStdString(f->baseName());
        return names.join(',');
    }
    QString currentFile() const
    {
        store::RecordFile* f = program->core().store().current();
        return f ? QString::fromStdString(f->baseName()) : QString();
    }

    TempDir dir;
    ScriptedPrompter prompter;
    FakeFileDialogs dialogs;
    ShowingRunner runner;
    RecordingEnding ending;
    FakePrintDialogs printDialogs;
    std::unique_ptr<ui::Program> program;
};

} // namespace lumo::test
