#pragma once

#include <string>

namespace lumo::app {

// The account and password typed at the last sign-in attempt (GBK), kept for the whole run. A
// new attempt replaces them, and they stay as typed even when the attempt fails.
struct Session
{
    std::string account;
    std::string password;
};

} // namespace lumo::app
