/*
 * Collects each repetition's real and CPU time and counters from the benchmark library, while
 * passing the console reporter only the rows worth printing. After the console table ends, it
 * calls a summary callback that reads medians back through median. Samples are keyed by function
 * name, "/", then arguments. The print helpers share printLabel's columns: a 46-wide label, then a
 * 10-wide number.
 */
#include "SummaryReporter.h"

#include <unistd.h>

#include <algorithm>
#include <iomanip>

namespace lumo::bench {
namespace {

// The vector is taken by value, so sorting leaves the caller's data alone. It needs at least one
// value. An even count averages the two middle values: {4, 1, 3, 2} sorts to 1 2 3 4 and gives
// 2.5.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // The library reports each repetition as it ends and the aggregates after the last one.
        if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1 || run.error_occurred)
            shown.push_back(run);
        // Aggregates and failed runs are printed but never sampled, so medians come only from
        // successful repetitions.
        if (run.run_type == Run::RT_Aggregate || run.error_occurred) continue;
        Figures f;
        // Dividing by the unit's multiplier gives seconds: 12.5 in milliseconds (1e3) becomes
        // 0.0125.
        const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
        f.realSeconds = run.GetAdjustedRealTime() / perSecond;
        f.cpuSeconds = run.GetAdjustedCPUTime() / perSecond;
        for (const auto& [name, counter] : run.counters)
            f.counters[name] = counter.value;
        std::string key = run.run_name.function_name;
        if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
        m_samples[key].push_back(std::move(f));
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

void SummaryReporter::Finalize()
{
    ConsoleReporter::Finalize();
    // The console table is finished first, so the summary follows it on the same stream.
    if (m_summary) m_summary(GetOutputStream(), *this);
}

std::optional<Figures> SummaryReporter::median(const std::string& name) const
{
    const auto it = m_samples.find(name);
    if (it == m_samples.end() || it->second.empty()) return std::nullopt;
    const std::vector<Figures>& samples = it->second;
    Figures out;
    out.runs = samples.size();
    std::vector<double> real;
    std::vector<double> cpu;
    for (const Figures& f : samples) {
        real.push_back(f.realSeconds);
        cpu.push_back(f.cpuSeconds);
    }
    out.realSeconds = medianOf(real);
    out.cpuSeconds = medianOf(cpu);
    // Counter names come from the first sample. A later sample lacking a counter is left out of
    // that counter's median.
    for (const auto& [counter, value] : samples.front().counters) {
        std::vector<double> values;
        for (const Figures& f : samples)
            if (const auto c = f.counters.find(counter); c != f.counters.end()) values.push_back(c->second);
        out.counters[counter] = medianOf(values);
    }
    return out;
}

int runWithSummary(SummaryReporter::Summary summary)
{
    using Options = benchmark::ConsoleReporter::OutputOptions;
    const auto options = isatty(STDOUT_FILENO) ? Options::OO_ColorTabular : Options::OO_Tabular;
    SummaryReporter reporter(std::move(summary), options);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

namespace {

void printLabel(std::ostream& out, std::string_view label)
{
    // setw(10) applies only to the next value the caller writes.
    out << "  " << std::left << std::setw(46) << label << std::right << std::fixed << std::setprecision(2)
        << std::setw(10);
}

} // namespace

const char* met(bool within)
{
    return within ? "met" : "MISSED";
}

void printTimes(std::ostream& out, std::string_view label, const std::optional<Figures>& f,
                std::string_view extra, double scale, std::string_view unit)
{
    if (!f) return;
    printLabel(out, label);
    out << f->realSeconds * scale << " " << unit << "  (" << f->cpuSeconds * scale << " " << unit << ")  "
        << f->runs << " runs" << extra << "\n";
}

void printRatio(std::ostream& out, std::string_view label, const std::optional<Figures>& top,
                const std::optional<Figures>& bottom, double target)
{
    // Written as !(x > 0) so a NaN time is rejected along with zero and negatives.
    if (!top || !bottom || !(bottom->realSeconds > 0) || !(bottom->cpuSeconds > 0)) return;
    const double real = top->realSeconds / bottom->realSeconds;
    const double cpu = top->cpuSeconds / bottom->cpuSeconds;
    printLabel(out, label);
    out << real << "     (" << cpu << ")";
    if (target > 0)
        out << "     target <= " << std::defaultfloat << target << std::fixed << ": " << met(real <= target)
            << " (real), " << met(cpu <= target) << " (CPU)";
    out << "\n";
}

} // namespace lumo::bench
