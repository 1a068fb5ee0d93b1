#include "FatalRecorder.h"

#include <string>

namespace lumo::bench {

namespace {

std::string g_fatalText;

} // namespace

void recordFatal(const store::FatalError& error)
{
    g_fatalText = error.message();
}

bool checkFatal(benchmark::State& state)
{
    if (g_fatalText.empty()) return true;
    state.SkipWithError(("store fatal error: " + g_fatalText).c_str());
    g_fatalText.clear();
    return false;
}

} // namespace lumo::bench
