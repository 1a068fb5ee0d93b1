#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

// Lines of a summary, in the columns every benchmark's summary uses.
//
// The median's real and CPU time, scaled to the unit, and the number of runs, then extra:
//   "  label                      12.34 ms  (12.30 ms)  5 runs"
void printTimes(std::ostream& out, std::string_view label, const std::optional<Figures>& f,
                std::string_view extra = {}, double scale = 1e3, std::string_view unit = "ms");

// The ratio of top's times to bottom's, and whether each is within the target (none when 0):
//   "  label                       1.23     (1.20)     target <= 1.5: met (real), met (CPU)"
// Prints nothing when a median is missing or bottom's times are not positive.
void printRatio(std::ostream& out, std::string_view label, const std::optional<Figures>& top,
                const std::optional<Figures>& bottom, double target = 0);

// "met" or "MISSED".
const char* met(bool within);

// Runs the registered benchmarks with the console table (coloured only on a terminal, as the
// library's own output is) and the summary after them; returns the program's exit code.
int runWithSummary(SummaryReporter::Summary summary);

} // namespace lumo::bench
