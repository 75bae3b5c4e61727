// Database library timings: opening an existing file, adding a result, and loading the
// result-history join through QSqlQueryModel, the last compared with the sqlcipher tool
// running the same query on the same file (open and key derivation included on both sides).

#include "database/peloriandatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Two sessions per patient give 20,000 sessions for the 30,000 results.
constexpr int kPatients = 10000;
constexpr int kSessionsPerPatient = 2;
constexpr int kResults = 30000;
// Put in the environment by main and sent to the sqlcipher tool in its script, so both sides open
// the history file with the same key.
const char* const kKey = "benchkey";

// Every result has a session and every session a patient, so the join returns all 30,000 rows.
const QString kHistoryQuery = QStringLiteral(
    "SELECT s.date || ' ' || r.time, p.folder, p.name, p.surname, p.idnumber, p.hprn, p.date_of_birth, "
    "s.expected_date_of_delivery, s.symphysis_fundal, p.prevexam, r.resistance_index, r.heart_rate, "
    "r.pulsatility_index, r.sd_ratio, r.outcome, r.note FROM result AS r JOIN session AS s ON s.id=r.session_id "
    "JOIN patient AS p ON p.id=s.patient_id ORDER BY s.date DESC");

QTemporaryDir* workDir()
{
    // A function-local static lives until the program exits, so all benchmarks share the folder,
    // which is removed with its files at exit.
    static QTemporaryDir dir;
    return &dir;
}

bool execPrepared(QSqlQuery& query, const QVariantList& values)
{
    // Binds by position, so the order of values must match the order of the placeholders in the
    // prepared statement.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec();
}

