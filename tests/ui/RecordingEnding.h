#pragma once

#include "ui/Ending.h"

#include <vector>

namespace lumo::test {

// Records each request to end the program instead of leaving the event loop or the process.
class RecordingEnding : public ui::Ending
{
public:
    void endProgram(int code) override { codes.push_back(code); }
    void endAtOnce(int code) override
    {
        codes.push_back(code);
        atOnce = true;
    }

    std::vector<int> codes;
    bool atOnce = false; // an end at once was asked
};

} // namespace lumo::test
