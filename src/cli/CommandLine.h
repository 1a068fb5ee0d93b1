#pragma once

#include <string>
#include <vector>

namespace lumo::cli {

// The arguments after the program's name, in UTF-8. Windows hands a program its arguments in the
// narrow code page, which has no room for most Chinese names: there they are taken from the wide
// command line instead.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Output goes out as the same UTF-8 bytes on every system: on Windows the console is told it is
// UTF-8, and line ends stay "\n" (scripts read the tab-separated lines and the JSON as they are).
void useUtf8Output();

} // namespace lumo::cli
