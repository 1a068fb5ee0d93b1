#pragma once

#include "common/RecordingPrompter.h"

#include <QtTest/QTest>

#include <string>

namespace lumo::test {

// QtTest prints a message that differs from the expected one with this.
inline char* toString(const Message& m)
{
    const char* icons[] = {"none", "error", "information", "exclamation", "question"};
    const std::string s = "\"" + m.text + "\" / \"" + m.title + "\" / " + icons[static_cast<int>(m.icon)] +
                          " / buttons " + std::to_string(static_cast<int>(m.buttons));
    return qstrdup(s.c_str());
}

// The windows' prompter: records every message and gives the planned answers in turn (OK, or No
// to a Yes/No question, when none is planned).
class ScriptedPrompter : public RecordingPrompter
{
public:
    ScriptedPrompter() : RecordingPrompter(data::Answer::No) {}
};

} // namespace lumo::test
