#pragma once

#include "common/TempDir.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <chrono>
#include <filesystem>
#include <thread>
#else
#include <sys/wait.h>
#endif

namespace lumo::test {

// What one run of the built lumo-cli left behind.
struct CliRun
{
    int code = -1;
    std::string out;
    std::string err;
};

inline std::string shellQuoted(const std::string& arg)
{
#ifdef _WIN32
    return "\"" + arg + "\"";
#else
    std::string out = "'";
    for (const char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
#endif
}

// Runs a program with the arguments, after the words of `prefix` (such as "env" and its
// settings), and collects its exit code and output.
inline CliRun runProgram(const std::vector<std::string>& prefix, const std::string& program,
                         const std::vector<std::string>& args)
{
    TempDir io;
    std::string command;
    for (const std::string& word : prefix)
        command += shellQuoted(word) + " ";
    command += shellQuoted(program);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    command += " >" + shellQuoted(io.file("out")) + " 2>" + shellQuoted(io.file("err"));
#ifdef _WIN32
    // cmd.exe takes the first and the last quote of the line away; the command goes in wide
    // characters, as the narrow code page has no room for Chinese arguments.
    const std::wstring line = std::filesystem::path(std::u8string(command.begin(), command.end()))
                                  .wstring()
                                  .insert(0, L"\"")
                                  .append(L"\"");
    // Under Wine, cmd.exe now and then says a program that is there cannot be found (9009) while
    // other processes start: that start is tried again, as no program of the tests is ever missing.
    int status = _wsystem(line.c_str());
    for (int retry = 0; status == 9009 && retry < 5; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = _wsystem(line.c_str());
    }
#else
    const int status = std::system(command.c_str());
#endif
    CliRun run;
#ifdef _WIN32
    run.code = status;
#else
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    const auto text = [](const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); };
    run.out = text(readBytes(io.file("out")));
    run.err = text(readBytes(io.file("err")));
    return run;
}

// Runs lumo-cli with the arguments and collects its exit code and output.
inline CliRun runCli(const std::vector<std::string>& args)
{
    return runProgram({}, LUMO_CLI, args);
}

// The lines of a command's output, without their line breaks.
inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace lumo::test
