#pragma once

#include "data/Prompter.h"

#include <ostream>

namespace lumo::cli {

// The message boxes of the core on the command line: errors go to the error stream, every other
// message to the output stream, each as its title and text on one line.
//
// A question is never put to anyone: the command line runs unattended, and the command the user
// typed already is the confirmation, so every question is answered OK (or Yes) without being
// printed.
class CliPrompter : public data::Prompter
{
public:
    CliPrompter(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    data::Answer show(const std::string& text, const std::string& title, data::MessageIcon icon,
                      data::MessageButtons buttons) override;

private:
    std::ostream& m_out;
    std::ostream& m_err;
};

} // namespace lumo::cli