// The history file: 10,000 patients, two sessions each, 30,000 results. Made once.
QString historyFile()
{
    // The lambda runs on the first call only; later calls return the same path without touching
    // the file.
    static const QString file = [] {
        const QString path = workDir()->filePath(QStringLiteral("history.sqlite3"));
        PelorianDatabase db(path);
        db.setVerbosity(0);
        db.upgrade();
        QSqlDatabase handle = db.database();
        // One transaction for the 50,000 inserts, committed once at the end.
        handle.transaction();
        QSqlQuery patient(handle), session(handle), result(handle);
        patient.prepare(QStringLiteral("INSERT INTO patient (id, folder, name, surname, date_of_birth, idnumber, hprn, prevexam) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        session.prepare(QStringLiteral("INSERT INTO session (id, patient_id, date, expected_date_of_delivery, estimation_method, "
                                       "symphysis_fundal) VALUES (?, ?, ?, ?, ?, ?)"));
        result.prepare(QStringLiteral("INSERT INTO result (session_id, filename, time, resistance_index, pulsatility_index, "
                                      "sd_ratio, heart_rate, note, outcome, examiner) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QDate first(2020, 1, 1);
        for (int p = 1; p <= kPatients; ++p) {
            // For p = 1: folder "F000001", birth date 9,001 days before 2020-01-01, prevexam 1.
            execPrepared(patient, {p, QStringLiteral("F%1").arg(p, 6, 10, QLatin1Char('0')), QStringLiteral("Name%1").arg(p),
                                   QStringLiteral("Surname%1").arg(p), first.addDays(-9000 - p % 3000),
                                   QStringLiteral("ID%1").arg(p), QStringLiteral("H%1").arg(p), p % 2});
            for (int s = 0; s < kSessionsPerPatient; ++s) {
                // Session ids run consecutively: p = 1 gives 1 and 2, p = 2 gives 3 and 4, up to
                // 20,000.
                const int id = (p - 1) * kSessionsPerPatient + s + 1;
                // Dates fall within 1,500 days of 2020-01-01, so ORDER BY s.date has many ties;
                // for p = 1, s = 1 the date is 37 days after it.
                execPrepared(session, {id, p, first.addDays((p * 7 + s * 30) % 1500), first.addDays(1700),
                                       QStringLiteral("LMP"), 20.0 + s});
            }
        }
        const int sessions = kPatients * kSessionsPerPatient;
        for (int r = 0; r < kResults; ++r) {
            // r % sessions + 1 maps r 0..19,999 to sessions 1..20,000 and r 20,000..29,999 to
            // sessions 1..10,000 again, so the first 10,000 sessions hold two results. Times stay
            // between 08:00:00 and 17:59:59, and outcome cycles through -1 to 2.
            execPrepared(result, {r % sessions + 1, QStringLiteral("rec_%1.wav").arg(r),
                                  QTime(8, 0).addSecs(r % 36000), 0.4 + (r % 50) / 100.0, 1.0 + (r % 30) / 30.0,
                                  2.0 + (r % 20) / 10.0, 120.0 + r % 40, QStringLiteral("note %1").arg(r), r % 4 - 1,
                                  QStringLiteral("Examiner")});
        }
        // A failed insert is not reported on its own; only a failed commit is printed, and the
        // path is returned either way.
        if (!handle.commit())
            std::fprintf(stderr, "history fixture failed: %s\n", qPrintable(handle.lastError().text()));
        return path;
    }();
    return file;
}

void BM_OpenExistingFile(benchmark::State& state)
{
    // Called before the timed loop so the fixture's creation is not measured.
    const QString file = historyFile();
    for (auto _ : state) {
        // Constructed and destroyed in every iteration, so each measurement covers a full open of
        // the encrypted file.
        PelorianDatabase db(file);
        benchmark::DoNotOptimize(db.database().isOpen());
    }
}
BENCHMARK(BM_OpenExistingFile)->Unit(benchmark::kMillisecond);

void BM_AddResult(benchmark::State& state)
{
    PelorianDatabase db(workDir()->filePath(QStringLiteral("adds.sqlite3")));
    db.setVerbosity(0);
    db.upgrade();
    // Google Benchmark calls this function several times on the same file.
    static const int session = [&db] {
        const int patient = db.addPatient(QStringLiteral("F1"), QStringLiteral("A"), QStringLiteral("B"),
                                          QDate(1990, 1, 1), QString(), QString(), 0).id;
        return db.addSession(patient, QDate(2024, 3, 5), QDate(), QStringLiteral("LMP"), 0).id;
    }();
    // Static so file names keep rising across calls: F1_1.wav, F1_2.wav and so on, with no name
    // repeated within the run.
    static int n = 0;
    for (auto _ : state) {
        const QString file = QStringLiteral("F1_%1.wav").arg(++n);
        const AddResult added = db.addResult(session, file, QTime(9, 0), 0.6, 1.1, 2.5, 140, QString(), -1,
                                             QStringLiteral("Examiner"), QStringLiteral("Clinic"),
                                             QStringLiteral("SN1"), QStringLiteral("1.14.0"), 3.5, 12.0);
        if (!added.success)
            state.SkipWithError(qPrintable(added.message));
        // Reading the row back is part of each measured add.
        benchmark::DoNotOptimize(db.getResult(added.id));
    }
}
BENCHMARK(BM_AddResult)->Unit(benchmark::kMicrosecond);

void BM_HistoryLoadLibrary(benchmark::State& state)
{
    const QString file = historyFile();
    int rows = 0;
    for (auto _ : state) {
        PelorianDatabase db(file);
        QSqlQueryModel model;
        model.setQuery(QSqlQuery(kHistoryQuery, db.database()));
        // QSqlQueryModel fetches rows lazily in batches; fetching until canFetchMore is false
        // loads all 30,000, as the tool prints every row.
        while (model.canFetchMore())
            model.fetchMore();
        rows = model.rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_HistoryLoadLibrary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HistoryLoadSqlcipherTool(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty()) {
        state.SkipWithError("the sqlcipher command-line tool is not installed");
        return;
    }
    const QString file = historyFile();
    // The key goes on standard input, never on the command line.
    const QByteArray script = QByteArray("PRAGMA key = '") + kKey + "';\nPRAGMA cipher_page_size = 4096;\n"
                              + kHistoryQuery.toUtf8() + ";\n";
    for (auto _ : state) {
        QProcess tool;
        // The rows are discarded rather than buffered in this process, so only the tool's work is
        // measured.
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.start(QStringLiteral("sqlcipher"), {file});
        tool.write(script);
        // Closing standard input lets the tool end after the last statement.
        tool.closeWriteChannel();
        // -1 waits with no timeout.
        tool.waitForFinished(-1);
    }
}
BENCHMARK(BM_HistoryLoadSqlcipherTool)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints as usual and keeps each benchmark's time, so the history ratio can be reported.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    // Set before any benchmark runs, and before the QCoreApplication is created.
    qputenv("PELORIAN_DATABASE_KEY", kKey);
    // Created before the benchmarks, which use Qt SQL and QProcess.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // MinTime(2.0) appends "/min_time:2.000" to the name, and the lookup must match it exactly.
    const auto library = reporter.times.find("BM_HistoryLoadLibrary/min_time:2.000");
    const auto tool = reporter.times.find("BM_HistoryLoadSqlcipherTool/min_time:2.000");
    // Prints only when both ran and the tool's time is positive, which keeps the division away
    // from zero.
    if (library != reporter.times.end() && tool != reporter.times.end() && tool->second > 0)
        std::printf("History load through QSqlQueryModel / sqlcipher tool: %.2f ms / %.2f ms = %.2fx\n",
                    library->second, tool->second, library->second / tool->second);
    benchmark::Shutdown();
    return 0;
}
