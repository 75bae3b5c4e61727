// The import of first-version recordings through the main window: five files of 60 s each
// (INFO block, measurement, stored section, rows), reported as files per second.

#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/windowfixture.h"

#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 5;

void BM_ImportFirstVersionFiles(benchmark::State& state)
{
    WindowFixture fixture;
    fixture.open();
    QTemporaryDir input;
    for (int i = 0; i < kFiles; ++i) {
        auto values = firstversion::completeValues();
        values["IREC"] = QByteArray("F") + QByteArray::number(i);
        recordingfixture::writeFile(input.filePath(QStringLiteral("F%1_0930%2.wav").arg(i).arg(i, 2, 10, QLatin1Char('0'))),
                                    recordingfixture::firstVersionRecording(values, true, 60.0));
    }
    for (auto _ : state) {
        fixture.prompter.paths.push_back(input.path());
        QMetaObject::invokeMethod(fixture.window.get(), "on_actionAddToDatabase_triggered", Qt::DirectConnection);
        state.PauseTiming();
        // Each round imports the same files anew.
        QDir(WindowFixture::audioFilesDir()).removeRecursively();
        QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DELETE FROM result"));
        state.ResumeTiming();
    }
    state.counters["files_per_second"] =
        benchmark::Counter(double(kFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportFirstVersionFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
