#include "cli/Arguments.h"

#include <algorithm>

namespace lumo::cli {

bool Arguments::parse(const std::vector<std::string>& args, const std::vector<std::string_view>& valueOptions,
                      const std::vector<std::string_view>& flags)
{
    m_positionals.clear();
    m_options.clear();
    m_error.clear();
    const auto listed = [](const std::vector<std::string_view>& list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            m_positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (listed(flags, name)) {
            if (equals != std::string::npos) {
                m_error = "the option " + name + " takes no value";
                return false;
            }
            m_options[name].clear();
        } else if (listed(valueOptions, name)) {
            if (equals != std::string::npos) {
                m_options[name] = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                m_options[name] = args[++i];
            } else {
                m_error = "the option " + name + " needs a value";
                return false;
            }
        } else {
            m_error = "unknown option " + name;
            return false;
        }
    }
    return true;
}

std::optional<std::string> Arguments::value(std::string_view option) const
{
    const auto it = m_options.find(std::string(option));
    if (it == m_options.end()) return std::nullopt;
    return it->second;
}

} // namespace lumo::cli
