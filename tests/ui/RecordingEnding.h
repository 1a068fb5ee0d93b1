#pragma once

#include "ui/Ending.h"

#include <vector>

namespace lumo::test {

// Records each request to end the program instead of leaving the event loop.
class RecordingEnding : public ui::Ending
{
public:
    void endProgram(int code) override { codes.push_back(code); }

    std::vector<int> codes;
};

} // namespace lumo::test
