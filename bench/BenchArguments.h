#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace lumo::bench {

// Hands the command line to Google Benchmark, asking for five repetitions unless the command line
// names a number, so that the summary can take medians. False for an argument it does not know.
inline bool initializeBenchmarks(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (const std::string& arg : args)
        repetitionsGiven = repetitionsGiven || arg.starts_with("--benchmark_repetitions");
    if (!repetitionsGiven) args.push_back("--benchmark_repetitions=5");
    std::vector<char*> argp;
    for (std::string& arg : args)
        argp.push_back(arg.data());
    int count = static_cast<int>(argp.size());
    benchmark::Initialize(&count, argp.data());
    return !benchmark::ReportUnrecognizedArguments(count, argp.data());
}

} // namespace lumo::bench
