// The main window's own figures during and after a recording, each against its budget:
// - the 25 ms refresh tick with both live plots full (4 s) at 1920 x 1000: a fifth of the
//   period, 5 ms (argument 0: the expert plot shown, 1: the basic plot);
// - resident memory after one and after two minutes of live recording (7,500-batch rings with
//   their power maps): flat from the first minute to the second (1 MiB of allocator slack);
//   the process's memory is read, so run it on its own (--benchmark_filter=Memory);
// - the automatic measurement of a 60-s recording as the "Auto" tab runs it: the GUI thread
//   waits on it, so 1 s.
// Batches are processed as fast as the machine goes rather than in real time. Offscreen unless
// a display is set:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_window --benchmark_repetitions=5

#include "app/programstart.h"
#include "bench/mainwindow/budget.h"
#include "platform/audio/audiobackend.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/probe/managertestsupport.h"

#include <QAbstractButton>
#include <QFile>

#include <malloc.h>
#include <unistd.h>

#include <tuple>

namespace {

constexpr int kBatchesPerSecond = 125;
constexpr int kLiveBatches = 60 * kBatchesPerSecond;
constexpr int kDisplayedBatches = 4 * kBatchesPerSecond;

using Batch = std::vector<std::vector<int16_t>>;
using Processed = std::tuple<float, float, doubleMap, doubleMap>;

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1
        ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
        : 0.0;
}

double heapInUseMiB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// The window over a private home, recording live on a scripted audio back end whose stream
// never runs by itself: each batch is handed to the manager by next(), as the output callback
// would, and reaches the window queued, as in the Recording state.
class LiveWindow
{
public:
    LiveWindow()
    {
        registerDoubleMapMetaType();
        AudioSystem::setBackendForTesting(std::make_unique<ScriptedAudioBackend>(
            std::vector<ScriptedAudioBackend::Device>{{"Speakers", audioHostApiName(), 0, 2}}));
        fixture.open();
        window().resize(1920, 1000);
        QApplication::processEvents();
        manager = window().findChild<PelorianManager*>();
        manager->startOutputStream(true);
        SyntheticDoppler signal;
        signal.sampleRate = int(manager->getSampleRate());
        signal.seconds = 4.0;
        const auto channels = signal.generate();
        const std::size_t size = std::size_t(signal.sampleRate / kBatchesPerSecond);
        for (std::size_t start = 0; start + size <= channels[0].size(); start += size)
            batches.push_back(
                {std::vector<int16_t>(channels[0].begin() + std::ptrdiff_t(start),
                                      channels[0].begin() + std::ptrdiff_t(start + size)),
                 std::vector<int16_t>(channels[1].begin() + std::ptrdiff_t(start),
                                      channels[1].begin() + std::ptrdiff_t(start + size))});
        work = batches[0];
    }

    ~LiveWindow()
    {
        manager->stop();
        fixture.close();
        AudioSystem::setBackendForTesting(nullptr);
    }

    MainWindow& window() { return *fixture.window; }

    void connectWindow()
    {
        QObject::connect(manager, SIGNAL(dataProcessed(float, float, doubleMap, doubleMap)),
                         &window(), SLOT(handle_data_processed(float, float, doubleMap, doubleMap)),
                         Qt::QueuedConnection);
    }

    void next()
    {
        const Batch& source = batches[index++ % batches.size()];
        std::copy(source[0].begin(), source[0].end(), work[0].begin());
        std::copy(source[1].begin(), source[1].end(), work[1].begin());
        manager->processBatch(work);
    }

    /// One minute of batches, the event loop running about once per refresh period's worth.
    void recordOneMinute()
    {
        for (int k = 0; k < kLiveBatches; ++k) {
            next();
            if (k % 3 == 2)
                QApplication::processEvents();
        }
        QApplication::processEvents();
    }

    WindowFixture fixture;
    PelorianManager* manager = nullptr;

private:
    std::vector<Batch> batches;
    Batch work;
    std::size_t index = 0;
};

