#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::cli {

// The arguments of one command: positional arguments and "--name" options. An option that takes a
// value accepts "--name value" and "--name=value"; a flag takes none. "--" ends the options, so a
// file whose name starts with "-" can still be named. A repeated option keeps its last value.
class Arguments
{
public:
    // False, with error() telling why, for an option the command does not know, a flag given a
    // value, or an option whose value is missing.
    bool parse(const std::vector<std::string>& args, const std::vector<std::string_view>& valueOptions,
               const std::vector<std::string_view>& flags);

    const std::string& error() const { return m_error; }
    const std::vector<std::string>& positionals() const { return m_positionals; }
    bool has(std::string_view option) const { return m_options.find(std::string(option)) != m_options.end(); }
    std::optional<std::string> value(std::string_view option) const;

private:
    std::vector<std::string> m_positionals;
    std::map<std::string, std::string> m_options;
    std::string m_error;
};

} // namespace lumo::cli
