#pragma once

#include "app/Prompter.h"

#include <deque>
#include <string>
#include <vector>

namespace lumo::test {

// One message box as the program asked for it.
struct Message
{
    std::string text;
    std::string title;
    app::MessageIcon icon = app::MessageIcon::Information;
    app::MessageButtons buttons = app::MessageButtons::Ok;
    bool operator==(const Message&) const = default;
};

// A Prompter that shows nothing: it records every message and gives the planned answers in turn
// (OK, or `unplannedYesNo` to a Yes/No question, when none is planned).
class RecordingPrompter : public app::Prompter
{
public:
    using Message = test::Message;

    explicit RecordingPrompter(app::Answer unplannedYesNo = app::Answer::Yes)
        : m_unplannedYesNo(unplannedYesNo)
    {
    }

    app::Answer show(const std::string& text, const std::string& title, app::MessageIcon icon,
                     app::MessageButtons buttons) override
    {
        messages.push_back({text, title, icon, buttons});
        if (!answers.empty()) {
            const app::Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == app::MessageButtons::YesNo ? m_unplannedYesNo : app::Answer::Ok;
    }

    // The one message shown since the last call; a made-up message naming the count when there
    // were none or several, so that a comparison shows what went wrong.
    Message take()
    {
        Message m;
        if (messages.size() == 1)
            m = messages.front();
        else
            m.text = "<" + std::to_string(messages.size()) + " messages>";
        messages.clear();
        return m;
    }

    std::vector<Message> messages;
    std::deque<app::Answer> answers;

private:
    app::Answer m_unplannedYesNo;
};

} // namespace lumo::test
