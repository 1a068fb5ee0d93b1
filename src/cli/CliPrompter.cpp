#include "cli/CliPrompter.h"

namespace lumo::cli {

data::Answer CliPrompter::show(const std::string& text, const std::string& title, data::MessageIcon icon,
                               data::MessageButtons buttons)
{
    if (icon != data::MessageIcon::Question) {
        // Keep what was written so far ahead of an error when both streams go to one terminal.
        if (icon == data::MessageIcon::Error) m_out.flush();
        std::ostream& to = icon == data::MessageIcon::Error ? m_err : m_out;
        to << (title.empty() ? std::string(data::kDefaultTitle) : title) << ' ' << text << '\n';
    }
    return buttons == data::MessageButtons::YesNo ? data::Answer::Yes : data::Answer::Ok;
}

} // namespace lumo::cli
