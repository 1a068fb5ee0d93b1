#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumo::store {

// Misuse of the record store that the program never provokes with its own files: reading a field
// that does not exist or with no current file, a value of the wrong kind. The program cannot go on.
struct FatalError
{
    std::optional<int> code; // a general error code, when the error has one
    std::string text;        // UTF-8

    // The text shown to the user: "运行时出错!", then the code and the text when present.
    std::string message() const;

    static FatalError noCurrentFile();
    static FatalError noSuchField();
    static FatalError wrongArgumentType(); // general code 11
};

// Receives fatal errors, after the store ended the operation that raised it and closed every
// file. The default handler writes the message to stderr and ends the process with exit code -1;
// the windows put up a message box and end, tests record the error. A handler that returns leaves
// the store stopped: every later operation fails and nothing more is written.
using FatalHandler = std::function<void(const FatalError&)>;

void defaultFatalHandler(const FatalError& error);

} // namespace lumo::store
