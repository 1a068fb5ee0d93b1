#include "cli/CliPrompter.h"

namespace lumo::cli {

app::Answer CliPrompter::show(const std::string& text, const std::string& title, app::MessageIcon icon,
                              app::MessageButtons buttons)
{
    if (icon != app::MessageIcon::Question) {
        // Keep what was written so far ahead of an error when both streams go to one terminal.
        if (icon == app::MessageIcon::Error) m_out.flush();
        std::ostream& to = icon == app::MessageIcon::Error ? m_err : m_out;
        to << (title.empty() ? std::string(app::kDefaultTitle) : title) << ' ' << text << '\n';
    }
    return buttons == app::MessageButtons::YesNo ? app::Answer::Yes : app::Answer::Ok;
}

} // namespace lumo::cli
