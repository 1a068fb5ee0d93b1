#pragma once

namespace lumo::ui {

// Ends the program with an exit code, after the end-of-run clean-up has run. Tests record the
// code instead.
class Ending
{
public:
    virtual ~Ending() = default;
    // The program leaves its event loops and ends with the code.
    virtual void endProgram(int code) = 0;
    // The process ends with the code right here, after a fatal error: nothing of the work under
    // way may go on. The record files were closed before.
    virtual void endAtOnce(int code) = 0;
};

class QtEnding : public Ending
{
public:
    void endProgram(int code) override;
    [[noreturn]] void endAtOnce(int code) override;
    bool hasEnded() const { return m_ended; }
    int exitCode() const { return m_code; }

private:
    bool m_ended = false;
    int m_code = 0;
};

} // namespace lumo::ui
