// Several household scripts on one data folder at the same time, every step a run of the real
// lumo-cli: four writers add entries, change the note of an entry they have just seen in a fresh
// list and delete entries they have just seen; two readers list every entry and back the entry file
// up. Each script is a thread of this test that starts lumo-cli and waits for it; the lumo-cli
// processes of the six scripts are what run at once and meet each other's locks.
//
// Every entry carries its name in its note ("w2-17": the 17th add of writer 2) and an amount that
// follows from the name and is never changed, so the files tell afterwards which add landed, which
// entry a modify wrote (its note "M:w2-17:w3-m12" names the entry the writer meant and the modify)
// and which entry a delete removed.

#include "CliRun.h"

#include "common/TempDir.h"
#include "data/DataFiles.h"
#include "store/RecordStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWriters = 4;
constexpr int kReaders = 2;
// A writer's steps go add, add, modify, add, delete, and again.
constexpr int kWriterSteps = 40;
// A reader's steps go list, backup, and again.
constexpr int kReaderSteps = 30;
// Entries in the file before the scripts start.
constexpr int kSeeds = 20;
// No step comes near this; a script still running after it is stuck.
constexpr auto kDeadline = std::chrono::seconds(120);
constexpr const char* kPassword = "739158";
constexpr const char* kPerson = "张三";
// Field numbers of the entry file.
constexpr int kAmountField = 4;
constexpr int kNoteField = 7;

std::vector<std::string> cellsOf(const std::string& line)
{
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        cells.push_back(line.substr(from, tab - from));
    cells.push_back(line.substr(from));
    return cells;
}

// ---- entries ------------------------------------------------------------------------------------

// The amount of an entry in cents, from its name: "s-<n>" for the entries there before the scripts
// start, "w<writer>-<n>" for a writer's n-th add. Every entry's amount is different and below 1000.
std::optional<long long> centsOfName(const std::string& name)
{
    const auto number = [&](std::size_t from, std::size_t to) -> std::optional<int> {
        int value = 0;
        const auto [end, ec] = std::from_chars(name.data() + from, name.data() + to, value);
        if (ec != std::errc() || end != name.data() + to || from == to) return std::nullopt;
        return value;
    };
    const std::size_t dash = name.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::optional<int> n = number(dash + 1, name.size());
    if (!n || *n >= 100) return std::nullopt;
    if (name.starts_with("s-")) return 90000 + *n * 100 + 25;
    if (name[0] != 'w') return std::nullopt;
    const std::optional<int> writer = number(1, dash);
    if (!writer || *writer >= kWriters) return std::nullopt;
    return (*writer + 1) * 10000 + *n * 100 + 25;
}

std::string amountText(long long cents)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", cents / 100, cents % 100);
    return text;
}

// The cents of an amount cell as the list shows it ("1,017.25").
std::optional<long long> centsOfCell(std::string cell)
{
    std::erase(cell, ',');
    const std::size_t dot = cell.find('.');
    if (dot == std::string::npos || cell.size() != dot + 3) return std::nullopt;
    long long whole = 0;
    int fraction = 0;
    if (std::from_chars(cell.data(), cell.data() + dot, whole).ec != std::errc() ||
        std::from_chars(cell.data() + dot + 1, cell.data() + cell.size(), fraction).ec != std::errc())
        return std::nullopt;
    return whole * 100 + fraction;
}

// The entry a note names and, when a modify wrote it, the modify's tag.
struct NoteParts
{
    std::string entry;
    std::string modifier; // empty when no modify wrote the note
};

std::optional<NoteParts> parseNote(const std::string& note)
{
    NoteParts parts{note, {}};
    if (note.starts_with("M:")) {
        const std::size_t colon = note.find(':', 2);
        if (colon == std::string::npos) return std::nullopt;
        parts = {note.substr(2, colon - 2), note.substr(colon + 1)};
    }
    if (!centsOfName(parts.entry)) return std::nullopt;
    return parts;
}

// A row of a listing or of a command's output: the seven cells, the tick and the row data, and
// from `list --json` the record id.
struct Row
{
    std::string note;
    long long cents = 0;
    int rowData = 0;
    int recordId = 0;
};