void addToPlots(MainWindow& window, const Processed& p)
{
    QMetaObject::invokeMethod(&window, "handle_data_processed", Qt::DirectConnection,
                              Q_ARG(float, std::get<0>(p)), Q_ARG(float, std::get<1>(p)),
                              Q_ARG(doubleMap, std::get<2>(p)), Q_ARG(doubleMap, std::get<3>(p)));
}

void BM_RefreshTickFullPlots(benchmark::State& state)
{
    LiveWindow live;
    // The batches as the window receives them, kept to be handed over again.
    std::vector<Processed> processed;
    QObject::connect(live.manager, &PelorianManager::dataProcessed, live.manager,
                     [&processed](float i, float q, const doubleMap& mapI, const doubleMap& mapQ) {
                         processed.emplace_back(i, q, mapI, mapQ);
                     });
    for (int k = 0; k < kDisplayedBatches; ++k)
        live.next();
    const bool expert = state.range(0) == 0;
    live.fixture.widget<QAbstractButton>("btnViewmode")->setChecked(expert);
    for (const Processed& p : processed)
        addToPlots(live.window(), p);
    QApplication::processEvents();
    std::size_t next = 0;
    budget::Stopwatch tick;
    for (auto _ : state) {
        // The three batches that arrive within one period, then the tick and its painting.
        state.PauseTiming();
        for (int k = 0; k < 3; ++k)
            addToPlots(live.window(), processed[next++ % processed.size()]);
        state.ResumeTiming();
        tick.start();
        QMetaObject::invokeMethod(&live.window(), "handle_refresh_timer_timeout",
                                  Qt::DirectConnection);
        QApplication::processEvents();
        tick.stop();
    }
    state.counters["worst_ms"] = tick.worstMs();
    state.counters["p95_ms"] = tick.percentileMs(0.95);
    const QWidget* plot = expert ? static_cast<QWidget*>(live.window().findChild<PointsPlot*>())
                                 : static_cast<QWidget*>(live.window().findChild<WavePlot*>());
    state.counters["plot_visible"] = plot && plot->isVisible() ? 1 : 0;
    state.counters["plot_width"] = plot ? plot->width() : 0;
    state.counters["plot_height"] = plot ? plot->height() : 0;
    budget::report(state, "ms", tick.meanMs(), 25.0 / 5.0);
}
BENCHMARK(BM_RefreshTickFullPlots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveRecordingMemory(benchmark::State& state)
{
    double before = 0, first = 0, second = 0, heapFirst = 0, heapSecond = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        LiveWindow live;
        live.connectWindow();
        before = residentMiB();
        live.recordOneMinute();
        first = residentMiB();
        heapFirst = heapInUseMiB();
        live.recordOneMinute();
        second = residentMiB();
        heapSecond = heapInUseMiB();
        kept = live.manager->getRecordedEnvelopes(0, kLiveBatches)[0].size();
    }
    state.counters["batches_kept"] = double(kept);
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_1min_MiB"] = first;
    state.counters["rss_2min_MiB"] = second;
    state.counters["heap_growth_MiB"] = heapSecond - heapFirst;
    budget::report(state, "growth_MiB", second - first, 1.0);
}
BENCHMARK(BM_LiveRecordingMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ProcessAutomatic60s(benchmark::State& state)
{
    WindowFixture fixture;
    fixture.open();
    const QString path = fixture.home.filePath(QStringLiteral("sixty.wav"));
    SyntheticDoppler signal;
    signal.seconds = 60.0;
    signal.writeWav(path.toStdString());
    fixture.prompter.paths.push_back(path);
    fixture.call("on_btnOpen_clicked");
    budget::Stopwatch measure;
    for (auto _ : state) {
        measure.start();
        fixture.call("on_tabWidgetResultType_currentChanged", Q_ARG(int, 0));
        measure.stop();
    }
    state.counters["state_is_results"] = fixture.state() == QLatin1String("Results") ? 1 : 0;
    budget::report(state, "ms", measure.meanMs(), 1000.0);
}
BENCHMARK(BM_ProcessAutomatic60s)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
