#pragma once

#include "data/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace lumo::ui {

// Message boxes of the windowing system, over the active window.
class QtPrompter : public data::Prompter
{
public:
    data::Answer show(const std::string& text, const std::string& title, data::MessageIcon icon,
                      data::MessageButtons buttons) override;
};

} // namespace lumo::ui