std::optional<Row> parseRow(const std::string& line)
{
    const std::vector<std::string> cells = cellsOf(line);
    if (cells.size() != 9) return std::nullopt;
    const std::optional<long long> cents = centsOfCell(cells[3]);
    int rowData = 0;
    if (!cents ||
        std::from_chars(cells[8].data(), cells[8].data() + cells[8].size(), rowData).ec != std::errc())
        return std::nullopt;
    return Row{cells[6], *cents, rowData, 0};
}

// The rows of `list`: the lines before the first empty one.
std::vector<Row> listedRows(const std::string& out, std::string* problem)
{
    std::vector<Row> rows;
    for (const std::string& line : linesOf(out)) {
        if (line.empty()) break;
        const std::optional<Row> row = parseRow(line);
        if (!row) {
            *problem = "unreadable row \"" + line + "\"";
            return {};
        }
        rows.push_back(*row);
    }
    return rows;
}

// The JSON string whose opening quote is at `at`; `at` moves past its closing quote. A \\u escape
// outside ASCII gives '?': no amount or note of this test holds one.
std::optional<std::string> jsonString(const std::string& json, std::size_t& at)
{
    std::string text;
    for (++at; at < json.size(); ++at) {
        char c = json[at];
        if (c == '"') {
            ++at;
            return text;
        }
        if (c == '\\') {
            if (++at >= json.size()) return std::nullopt;
            c = json[at];
            switch (c) {
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            case 'r': c = '\r'; break;
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case 'u': {
                unsigned code = 0;
                if (at + 4 >= json.size() ||
                    std::from_chars(json.data() + at + 1, json.data() + at + 5, code, 16).ec != std::errc())
                    return std::nullopt;
                c = code < 0x80 ? static_cast<char>(code) : '?';
                at += 4;
                break;
            }
            default: break; // '"', '\\' and '/' stand for themselves
            }
        }
        text += c;
    }
    return std::nullopt;
}

