// Live-plot costs against the 25 ms refresh tick (budget: a fifth of it, 5 ms) and the
// 125 batches a second that arrive from the audio thread. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_plots

#include "resources/pelorianresources.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cfloat>
#include <random>

namespace {

constexpr int kBatchesPerSecond = 125;
constexpr float kSeconds = 4.0f;
constexpr int kColumns = 500;

// One batch's power-peak map: up to 32 peaks below the maximum frequency plus the entry
// that marks the maximum frequency itself.
std::map<double, double> peakMap(std::mt19937& random, int peaks)
{
    std::uniform_real_distribution<double> frequency(50, 3000);
    std::uniform_real_distribution<double> power(0, 60);
    std::map<double, double> map;
    while (static_cast<int>(map.size()) < peaks)
        map.emplace(frequency(random), power(random));
    map.emplace(3100.0, DBL_MAX);
    return map;
}

template <typename Plot>
void prepare(Plot& plot)
{
    plot.resize(1920, 1000);
    plot.setPointsPerSecond(kBatchesPerSecond);
    plot.setSecondsToDisplay(kSeconds);
    plot.setFrequencyRange(16000);
    plot.clear();
    plot.show();
    QApplication::processEvents();
}

void BM_PointsPlotRefresh(benchmark::State& state)
{
    const int peaks = static_cast<int>(state.range(0));
    PointsPlot plot("Doppler Signal (Expert)", 25, nullptr, PlotPalette());
    prepare(plot);
    std::mt19937 random(7);
    std::vector<std::map<double, double>> maps;
    for (int i = 0; i < kColumns; ++i)
        maps.push_back(peakMap(random, peaks));
    plot.addSamples(maps, ChannelI);
    plot.addSamples(maps, ChannelQ);
    size_t next = 0;
    for (auto _ : state) {
        // One refresh tick's worth of new batches (about three), then the redraw.
        for (int i = 0; i < 3; ++i) {
            plot.addSample(maps[next], ChannelI);
            plot.addSample(maps[next], ChannelQ);
            next = (next + 1) % maps.size();
        }
        plot.replotIfRequested();
        QApplication::processEvents(); // the canvas paints on the next event-loop pass
    }
    state.counters["points"] = static_cast<double>(plot.upperPoints().size() + plot.lowerPoints().size());
}
BENCHMARK(BM_PointsPlotRefresh)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_WavePlotAppend(benchmark::State& state)
{
    WavePlot plot("Doppler Signal (Basic)", nullptr, PlotPalette());
    prepare(plot);
    float value = 0;
    for (auto _ : state) {
        plot.addSample(value, ChannelI);
        plot.addSample(-value, ChannelQ);
        value = value > 3000 ? 0 : value + 7;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WavePlotAppend);

// A second of batches plus the 40 redraws of that second.
void BM_WavePlotSecond(benchmark::State& state)
{
    WavePlot plot("Doppler Signal (Basic)", nullptr, PlotPalette());
    prepare(plot);
    for (auto _ : state) {
        for (int batch = 0; batch < kBatchesPerSecond; ++batch) {
            plot.addSample(static_cast<float>(batch * 10), ChannelI);
            plot.addSample(static_cast<float>(batch * 5), ChannelQ);
            if (batch % 3 == 0) {
                plot.replotIfRequested();
                QApplication::processEvents();
            }
        }
    }
}
BENCHMARK(BM_WavePlotSecond)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initPelorianResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
