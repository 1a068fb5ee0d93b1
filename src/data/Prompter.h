#pragma once

#include <string>

namespace lumo::data {

enum class MessageIcon
{
    None,
    Error,       // refused input, failed writes
    Information, // notices and completions
    Exclamation, // deleting entries
    Question,    // confirmations
};

enum class MessageButtons
{
    Ok,
    YesNo,
    OkCancel,
};

enum class Answer
{
    Ok,
    Yes,
    No,
    Cancel,
};

// The one way the program shows a message box or asks a question. Texts are UTF-8; an empty
// title shows the default title "信息：". The windows implement it with real message boxes, tests
// with a scripted fake that records every message and gives planned answers.
class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual Answer show(const std::string& text, const std::string& title, MessageIcon icon,
                        MessageButtons buttons) = 0;

    void error(const std::string& text, const std::string& title)
    {
        show(text, title, MessageIcon::Error, MessageButtons::Ok);
    }
    void inform(const std::string& text, const std::string& title)
    {
        show(text, title, MessageIcon::Information, MessageButtons::Ok);
    }
    void plain(const std::string& text) { show(text, {}, MessageIcon::None, MessageButtons::Ok); }
};

inline constexpr const char* kDefaultTitle = "信息：";

} // namespace lumo::data