// The whole number of the member `"name": N` that comes first after `at`.
std::optional<int> jsonInteger(const std::string& json, const std::string& name, std::size_t at)
{
    at = json.find("\"" + name + "\":", at);
    if (at == std::string::npos) return std::nullopt;
    at += name.size() + 3;
    while (at < json.size() && json[at] == ' ')
        ++at;
    int value = 0;
    if (std::from_chars(json.data() + at, json.data() + json.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

// The rows of `list --json`, each with its record id.
std::vector<Row> jsonRows(const std::string& out, std::string* problem)
{
    std::vector<Row> rows;
    for (std::size_t at = out.find("\"cells\""); at != std::string::npos; at = out.find("\"cells\"", at)) {
        std::vector<std::string> cells;
        at = out.find('[', at);
        while (at != std::string::npos && cells.size() < 7) {
            at = out.find('"', at);
            const std::optional<std::string> cell =
                at == std::string::npos ? std::nullopt : jsonString(out, at);
            if (!cell) break;
            cells.push_back(*cell);
        }
        const std::optional<long long> cents = cells.size() == 7 ? centsOfCell(cells[3]) : std::nullopt;
        const std::optional<int> rowData = jsonInteger(out, "rowData", at);
        const std::optional<int> recordId = jsonInteger(out, "recordId", at);
        if (!cents || !rowData || !recordId) {
            *problem = "unreadable JSON row near byte " + std::to_string(at);
            return {};
        }
        rows.push_back(Row{cells[6], *cents, *rowData, *recordId});
    }
    return rows;
}

// ---- running lumo-cli ---------------------------------------------------------------------------

// One run of lumo-cli and its wall time, from starting the process to its end.
struct TimedRun
{
    CliRun run;
    double ms = 0;
};

// A running lumo-cli, and how the test ends it when it outlives the deadline.
#ifdef _WIN32
using Process = HANDLE;
void endProcess(Process process)
{
    TerminateProcess(process, 9);
}
#else
using Process = pid_t;
void endProcess(Process pid)
{
    kill(pid, SIGKILL);
}
#endif

// The lumo-cli processes running now, so that the test can end the ones still running past its
// deadline. A process leaves the list before its handle is closed or it is reaped, so a process
// in the list is never one whose id was reused.
class Children
{
public:
    void add(Process process)
    {
        const std::lock_guard lock(m_mutex);
        m_processes.insert(process);
    }
    void remove(Process process)
    {
        const std::lock_guard lock(m_mutex);
        m_processes.erase(process);
    }
    void killAll()
    {
        const std::lock_guard lock(m_mutex);
        for (const Process process : m_processes)
            endProcess(process);
    }

private:
    std::mutex m_mutex;
    std::set<Process> m_processes;
};

#ifdef _WIN32

std::wstring wide(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// An argument quoted as the program's command line parser takes it apart again.
std::wstring quotedArgument(const std::wstring& arg)
{
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// A file the child writes its output into.
HANDLE outputFile(const std::string& path)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs lumo-cli without a shell, its output going to files named by ioBase.
TimedRun runTimed(const std::vector<std::string>& args, const std::string& ioBase, Children& children)
{
    const std::string outPath = ioBase + ".out";
    const std::string errPath = ioBase + ".err";
    std::wstring commandLine = quotedArgument(wide(LUMO_CLI));
    for (const std::string& arg : args)
        commandLine += L" " + quotedArgument(wide(arg));

    TimedRun timed;
    // A child inherits every inheritable handle open at its start: the output files of one script
    // are inheritable only while its own child starts, or another script's child would keep them.
    static std::mutex starting;
    std::unique_lock startLock(starting);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outputFile(outPath);
    startup.hStdError = outputFile(errPath);
    PROCESS_INFORMATION process{};
    const auto start = Clock::now();
    DWORD startError = 0;
    // Wine now and then fails to start a process under load (ERROR_INTERNAL_ERROR); a start that
    // failed ran nothing, so it is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        startError = 0;
        if (startup.hStdOutput == INVALID_HANDLE_VALUE || startup.hStdError == INVALID_HANDLE_VALUE ||
            !CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                            &startup, &process))
            startError = GetLastError();
        if (startError != ERROR_INTERNAL_ERROR) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    startLock.unlock();
    if (startError != 0) {
        timed.run.err = "cannot start lumo-cli: error " + std::to_string(startError);
        return timed;
    }
    CloseHandle(process.hThread);
    children.add(process.hProcess);
    WaitForSingleObject(process.hProcess, INFINITE);
    timed.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    children.remove(process.hProcess);
    DWORD code = 0;
    timed.run.code = GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
    CloseHandle(process.hProcess);
    const auto text = [](const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); };
    timed.run.out = text(readBytes(outPath));
    timed.run.err = text(readBytes(errPath));
    return timed;
}

#else

// Runs lumo-cli without a shell, its output going to files named by ioBase.
TimedRun runTimed(const std::vector<std::string>& args, const std::string& ioBase, Children& children)
{
    const std::string outPath = ioBase + ".out";
    const std::string errPath = ioBase + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = {LUMO_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    TimedRun timed;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, LUMO_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        timed.run.err = std::string("cannot start lumo-cli: ") + std::strerror(rc);
        return timed;
    }
    children.add(pid);
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    timed.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    children.remove(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    timed.run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto text = [](const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); };
    timed.run.out = text(readBytes(outPath));
    timed.run.err = text(readBytes(errPath));
    return timed;
}

#endif

// ---- the scripts --------------------------------------------------------------------------------

enum class Kind
{
    Add,
    List,
    Modify,
    Delete,
    Backup
};

constexpr const char* kKindNames[] = {"add", "list", "modify", "delete", "backup"};

// One step of a script and what came of it.
struct Step
{
    Kind kind = Kind::List;
    std::string who; // "w2 step 17"
    TimedRun result;
    std::string entry;   // add: the entry added; modify and delete: the entry seen in the list
    int recordId = 0;    // modify and delete: the record id the list showed for it
    std::string newNote; // modify
    std::string kept;    // backup: where the backup file was put aside
};

class ConcurrentUsers : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(runCli({"init", dir()}).code, 0);
        ASSERT_EQ(runCli({"people", "--data", dir(), "add", kPerson}).code, 0);
    }

    std::string dir() const { return m_dir.str(); }

    // The add of the entry of that name, dated by its amount so that the list's order (by date) is
    // not the order of the records.
    std::vector<std::string> addArgs(const std::string& name) const
    {
        const long long cents = *centsOfName(name);
        const int day = 1 + static_cast<int>(cents / 100 % 28);
        const std::string date = std::string("2024-01-") + (day < 10 ? "0" : "") + std::to_string(day);
        std::vector<std::string> args = {"add", "--data", dir(), "--date", date, "--person", kPerson};
        args.insert(args.end(), {"--type", "支出", "--amount", amountText(cents), "--category", "餐饮"});
        args.insert(args.end(), {"--note", name});
        return args;
    }

    Step run(Kind kind, const std::string& who, const std::vector<std::string>& args,
             const std::string& ioBase)
    {
        Step step;
        step.kind = kind;
        step.who = who;
        step.result = runTimed(args, ioBase, m_children);
        return step;
    }

    void runWriter(int writer, std::vector<Step>& steps)
    {
        std::minstd_rand random(static_cast<unsigned>(1000 + writer));
        const std::string io = m_io.file("w" + std::to_string(writer));
        int adds = 0;
        for (int n = 0; n < kWriterSteps; ++n) {
            const std::string who = "w" + std::to_string(writer) + " step " + std::to_string(n);
            const int phase = n % 5;
            if (phase != 2 && phase != 4) {
                const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(adds++);
                steps.push_back(run(Kind::Add, who, addArgs(name), io));
                steps.back().entry = name;
                continue;
            }
            // A modify or a delete acts on a row of a list taken just before, as a script would, naming
            // the entry by the record id the list shows, which other users' deletes do not change.
            steps.push_back(run(Kind::List, who, {"list", "--data", dir(), "--view", "all", "--json"}, io));
            std::string problem;
            const std::vector<Row> rows = jsonRows(steps.back().result.run.out, &problem);
            if (steps.back().result.run.code != 0 || rows.empty()) continue;
            const Row& row = rows[random() % rows.size()];
            const std::optional<NoteParts> seen = parseNote(row.note);
            if (!seen) continue; // the list's own check reports it
            Step step;
            if (phase == 2) {
                const std::string newNote =
                    "M:" + seen->entry + ":w" + std::to_string(writer) + "-m" + std::to_string(n);
                step = run(
                    Kind::Modify, who,
                    {"modify", "--data", dir(), "--id", std::to_string(row.recordId), "--note", newNote}, io);
                step.newNote = newNote;
            } else {
                step = run(Kind::Delete, who,
                           {"delete", "--data", dir(), "--id", std::to_string(row.recordId)}, io);
            }
            step.entry = seen->entry;
            step.recordId = row.recordId;
            steps.push_back(std::move(step));
        }
    }

    void runReader(int reader, std::vector<Step>& steps)
    {
        const std::string io = m_io.file("r" + std::to_string(reader));
        const std::string folder = m_io.file("backups-" + std::to_string(reader));
        for (int n = 0; n < kReaderSteps; ++n) {
            const std::string who = "r" + std::to_string(reader) + " step " + std::to_string(n);
            if (n % 2 == 0) {
                steps.push_back(run(Kind::List, who, {"list", "--data", dir(), "--view", "all"}, io));
                continue;
            }
            Step step = run(Kind::Backup, who, {"backup", "--data", dir(), "--to", folder, "--yes"}, io);
            // The next backup of the day replaces this one: it is put aside to be checked at the end.
            const std::vector<std::string> lines = linesOf(step.result.run.out);
            if (step.result.run.code == 0 && lines.size() == 1) {
                step.kept = folder + "/kept-" + std::to_string(n) + ".edb";
                std::error_code ec;
                fs::rename(lines[0], step.kept, ec);
                if (ec) step.kept = "(not put aside: " + ec.message() + ")";
            }
            steps.push_back(std::move(step));
        }
    }

    // Runs the six scripts at once; the steps of each, in its order.
    std::vector<std::vector<Step>> runScripts(double* seconds)
    {
        std::vector<std::vector<Step>> steps(kWriters + kReaders);
        std::mutex mutex;
        std::condition_variable ended;
        int running = kWriters + kReaders;
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int i = 0; i < kWriters + kReaders; ++i)
            threads.emplace_back([&, i] {
                if (i < kWriters)
                    runWriter(i, steps[static_cast<std::size_t>(i)]);
                else
                    runReader(i - kWriters, steps[static_cast<std::size_t>(i)]);
                const std::lock_guard lock(mutex);
                --running;
                ended.notify_all();
            });
        {
            std::unique_lock lock(mutex);
            if (!ended.wait_until(lock, start + kDeadline, [&] { return running == 0; })) {
                ADD_FAILURE() << "the scripts still ran after " << kDeadline.count() << " s";
                while (!ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; }))
                    m_children.killAll();
            }
        }
        *seconds = std::chrono::duration<double>(Clock::now() - start).count();
        for (std::thread& t : threads)
            t.join();
        return steps;
    }

    TempDir m_dir;
    TempDir m_io;
    Children m_children;
};

