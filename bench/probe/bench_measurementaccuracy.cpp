// How well the whole file path measures noisy recordings: seeded synthetic umbilical
// recordings (RI 0.70, 140 bpm) at a given signal-to-noise ratio and channel order go through
// PelorianManager::measureFile. The counters are the means over the seeds: ri, hr (bpm),
// quality (the file's window quality, below 2 reads good); then the largest |RI error| and
// |heart-rate error|; failed counts the recordings whose beat detection gave up. Time is
// not the point here.
#include "tests/probe/managertestsupport.h"
#include "probe/pelorianmanager.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr unsigned kSeeds = 4;

void measureNoisyFiles(benchmark::State& state)
{
    const double snr = double(state.range(0));
    const bool reversed = state.range(1) != 0;
    QTemporaryDir dir;
    FakeMainWindow window;
    PelorianManager* manager = makeManager(window);
    double ri = 0.0, hr = 0.0, quality = 0.0, worst = 0.0, worstRate = 0.0;
    int measured = 0, failed = 0;
    for (auto _ : state) {
        for (unsigned seed = 1; seed <= kSeeds; ++seed) {
            SyntheticDoppler signal;
            signal.noise = SyntheticDoppler::noiseForSnr(snr);
            signal.reversed = reversed;
            signal.seed = seed;
            const std::string path = dir.filePath(QString("noisy_%1.wav").arg(seed)).toStdString();
            signal.writeWav(path);
            try {
                const MeasurementResult r = manager->measureFile(path);
                ri += r.ri;
                hr += r.heartRate;
                worst = std::max(worst, std::fabs(double(r.ri) - signal.ri()));
                worstRate = std::max(worstRate, std::fabs(double(r.heartRate) - signal.heartRateBpm));
                ++measured;
            } catch (const std::runtime_error&) {
                ++failed;
            }
            quality += manager->getWindowQuality(0);
            // Each file starts with the channels in the normal order, as a freshly opened one.
            if (manager->isSwapped())
                manager->swapChannels();
        }
    }
    state.counters["ri"] = measured ? ri / measured : -1.0;
    state.counters["hr"] = measured ? hr / measured : -1.0;
    state.counters["ri_err_max"] = worst;
    state.counters["hr_err_max"] = worstRate;
    state.counters["quality"] = quality / double(kSeeds * state.iterations());
    state.counters["failed"] = failed;
    delete manager;
}

// Clean 3-s recordings at each file rate: where the measurement starts to hold.
void measureAtRate(benchmark::State& state)
{
    QTemporaryDir dir;
    FakeMainWindow window;
    PelorianManager* manager = makeManager(window);
    SyntheticDoppler signal;
    signal.sampleRate = int(state.range(0));
    signal.seconds = 3.0;
    const std::string path = dir.filePath("rate.wav").toStdString();
    signal.writeWav(path);
    MeasurementResult r;
    for (auto _ : state)
        r = manager->measureFile(path);
    state.counters["ri"] = r.ri;
    state.counters["hr"] = r.heartRate;
    delete manager;
}

} // namespace

BENCHMARK(measureNoisyFiles)
    ->ArgNames({"snr_db", "reversed"})
    ->ArgsProduct({{9, 15, 25}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(measureAtRate)
    ->ArgName("rate")
    ->DenseRange(8000, 18000, 2000)
    ->Arg(32000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
