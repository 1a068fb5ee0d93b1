#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumo::bench {

// The median of the repetitions of one benchmark.
struct Figures
{
    double realSeconds = 0;
    double cpuSeconds = 0;
    std::map<std::string, double> counters;
    std::size_t runs = 0;
};

// Prints like the console reporter, but when a benchmark is repeated it shows only the aggregates
// (mean, median, ...) instead of every repetition. It keeps every repetition's figures
// and, at the end, hands their medians to a summary callback.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    // Benchmarks are named by function name and arguments, e.g. "addRecord/100000".
    using Summary = std::function<void(std::ostream& out, const SummaryReporter& results)>;

    SummaryReporter(Summary summary, OutputOptions options)
        : ConsoleReporter(options), m_summary(std::move(summary))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    std::optional<Figures> median(const std::string& name) const;

private:
    Summary m_summary;
    std::map<std::string, std::vector<Figures>> m_samples;
};

// Runs the registered benchmarks with the console table (coloured only on a terminal, as the
// library's own output is) and the summary after them; returns the program's exit code.
int runWithSummary(SummaryReporter::Summary summary);

} // namespace lumo::bench
