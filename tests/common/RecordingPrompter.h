#pragma once

#include "data/Prompter.h"

#include <deque>
#include <string>
#include <vector>

namespace lumo::test {

// One message box as the program asked for it.
struct Message
{
    std::string text;
    std::string title;
    data::MessageIcon icon = data::MessageIcon::Information;
    data::MessageButtons buttons = data::MessageButtons::Ok;
    bool operator==(const Message&) const = default;
};

// A Prompter that shows nothing: it records every message and gives the planned answers in turn
// (OK, or `unplannedYesNo` to a Yes/No question, when none is planned).
class RecordingPrompter : public data::Prompter
{
public:
    using Message = test::Message;

    explicit RecordingPrompter(data::Answer unplannedYesNo = data::Answer::Yes)
        : m_unplannedYesNo(unplannedYesNo)
    {
    }

    data::Answer show(const std::string& text, const std::string& title, data::MessageIcon icon,
                      data::MessageButtons buttons) override
    {
        messages.push_back({text, title, icon, buttons});
        if (!answers.empty()) {
            const data::Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == data::MessageButtons::YesNo ? m_unplannedYesNo : data::Answer::Ok;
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
    std::deque<data::Answer> answers;

private:
    data::Answer m_unplannedYesNo;
};

} // namespace lumo::test