// ---- the checks ---------------------------------------------------------------------------------

// What went wrong, by kind of fault, each with the step that showed it.
class Faults
{
public:
    void add(const std::string& kind, const std::string& text) { m_byKind[kind].push_back(text); }
    void add(const std::string& kind, const Step& step, const std::string& text)
    {
        std::string err = step.result.run.err;
        std::replace(err.begin(), err.end(), '\n', ' ');
        add(kind, step.who + " (" + kKindNames[static_cast<int>(step.kind)] + ", exit " +
                      std::to_string(step.result.run.code) + "): " + text + (err.empty() ? "" : " | " + err));
    }
    bool empty() const { return m_byKind.empty(); }
    std::string report() const
    {
        std::string out;
        for (const auto& [kind, texts] : m_byKind) {
            out += kind + ": " + std::to_string(texts.size()) + "\n";
            for (std::size_t i = 0; i < texts.size() && i < 8; ++i)
                out += "    " + texts[i] + "\n";
        }
        return out;
    }

private:
    std::map<std::string, std::vector<std::string>> m_byKind;
};

bool refusedForALock(const CliRun& run)
{
    return run.err.find("加锁") != std::string::npos || run.err.find("共享冲突") != std::string::npos;
}

// The command said that the entry it was given is gone: another user deleted it.
bool saidGone(const CliRun& run)
{
    return run.code == 1 && (run.err.find("该记录已被修改或删除") != std::string::npos ||
                             run.err.find("no entry has the id") != std::string::npos);
}

