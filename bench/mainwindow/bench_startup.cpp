// The program's start, from `main` to its window shown and to the original probe (simulated)
// connected, beside the nomogram tool's start on the same machine in the same run: the cost of
// a Qt and Qwt window, the floor. Each round starts the tool, then the program warm (FFTW's
// wisdom file of the earlier start present), then the program on a first start (the wisdom
// file removed, so FFTW plans from scratch). Budgets: a warm start to the window shown at most
// 1.3 x the tool's start ("budget_ratio"); a first start at most 0.6 s over a warm one
// ("first_start_ratio"). The figures are medians of the rounds.
//
// Where the time goes: the started programs mark their milestones (stagemark.h), giving the
// stages libraries (process start to `main`), application object, window constructor
// (settings and the one open of the database, whose key derivation is most of it), initialise
// (upgrade check, form, manager and FFTW, plots), style, first paint, and probe (the start-up
// timer's search and connection). The start-up timer is started before the style sheet is set
// and the window shown, which together take longer than its 100 ms: its handler (the activator,
// the Connecting state) usually runs before the first paint, which then lands in its
// processEvents call; the first paint stage includes that.
// The BM_Stage benchmarks time the parts of the constructor and of initialise on their own.
//
// Offscreen unless a display is set; to match a desktop screen run it under
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_startup

#include "app/appsettings.h"
#include "app/programstart.h"
#include "bench/mainwindow/budget.h"
#include "bench/mainwindow/stagemark.h"
#include "database/peloriandatabase.h"
#include "forms/mainwindowform.h"
#include "probe/pelorianmanager.h"
#include "signal/fftwwisdom.h"
#include "tests/probe/managertestsupport.h"
#include "tools/probesim/probesimulator.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr double kWarmOverFloor = 1.3;
constexpr double kFirstOverWarmMs = 600.0;

// A private home for the started programs: their data folder with prepared settings
// (institution set, first run done, the simple user interface that looks for the original
// probe), and the stand-in platform folder where the simulated probe is registered.
class Home
{
public:
    Home()
    {
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        QDir().mkpath(dir.filePath(QStringLiteral("platform")));
        qputenv("PELORIAN_PLATFORM_DIR",
                QFile::encodeName(dir.filePath(QStringLiteral("platform"))));
        QDir().mkpath(dataDir());
        QFile file(dataDir() + QStringLiteral("/settings.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(QJsonObject{{"Institution", "Western_Central#North_Clinic"},
                                                 {"OperatorName", "Sister A"},
                                                 {"FirstRun", false},
                                                 {"CloudEnabled", false}})
                           .toJson());
    }

    static QString dataDir()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    static QString wisdomPath() { return dataDir() + QStringLiteral("/fftw-wisdom"); }
    static QString databasePath() { return dataDir() + QStringLiteral("/pelorian.sqlite3"); }

private:
    QTemporaryDir dir;
};

using Milestones = std::map<QString, double>;

// Starts one of the timed programs beside this one and waits for its end, serving the
// simulated probe meanwhile; its milestones in ms from the moment it was started.
Milestones startProgram(const QString& name)
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
    process.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(40000, &loop, &QEventLoop::quit);
    const long long started = stage::nowNs();
    process.start();
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    Milestones milestones;
    for (const QByteArray& line : process.readAllStandardError().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3 && fields[0] == "@stage")
            milestones[QString::fromLatin1(fields[1])] = double(fields[2].toLongLong() - started)
                / 1e6;
    }
    return milestones;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The stages between consecutive milestones of the program's start, in order.
const std::vector<std::pair<const char*, const char*>> kStages = {
    {"libraries", "main"},
    {"application", "application"},
    {"constructor", "constructed"},
    {"initialise", "initialised"},
    {"style", "styled"},
    {"first_paint", "shown"},
};

