#pragma once

#include "app/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace lumo::ui {

// Message boxes of the windowing system, over the active window.
class QtPrompter : public app::Prompter
{
public:
    app::Answer show(const std::string& text, const std::string& title, app::MessageIcon icon,
                     app::MessageButtons buttons) override;
};

} // namespace lumo::ui
