// Per-batch processing against its budget: one batch is 8 ms of audio (1/125 s), so
// "x_realtime" is how many batches one core processes in 8 ms. Heap allocations are
// counted by the allocation counter linked into this program.
#include "tools/allocationcounter/allocationcounter.h"
#include "signal/beatdetection.h"
#include "signal/dopplerindices.h"
#include "signal/dopplerprocessor.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {
constexpr double kBatchSeconds = 0.008;

std::vector<float> noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-8000.0f, 8000.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(rng);
    return v;
}

void processSamplesAnalyseOnly(benchmark::State& state)
{
    const int n = int(state.range(0));
    DopplerProcessor processor(n);
    std::vector<float> i = noise(std::size_t(n), 1), q = noise(std::size_t(n), 2);
    float maxFreqI = 0.0f, maxFreqQ = 0.0f;
    PowerPeaks peaksI, peaksQ;
    processor.processSamples(i, q, &maxFreqI, &maxFreqQ, peaksI, peaksQ, 125.0f, true, AnalyseOnly,
                             2.0f, 3, 2);
    const long before = heapAllocationCount();
    for (auto _ : state) {
        processor.processSamples(i, q, &maxFreqI, &maxFreqQ, peaksI, peaksQ, 125.0f, true,
                                 AnalyseOnly, 2.0f, 3, 2);
        benchmark::DoNotOptimize(maxFreqI);
        benchmark::DoNotOptimize(peaksQ.data());
    }
    state.counters["allocs_per_batch"] =
        double(heapAllocationCount() - before) / double(state.iterations());
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * kBatchSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(processSamplesAnalyseOnly)->Arg(256)->Arg(128);

// Planning with FFTW_PATIENT from nothing: the wisdom of earlier plans is forgotten.
void constructCold(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        fftwf_forget_wisdom();
        DopplerProcessor processor(n);
        benchmark::DoNotOptimize(&processor);
    }
}
BENCHMARK(constructCold)->Arg(256)->Arg(128)->Iterations(3)->Unit(benchmark::kMillisecond);

// A size planned once in this process: the planner answers from its wisdom.
void constructWarm(benchmark::State& state)
{
    const int n = int(state.range(0));
    { DopplerProcessor first(n); }
    for (auto _ : state) {
        DopplerProcessor processor(n);
        benchmark::DoNotOptimize(&processor);
    }
}
BENCHMARK(constructWarm)->Arg(256)->Arg(128)->Unit(benchmark::kMicrosecond);

// Four seconds of envelope (500 values) at 140 bpm, as a measurement hands over.
void envelopeAnalysis(benchmark::State& state)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-8.0f, 8.0f);
    std::vector<float> forward(500), reverse(500);
    for (std::size_t k = 0; k < forward.size(); ++k) {
        const double phase = 2.0 * M_PI * 140.0 / 60.0 * double(k) * kBatchSeconds;
        forward[k] = float(1300.0 + 700.0 * std::cos(phase)) + dist(rng);
        reverse[k] = 250.0f + dist(rng);
    }
    for (auto _ : state) {
        const std::vector<Peak> peaks = detectPeaks(forward, reverse, kBatchSeconds, 15, true);
        int first = 0, last = 0;
        findBestWindow(forward, reverse, peaks, &first, &last, 5, true);
        const DopplerIndices indices =
            computeIndices(forward, reverse, peaks, kBatchSeconds, first, last, true);
        benchmark::DoNotOptimize(indices.ri);
    }
    state.counters["x_budget"] =
        benchmark::Counter(double(state.iterations()) * kBatchSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(envelopeAnalysis)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