// The name of the entry whose amount this is.
std::string entryWithCents(long long cents, const std::map<long long, std::string>& names)
{
    const auto it = names.find(cents);
    return it == names.end() ? "(no entry's amount " + amountText(cents) + ")" : it->second;
}

// A list of every entry, taken under one lock: whole rows of known entries, each once, with the
// row data 1 to the number of rows and, in JSON, each record id once.
std::string checkListing(const std::vector<Row>& rows, const std::map<long long, std::string>& names)
{
    std::set<long long> seen;
    std::set<int> rowData;
    std::set<int> ids;
    for (const Row& row : rows) {
        if (!parseNote(row.note) || !names.contains(row.cents))
            return "a row no entry made: " + row.note + " " + amountText(row.cents);
        if (!seen.insert(row.cents).second) return "entry " + names.at(row.cents) + " listed twice";
        if (row.recordId != 0 && !ids.insert(row.recordId).second)
            return "id " + std::to_string(row.recordId) + " listed twice";
        rowData.insert(row.rowData);
    }
    if (!rows.empty() && (rowData.size() != rows.size() || *rowData.begin() != 1 ||
                          *rowData.rbegin() != static_cast<int>(rows.size())))
        return "the row data are not 1 to " + std::to_string(rows.size());
    return {};
}

// A backup file: clean for the file check, and within it whole records of known entries with
// unique ids, each entry once.
std::string checkBackup(const std::string& path, const std::map<long long, std::string>& names)
{
    const CliRun checked = runCli({"check", path, "--password", kPassword});
    if (checked.code != 0) return "lumo-cli check: " + checked.out + checked.err;
    store::RecordStore store;
    store::OpenOptions options;
    options.readOnly = 1;
    options.password = kPassword;
    if (!store.open(path, options)) return "does not open: " + std::to_string(store.lastError());
    std::set<std::int32_t> ids;
    std::set<long long> entries;
    std::string problem;
    store.scan([&](const store::RecordView& record) {
        const long long cents = std::llround(record.field(kAmountField).toDouble() * 100);
        if (!ids.insert(record.id()).second)
            problem = "id " + std::to_string(record.id()) + " used twice";
        else if (!names.contains(cents) || !parseNote(record.field(kNoteField).text()))
            problem = "record " + std::to_string(record.index() + 1) + " is no entry's";
        else if (!entries.insert(cents).second)
            problem = "entry " + names.at(cents) + " is there twice";
        return problem.empty();
    });
    return problem;
}