void BM_StartUp(benchmark::State& state)
{
    Home home;
    ProbeSimulator::Options options;
    options.mode = ProbeSimulator::Mode::ORIG;
    ProbeSimulator simulator(options);
    if (!simulator.plug()) {
        state.SkipWithError("the simulated probe could not be plugged in");
        return;
    }
    // The first start ever makes the database and the wisdom file; it is not counted.
    startProgram(QStringLiteral("bench_startup_window"));
    std::vector<double> floor, warmShown, warmConnected, firstShown, firstConnected, probe,
        failures;
    std::map<std::string, std::vector<double>> stages;
    for (auto _ : state) {
        floor.push_back(
            startProgram(QStringLiteral("bench_startup_nomogram"))[QStringLiteral("shown")]);
        Milestones warm = startProgram(QStringLiteral("bench_startup_window"));
        QFile::remove(Home::wisdomPath());
        Milestones first = startProgram(QStringLiteral("bench_startup_window"));
        if (!warm.count(QStringLiteral("connected")) || !first.count(QStringLiteral("connected")))
            failures.push_back(1.0);
        warmShown.push_back(warm[QStringLiteral("shown")]);
        warmConnected.push_back(warm[QStringLiteral("connected")]);
        firstShown.push_back(first[QStringLiteral("shown")]);
        firstConnected.push_back(first[QStringLiteral("connected")]);
        double previous = 0.0;
        for (const auto& [stageName, milestone] : kStages) {
            const double at = warm[QString::fromLatin1(milestone)];
            stages[stageName].push_back(at - previous);
            previous = at;
        }
        // The start-up timer fires 100 ms after initialise; what follows is the search.
        probe.push_back(
            warm[QStringLiteral("connected")]
            - std::max(warm[QStringLiteral("shown")], warm[QStringLiteral("initialised")] + 100.0));
        state.SetIterationTime(warm[QStringLiteral("shown")] / 1000.0);
    }
    for (const auto& [stageName, values] : stages)
        state.counters["warm_" + stageName + "_ms"] = median(values);
    state.counters["warm_probe_ms"] = median(probe);
    state.counters["floor_nomogram_ms"] = median(floor);
    state.counters["warm_connected_ms"] = median(warmConnected);
    state.counters["first_shown_ms"] = median(firstShown);
    state.counters["first_connected_ms"] = median(firstConnected);
    state.counters["first_start_ratio"] = (median(firstShown) - median(warmShown))
        / kFirstOverWarmMs;
    state.counters["probe_not_connected"] = double(failures.size());
    budget::report(state, "warm_shown_ms", median(warmShown), kWarmOverFloor * median(floor));
}
BENCHMARK(BM_StartUp)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One open of the database file (the key derivation included) with the upgrade check, as a
// start does once (the constructor opens, initialise checks the version).
void BM_StageDatabaseOpen(benchmark::State& state)
{
    Home home;
    {
        PelorianDatabase made(Home::databasePath());
        made.upgrade();
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
    for (auto _ : state) {
        {
            PelorianDatabase database(Home::databasePath());
            benchmark::DoNotOptimize(database.upgrade());
        }
        QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
    }
}
BENCHMARK(BM_StageDatabaseOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StageSettings(benchmark::State& state)
{
    Home home;
    for (auto _ : state) {
        AppSettings settings(QStringLiteral("settings.json"));
        benchmark::DoNotOptimize(settings.institution);
    }
}
BENCHMARK(BM_StageSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The manager with its live rings and FFTW's plans: with the wisdom of an earlier start (1),
// and from scratch (0).
void BM_StageManagerAndFftw(benchmark::State& state)
{
    Home home;
    const std::string wisdom = QFile::encodeName(Home::wisdomPath()).toStdString();
    {
        FakeMainWindow window;
        delete makeManager(window);
        exportFftwWisdom(wisdom);
    }
    for (auto _ : state) {
        fftwf_forget_wisdom();
        if (state.range(0) == 1)
            importFftwWisdom(wisdom);
        FakeMainWindow window;
        delete makeManager(window);
    }
}
BENCHMARK(BM_StageManagerAndFftw)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_StageForm(benchmark::State& state)
{
    for (auto _ : state) {
        QMainWindow window;
        Ui_MainWindow form;
        form.setupUi(&window);
    }
}
BENCHMARK(BM_StageForm)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The form's automatic connections find no slots on a bare window; only that is left unsaid.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (!message.contains(QLatin1String("connectSlotsByName")))
        std::fprintf(stderr, "%d: %s\n", int(type), qPrintable(message));
}

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietMessages);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    initPelorianResources();
    QApplication app(argc, argv);
    nameApplication(app);
    registerDoubleMapMetaType();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
