#pragma once

#include "store/FatalError.h"

#include <benchmark/benchmark.h>

// Misuse of the store would end the process in the default handler and leave the temporary folder
// behind; the benchmarks record it and stop with an error instead.
namespace lumo::bench {

// A store fatal-error handler that keeps the message for checkFatal and returns.
void recordFatal(const store::FatalError& error);

// True when no fatal error was recorded; otherwise stops the benchmark with the recorded message,
// forgets it and returns false.
bool checkFatal(benchmark::State& state);

} // namespace lumo::bench