TEST_F(ConcurrentUsers, WritersAndReadersAtOnceLoseNothingAndTouchOnlyTheEntriesTheyMeant)
{
    // Every entry any step may make, by its amount.
    std::map<long long, std::string> names;
    for (int n = 0; n < kSeeds; ++n)
        names[*centsOfName("s-" + std::to_string(n))] = "s-" + std::to_string(n);
    for (int w = 0; w < kWriters; ++w)
        for (int n = 0; n < kWriterSteps; ++n)
            names[*centsOfName("w" + std::to_string(w) + "-" + std::to_string(n))] =
                "w" + std::to_string(w) + "-" + std::to_string(n);
    std::set<std::string> made; // the entries whose add reported that it was written
    for (int n = 0; n < kSeeds; ++n) {
        const std::string name = "s-" + std::to_string(n);
        const CliRun added = runCli(addArgs(name));
        ASSERT_EQ(added.code, 0) << added.err;
        made.insert(name);
    }

    double seconds = 0;
    const std::vector<std::vector<Step>> scripts = runScripts(&seconds);

    Faults faults;
    std::map<std::string, int> deletedTimes;   // entry -> how many deletes said they removed it
    std::set<std::string> writtenNotes;        // the notes of the modifies that said they wrote
    std::map<std::string, const Step*> byNote; // every modify by the note it asked for
    std::map<Kind, std::vector<double>> times;
    int gone = 0;
    for (const std::vector<Step>& script : scripts) {
        for (const Step& step : script) {
            const CliRun& r = step.result.run;
            times[step.kind].push_back(step.result.ms);
            if (r.code != 0 && refusedForALock(r)) {
                faults.add("turned away for a lock", step, "");
                continue;
            }
            switch (step.kind) {
            case Kind::Add: {
                if (r.code != 0) {
                    faults.add("add failed", step, step.entry);
                    if (r.code != 3) break; // 3: the entry was written all the same
                }
                made.insert(step.entry);
                const std::vector<std::string> lines = linesOf(r.out);
                const std::optional<Row> row = lines.empty() ? std::nullopt : parseRow(lines.back());
                if (!row || row->note != step.entry || row->cents != *centsOfName(step.entry))
                    faults.add("add printed another entry's row", step,
                               step.entry + " printed \"" + (lines.empty() ? "" : lines.back()) + "\"");
                break;
            }
            case Kind::List: {
                std::string problem;
                const std::vector<Row> rows =
                    r.out.starts_with("{") ? jsonRows(r.out, &problem) : listedRows(r.out, &problem);
                if (r.code != 0)
                    faults.add("list failed", step, "");
                else if (problem.empty())
                    problem = checkListing(rows, names);
                if (!problem.empty()) faults.add("list shows a torn view", step, problem);
                break;
            }
            case Kind::Modify: {
                byNote[step.newNote] = &step;
                if (saidGone(r)) {
                    ++gone;
                    break;
                }
                if (r.code != 0) {
                    faults.add("modify failed", step, step.newNote);
                    break;
                }
                writtenNotes.insert(step.newNote);
                const std::vector<std::string> lines = linesOf(r.out);
                const std::optional<Row> row = lines.empty() ? std::nullopt : parseRow(lines.back());
                if (!row || row->note != step.newNote)
                    faults.add("modify printed another entry's row", step,
                               "wrote " + step.newNote + ", printed \"" +
                                   (lines.empty() ? "" : lines.back()) + "\"");
                else if (row->cents != *centsOfName(step.entry))
                    faults.add("modify changed another entry", step,
                               "meant " + step.entry + " (id " + std::to_string(step.recordId) + "), wrote " +
                                   entryWithCents(row->cents, names));
                break;
            }
            case Kind::Delete: {
                if (saidGone(r)) {
                    ++gone;
                    break;
                }
                if (r.code != 0) {
                    faults.add("delete failed", step, step.entry);
                    break;
                }
                for (const std::string& line : linesOf(r.out)) {
                    if (line.find('\t') == std::string::npos) continue; // the question asked first
                    const std::optional<Row> row = parseRow(line);
                    const std::string removed = row ? entryWithCents(row->cents, names) : line;
                    ++deletedTimes[removed];
                    if (removed != step.entry)
                        faults.add("delete removed another entry", step,
                                   "meant " + step.entry + " (id " + std::to_string(step.recordId) +
                                       "), removed " + removed);
                }
                break;
            }
            case Kind::Backup:
                if (r.code != 0)
                    faults.add("backup failed", step, "");
                else if (step.kept.empty() || step.kept[0] == '(')
                    faults.add("backup failed", step, "no backup file to keep " + step.kept);
                else if (const std::string problem = checkBackup(step.kept, names); !problem.empty())
                    faults.add("backup is not whole", step, problem);
                break;
            }
        }
    }

    // The entry file at the end: every entry whose add said so is there once, unless a delete said
    // it removed it; every note is the entry's own or that of a modify meant for it that said it wrote.
    const std::string entryPath = data::dataFilePath(dir(), data::DataFile::Entry);
    const CliRun checked = runCli({"check", entryPath, "--password", kPassword});
    EXPECT_EQ(checked.code, 0) << checked.out << checked.err;
    std::map<std::string, int> finalTimes;
    {
        store::RecordStore store;
        ASSERT_TRUE(data::openDataFile(store, dir(), data::DataFile::Entry)) << store.lastError();
        ASSERT_TRUE(store.scan([&](const store::RecordView& record) {
            const long long cents = std::llround(record.field(kAmountField).toDouble() * 100);
            const std::string note = record.field(kNoteField).text();
            const std::string entry = entryWithCents(cents, names);
            ++finalTimes[entry];
            const std::optional<NoteParts> parts = parseNote(note);
            if (!parts)
                faults.add("unknown note at the end", entry + " holds \"" + note + "\"");
            else if (parts->entry != entry)
                faults.add("modify changed another entry (seen at the end)",
                           entry + " holds \"" + note + "\", meant for " + parts->entry);
            else if (!parts->modifier.empty() && !writtenNotes.contains(note))
                faults.add("a modify that said it did not write wrote",
                           entry + " holds \"" + note + "\"" +
                               (byNote.contains(note) ? " from " + byNote.at(note)->who : ""));
            return true;
        }));
    }
    std::set<std::string> all = made;
    for (const auto& there : finalTimes)
        all.insert(there.first);
    for (const std::string& entry : all) {
        const int there = finalTimes.contains(entry) ? finalTimes.at(entry) : 0;
        const int deleted = deletedTimes.contains(entry) ? deletedTimes.at(entry) : 0;
        if (!made.contains(entry))
            faults.add("an entry nobody made", entry + " is there " + std::to_string(there) + " times");
        else if (there + deleted != 1)
            faults.add(there + deleted == 0 ? "an entry vanished" : "an entry is there more than once",
                       entry + ": " + std::to_string(there) + " in the file, deleted " +
                           std::to_string(deleted) + " times");
    }

    // The figures: every run of lumo-cli counts, the lists a writer takes before it acts too.
    std::size_t runs = 0;
    double longest = 0;
    std::string figures;
    for (const auto& [kind, ms] : times) {
        runs += ms.size();
        const double most = *std::max_element(ms.begin(), ms.end());
        double sum = 0;
        for (const double m : ms)
            sum += m;
        longest = std::max(longest, most);
        char line[160];
        std::snprintf(line, sizeof line, "  %-7s %4zu runs, mean %6.1f ms, longest %7.1f ms\n",
                      kKindNames[static_cast<int>(kind)], ms.size(), sum / static_cast<double>(ms.size()),
                      most);
        figures += line;
    }
    std::printf("%d writers and %d readers: %zu runs of lumo-cli in %.2f s, %.1f runs/s, longest %.1f ms; "
                "%d modifies and deletes found their entry gone\n%s",
                kWriters, kReaders, runs, seconds, static_cast<double>(runs) / seconds, longest, gone,
                figures.c_str());
    EXPECT_TRUE(faults.empty()) << faults.report();
}

} // namespace
} // namespace lumo::test
