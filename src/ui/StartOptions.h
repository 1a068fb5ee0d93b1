#pragma once

#include <optional>
#include <string>

namespace lumo::ui {

// What lumo's command line asks for. Read before the windowing system starts, so that --help and
// --version need no display.
struct StartOptions
{
    enum class Action
    {
        Run,
        Help,
        Version,
        Wrong, // problem says why
    };
    Action action = Action::Run;
    std::optional<std::string> dataDir; // --data DIR: the run folder, whose data folder is DIR/data
    std::string problem;
};

// Reads and takes out lumo's own options (--data DIR or --data=DIR, --help or -h, --version); the
// rest stays in argv for the windowing system.
StartOptions takeStartOptions(int& argc, char** argv);

// The usage text, each line ending in a line break.
std::string startUsage();

} // namespace lumo::ui
