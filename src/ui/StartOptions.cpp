#include "ui/StartOptions.h"

#include <string_view>

namespace lumo::ui {

StartOptions takeStartOptions(int& argc, char** argv)
{
    StartOptions options;
    int kept = argc > 0 ? 1 : 0;
    for (int i = kept; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.action = StartOptions::Action::Help;
        } else if (arg == "--version") {
            if (options.action == StartOptions::Action::Run) options.action = StartOptions::Action::Version;
        } else if (arg.starts_with("--data=")) {
            options.dataDir = std::string(arg.substr(7));
        } else if (arg == "--data") {
            if (i + 1 >= argc) {
                options.action = StartOptions::Action::Wrong;
                options.problem = "the option --data needs a folder";
                break;
            }
            options.dataDir = argv[++i];
        } else {
            argv[kept++] = argv[i];
        }
    }
    if (options.action == StartOptions::Action::Run && options.dataDir && options.dataDir->empty()) {
        options.action = StartOptions::Action::Wrong;
        options.problem = "the option --data needs a folder";
    }
    argc = kept;
    argv[argc] = nullptr;
    return options;
}

std::string startUsage()
{
    return "用法: lumo [--data 文件夹]\n"
           "  --data 文件夹   数据放在 文件夹/data 中 (没有时新建)\n"
           "  --help          显示本用法\n"
           "  --version       显示版本\n";
}

} // namespace lumo::ui
