// The audio manager's per-batch work against its budget, and a whole recording's analysis
// against real time. One batch is 8 ms of audio (1/125 s): "x_realtime" is how many batches
// (or seconds of recording) one core gets through in the time the audio takes to play.
// Heap allocations are counted by replacing the global operator new in this program.
#include "tools/allocationcounter/allocationcounter.h"
#include "probe/audiofile.h"
#include "signal/dopplerprocessor.h"
#include "tests/probe/managertestsupport.h"
#include "probe/pelorianmanager.h"
#include "probe/probecomms.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr double kBatchSeconds = 0.008;
constexpr unsigned kLiveBatches = 7500;

// A manager recording live on a back end that never runs by itself, with every ring full.
struct LiveManager
{
    explicit LiveManager(int rate)
    {
        AudioSystem::setBackendForTesting(std::make_unique<ScriptedAudioBackend>(
            std::vector<ScriptedAudioBackend::Device>{{"Speakers", audioHostApiName(), 0, 2}}));
        manager = makeManager(window, 500, kLiveBatches);
        window.manager->probeController()->setSamplingFrequency(rate / 1000);
        manager->startOutputStream(true);
        SyntheticDoppler signal;
        signal.sampleRate = rate;
        signal.seconds = 2.0;
        const auto channels = signal.generate();
        const unsigned size = unsigned(rate / 125);
        for (std::size_t start = 0; start + size <= channels[0].size(); start += size)
            batches.push_back({std::vector<int16_t>(channels[0].begin() + std::ptrdiff_t(start),
                                                    channels[0].begin() + std::ptrdiff_t(start + size)),
                               std::vector<int16_t>(channels[1].begin() + std::ptrdiff_t(start),
                                                    channels[1].begin() + std::ptrdiff_t(start + size))});
        work = batches[0];
        for (unsigned k = 0; k < kLiveBatches; ++k)
            next();
    }

    ~LiveManager()
    {
        delete window.manager;
        window.manager = nullptr;
        AudioSystem::setBackendForTesting(nullptr);
    }

    // One batch as the output callback hands it over: copied into storage of its size.
    void next()
    {
        const auto& source = batches[index++ % batches.size()];
        std::copy(source[0].begin(), source[0].end(), work[0].begin());
        std::copy(source[1].begin(), source[1].end(), work[1].begin());
        manager->processBatch(work);
    }

    FakeMainWindow window;
    PelorianManager* manager = nullptr;
    std::vector<std::vector<std::vector<int16_t>>> batches;
    std::vector<std::vector<int16_t>> work;
    std::size_t index = 0;
};

void report(benchmark::State& state, long allocations)
{
    const double perBatch = double(allocations) / double(state.iterations());
    state.counters["allocs_per_batch"] = perBatch;
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * kBatchSeconds,
                                                      benchmark::Counter::kIsRate);
}

// Maps and their ring copies only: nothing listens to the per-batch signals.
void processBatchLive(benchmark::State& state)
{
    LiveManager live(int(state.range(0)));
    const long before = heapAllocationCount();
    for (auto _ : state)
        live.next();
    report(state, heapAllocationCount() - before);
}

// As the main window listens: dataProcessed and bufferLengthChanged cross to the GUI thread
// queued, each emission copying its arguments into an event.
void processBatchLiveQueued(benchmark::State& state)
{
    LiveManager live(int(state.range(0)));
    QObject gui;
    std::size_t received = 0;
    QObject::connect(live.manager, &PelorianManager::dataProcessed, &gui,
                     [&received](float, float, const doubleMap& i, const doubleMap&) {
                         received += i.size();
                     },
                     Qt::QueuedConnection);
    QObject::connect(live.manager, &PelorianManager::bufferLengthChanged, &gui,
                     [](unsigned) {}, Qt::QueuedConnection);
    long allocations = 0;
    for (auto _ : state) {
        const long before = heapAllocationCount();
        live.next();
        allocations += heapAllocationCount() - before;
        if (live.index % 256 == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(received);
    report(state, allocations);
}

// The automatic analysis of a saved 60-second recording, FFTW's plans warm.
void measureFile60s(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("sixty.wav").toStdString();
    SyntheticDoppler signal;
    signal.seconds = 60.0;
    signal.writeWav(path);
    FakeMainWindow window;
    PelorianManager* manager = makeManager(window);
    float ri = 0.0f;
    for (auto _ : state)
        ri = manager->measureFile(path).ri;
    state.counters["ri"] = ri;
    state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) * signal.seconds,
                                                      benchmark::Counter::kIsRate);
    delete manager;
}

} // namespace

BENCHMARK(processBatchLive)->Arg(32000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(processBatchLiveQueued)->Arg(32000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(measureFile60s)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Cold FFTW_PATIENT planning, paid once per batch size per process, before anything else
    // has planned: the first recording or analysis at a rate waits this long.
    for (int size : {256, 128}) {
        const auto start = std::chrono::steady_clock::now();
        DopplerProcessor cold(size);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now()
                                                                    - start)
                              .count();
        std::printf("cold DopplerProcessor(%d) planning: %.0f ms\n", size, ms);
    }
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
