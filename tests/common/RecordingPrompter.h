#pragma once

#include "app/Prompter.h"

#include <deque>
#include <string>
#include <vector>

namespace lumo::test {

// A Prompter that shows nothing: it records every message and gives the planned answers in turn
// (OK, or Yes for Yes/No questions, when none is planned).
class RecordingPrompter : public app::Prompter
{
public:
    struct Message
    {
        std::string text;
        std::string title;
        app::MessageIcon icon;
        app::MessageButtons buttons;
        bool operator==(const Message&) const = default;
    };

    app::Answer show(const std::string& text, const std::string& title, app::MessageIcon icon,
                     app::MessageButtons buttons) override
    {
        messages.push_back({text, title, icon, buttons});
        if (!answers.empty()) {
            const app::Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == app::MessageButtons::YesNo ? app::Answer::Yes : app::Answer::Ok;
    }

    // The one message shown since the last call, or an empty message when there were none or more.
    Message take()
    {
        Message m{};
        if (messages.size() == 1) m = messages.front();
        if (messages.size() != 1) m.text = "<" + std::to_string(messages.size()) + " messages>";
        messages.clear();
        return m;
    }

    std::vector<Message> messages;
    std::deque<app::Answer> answers;
};

} // namespace lumo::test
