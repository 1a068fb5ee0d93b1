#include "SummaryReporter.h"

#include <unistd.h>

#include <algorithm>

namespace lumo::bench {
namespace {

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
        if (run.run_type == Run::RT_Aggregate || run.error_occurred) continue;
        Figures f;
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

} // namespace lumo::bench
