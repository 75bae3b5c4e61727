#pragma once
// The counters every window benchmark prints beside Google Benchmark's times: the figure, its
// budget and their ratio ("budget_ratio" at or under 1 meets the budget). The machine is
// shared, so read the ratios of a few runs (--benchmark_repetitions=5 prints their medians).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>
#include <vector>

namespace budget {

inline void report(benchmark::State& state, const std::string& unit, double measured, double limit)
{
    state.counters["measured_" + unit] = measured;
    state.counters["budget_" + unit] = limit;
    state.counters["budget_ratio"] = measured / limit;
}

/// Wall-clock milliseconds of the timed parts of a loop: their mean, a percentile and the
/// worst one.
class Stopwatch
{
public:
    void start() { begin = std::chrono::steady_clock::now(); }
    void stop()
    {
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count());
    }
    double meanMs() const
    {
        return samples.empty()
            ? 0.0
            : std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
    }
    double worstMs() const
    {
        return samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end());
    }
    /// The time that `fraction` of the parts took at most (0.95: the 95th percentile).
    double percentileMs(double fraction) const
    {
        if (samples.empty())
            return 0.0;
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, std::size_t(fraction * double(sorted.size())))];
    }

private:
    std::chrono::steady_clock::time_point begin;
    std::vector<double> samples;
};

} // namespace budget
