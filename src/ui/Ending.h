#pragma once

namespace lumo::ui {

// Ends the program with an exit code, after the end-of-run clean-up has run. The program leaves
// its event loops; tests record the code instead.
class Ending
{
public:
    virtual ~Ending() = default;
    virtual void endProgram(int code) = 0;
};

class QtEnding : public Ending
{
public:
    void endProgram(int code) override;
    bool hasEnded() const { return m_ended; }
    int exitCode() const { return m_code; }

private:
    bool m_ended = false;
    int m_code = 0;
};

} // namespace lumo::ui
