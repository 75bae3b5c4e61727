#pragma once
// The counters every window benchmark prints beside Google Benchmark's times: the figure, its
// budget and their ratio ("budget_ratio" at or under 1 meets the budget). The machine is
// shared, so read the ratios of a few runs (--benchmark_repetitions=5 prints their medians).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace budget {

inline void report(benchmark::State& state, const std::string& unit, double measured, double limit)
{
    state.counters["measured_" + unit] = measured;
    state.counters["budget_" + unit] = limit;
    state.counters["budget_ratio"] = measured / limit;
}

/// Wall-clock milliseconds of the timed parts of a loop: their mean and the worst one.
class Stopwatch
{
public:
    void start() { begin = std::chrono::steady_clock::now(); }
    void stop()
    {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now()
                                                                    - begin)
                              .count();
        total += ms;
        worst = std::max(worst, ms);
        ++count;
    }
    double meanMs() const { return count ? total / count : 0.0; }
    double worstMs() const { return worst; }

private:
    std::chrono::steady_clock::time_point begin;
    double total = 0.0;
    double worst = 0.0;
    long count = 0;
};

} // namespace budget
