// Register timings: the whole writeRegister over 20,000 results and 5,000 sessions without a
// result, the silent 20-year register, and its phases (query and sort, Data sheet cells in
// memory, saving, statistics sheets). The Data sheet is compared with openpyxl writing the
// same cells in the same run (its own clock, interpreter start excluded).

#include "records/databaseexporter.h"
#include "records/datahistorymodel.h"
#include "records/internal/registerstatistics.h"
#include "records/internal/xlsxdocument.h"
#include "database/peloriandatabase.h"

#include "signal/clock.h"

#include <QApplication>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The fixture gives sessions 1 to kResults a result row and the next kSessionsWithoutResult
// sessions none, so every register here covers 25,000 sessions.
constexpr int kResults = 20000;
constexpr int kSessionsWithoutResult = 5000;
// A fixed day: main makes it the program's current date, so the fixture's dates and every
// benchmark's date range line up from run to run.
const QDate kToday(2024, 6, 15);

// A function-local static, so one temporary directory is made on first use and lives until the
// process exits; the SQLite file and every saved workbook share it.
QTemporaryDir* workDir()
{
    static QTemporaryDir dir;
    return &dir;
}

// Binds by position, so the values must follow the order of the placeholders in the prepared
// statement.
bool execPrepared(QSqlQuery& query, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec();
}

// Negative arguments give days after kToday: day(-30) is 2024-07-15.
QString day(int daysAgo)
{
    return kToday.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"));
}

// One patient and one session per examination over the last two years; the first
// kResults sessions have a result. Made once, kept open for the whole run.
PelorianDatabase* database()
{
    // The lambda runs once, on the first call; all inserts share one transaction, so the
    // 75,000-odd rows are committed in a single write rather than one per statement.
    static std::unique_ptr<PelorianDatabase> db = [] {
        auto made = std::make_unique<PelorianDatabase>(workDir()->filePath(QStringLiteral("register.sqlite3")));
        made->setVerbosity(0);
        made->upgrade();
        QSqlDatabase handle = made->database();
        handle.transaction();
        QSqlQuery patient(handle), session(handle), result(handle);
        patient.prepare(QStringLiteral("INSERT INTO patient (id, folder, name, surname, date_of_birth, idnumber, hprn, "
                                       "prevexam) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        session.prepare(QStringLiteral("INSERT INTO session (id, patient_id, date, expected_date_of_delivery, "
                                       "estimation_method, symphysis_fundal) VALUES (?, ?, ?, ?, ?, ?)"));
        result.prepare(QStringLiteral("INSERT INTO result (session_id, filename, time, resistance_index, "
                                      "pulsatility_index, sd_ratio, heart_rate, note, outcome, examiner) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Patient id, session id and result session_id are all i; ago = i % 730 spreads the
        // examinations over two years, and i = 730 lands on kToday itself.
        for (int i = 1; i <= kResults + kSessionsWithoutResult; ++i) {
            const int ago = i % 730;
            // The folder is zero-padded to six digits (i = 42 gives F000042), and prevexam
            // alternates between 0 and 1.
            execPrepared(patient, {i, QStringLiteral("F%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Name%1").arg(i),
                                   QStringLiteral("Surname%1").arg(i), QStringLiteral("1990-03-20"),
                                   QStringLiteral("ID%1").arg(i), QStringLiteral("H%1").arg(i), i % 2});
            // The expected delivery date is 30 + i % 120 days after the examination: for i = 1,
            // ago is 1 and the date is day(-30), 31 days after the examination on day(1).
            execPrepared(session, {i, i, day(ago), day(ago - 30 - i % 120), QStringLiteral("LMP"), 31.0});
            if (i <= kResults) {
                // The hour runs 08 to 17, the resistance index 0.40 to 1.09 in steps of 0.01, and
                // the outcome cycles through -1, 0, 1 and 2.
                execPrepared(result, {i, QStringLiteral("rec_%1.wav").arg(i),
                                      QStringLiteral("%1:15:00").arg(8 + i % 10, 2, 10, QLatin1Char('0')),
                                      0.4 + (i % 70) / 100.0, 1.2, 4.5, 140.0, QStringLiteral("note %1").arg(i),
                                      i % 4 - 1, QStringLiteral("Examiner")});
            }
        }
        // A failed commit is only reported; the benchmarks still run on whatever the file then
        // holds.
        if (!handle.commit())
            std::fprintf(stderr, "register fixture failed: %s\n", qPrintable(handle.lastError().text()));
        return made;
    }();
    return db.get();
}

// Each iteration writes a whole register over the two years back from kToday, which covers every
// fixture session; an empty path marks the benchmark as failed.
void BM_WriteRegister(benchmark::State& state)
{
    DatabaseExporter exporter(nullptr, database(), QString(), QString(), QStringLiteral("Clinic"));
    for (auto _ : state) {
        const QString path = exporter.writeRegister(kToday.addYears(-2), kToday, QStringLiteral("Gauteng"),
                                                    QStringLiteral("Central"), QStringLiteral("Clinic"), 0, true, false);
        if (path.isEmpty())
            state.SkipWithError("register not written");
    }
}
BENCHMARK(BM_WriteRegister)->Unit(benchmark::kMillisecond)->Iterations(3);

// Twenty years back from kToday with empty province and district; the fixture holds rows only in
// the last two years, so the longer range adds period coverage, not rows.
void BM_SilentRegister20Years(benchmark::State& state)
{
    DatabaseExporter exporter(nullptr, database(), QString(), QString(), QString());
    for (auto _ : state) {
        const QString path = exporter.writeRegister(kToday.addYears(-20), kToday, QString(), QString(),
                                                    QStringLiteral("Clinic"), 0, true, true);
        if (path.isEmpty())
            state.SkipWithError("register not written");
    }
}
BENCHMARK(BM_SilentRegister20Years)->Unit(benchmark::kMillisecond)->Iterations(3);

// Phase 1: both queries loaded and sorted newest first.
void BM_PhaseQueryAndSort(benchmark::State& state)
{
    DataHistoryModel model(database());
    QSortFilterProxyModel proxy;
    for (auto _ : state) {
        model.refreshResults();
        // Setting the source again after each refresh makes the proxy rebuild its mapping over the
        // newly loaded rows before it sorts column 0.
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::DescendingOrder);
        model.refreshSessionsWithoutResult();
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::DescendingOrder);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_PhaseQueryAndSort)->Unit(benchmark::kMillisecond)->Iterations(3);

// A Data sheet of `rows` register rows with the register's cell kinds and formats.
void fillDataSheet(XlsxDocument& document, int rows)
{
    // The formats are built once per call and shared by all 25,000 rows, as the register's fixed
    // set of cell kinds.
    XlsxFormat centred;
    centred.hAlign = XlsxFormat::HCentre;
    centred.vAlign = XlsxFormat::VCentre;
    XlsxFormat twoDecimals;
    twoDecimals.numberFormat = QStringLiteral("0.00");
    XlsxFormat whole;
    whole.numberFormat = QStringLiteral("0");
    for (int r = 0; r < rows; ++r) {
        // Data rows begin at sheet row 4: r = 0 goes to row 4 and the last of 25,000 rows to row
        // 25,003, each with 20 columns.
        const int row = r + 4;
        const QDate date = kToday.addDays(-(r % 730));
        document.writeString(row, 1, date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:15"));
        document.writeString(row, 2, QStringLiteral("F%1").arg(r, 6, 10, QLatin1Char('0')), centred);
        document.writeString(row, 3, QStringLiteral("Name%1").arg(r));
        document.writeString(row, 4, QStringLiteral("Surname%1").arg(r));
        document.writeString(row, 5, QStringLiteral("ID%1").arg(r));
        document.writeString(row, 6, QStringLiteral("H%1").arg(r));
        document.writeNumber(row, 7, 34, centred);
        document.writeDate(row, 8, QDate(1990, 3, 20));
        document.writeString(row, 9, QStringLiteral("32w 0d"), centred);
        document.writeDate(row, 10, date.addDays(56));
        document.writeNumber(row, 11, 31.0, whole);
        document.writeNumber(row, 12, 1, whole);
        // Values run 0.40 to 0.89, written with two decimals.
        document.writeNumber(row, 13, 0.4 + (r % 50) / 100.0, twoDecimals);
        document.writeNumber(row, 14, 140.0, whole);
        document.writeNumber(row, 15, 1.2, twoDecimals);
        document.writeNumber(row, 16, 4.5, twoDecimals);
        document.writeString(row, 17, QStringLiteral("Normal Result"));
        document.writeString(row, 18, QStringLiteral("Green"));
        document.writeString(row, 19, QStringLiteral("Continue routine antenatal care"));
        document.writeString(row, 20, QStringLiteral("note %1").arg(r));
    }
}

// One Data sheet row per session, with or without a result: 25,000.
constexpr int kDataRows = kResults + kSessionsWithoutResult;

// Phase 2: the Data sheet's cells in memory.
void BM_PhaseDataSheetCells(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh document per iteration, so the time includes every cell from empty.
        XlsxDocument document;
        fillDataSheet(document, kDataRows);
        benchmark::DoNotOptimize(document.sheetNames());
    }
}
BENCHMARK(BM_PhaseDataSheetCells)->Unit(benchmark::kMillisecond)->Iterations(3);

// Phase 3: statistics sheets of 25,000 rows over 20 years (period sheets of ~7,300 days).
void BM_PhaseStatistics20Years(benchmark::State& state)
{
    RegisterRows rows;
    // The first value runs 20 to 39, the second 0 to 5, and the dates cycle over 7,300 days, so
    // each of the 20 years holds rows.
    for (int i = 0; i < kDataRows; ++i)
        rows.append(20.0f + i % 20, i % 6, kToday.addDays(-(i % 7300)));
    const RegisterHead head{kToday.addYears(-20), kToday, QString(), QString(), QStringLiteral("Clinic"),
                            QStringLiteral("All data")};
    const RegisterFormats formats = makeRegisterFormats();
    for (auto _ : state) {
        XlsxDocument document;
        writeStatisticsSheets(document, rows, head, formats);
        benchmark::DoNotOptimize(document.sheetNames());
    }
}
BENCHMARK(BM_PhaseStatistics20Years)->Unit(benchmark::kMillisecond)->Iterations(3);

// Phase 4 and the comparison: saving the Data sheet through libxlsxwriter, and openpyxl
// writing the same cells (its time, measured by the script, as manual time).
void BM_SaveDataSheet(benchmark::State& state)
{
    XlsxDocument document;
    // Filled once before the loop, so the iterations time saving alone, the same document to the
    // same path each time.
    fillDataSheet(document, kDataRows);
    const QString path = workDir()->filePath(QStringLiteral("data.xlsx"));
    for (auto _ : state) {
        if (!document.saveAs(path))
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_SaveDataSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

// Building and saving together: the whole of what the openpyxl script does, for a like-for-like
// comparison.
void BM_DataSheetCellsAndSave(benchmark::State& state)
{
    const QString path = workDir()->filePath(QStringLiteral("data2.xlsx"));
    for (auto _ : state) {
        XlsxDocument document;
        fillDataSheet(document, kDataRows);
        if (!document.saveAs(path))
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_DataSheetCellsAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenpyxlDataSheet(benchmark::State& state)
{
    // PELORIAN_BENCH_SOURCE_DIR is a string literal from the build, joined with the script's name
    // at compile time.
    const QString script = QStringLiteral(PELORIAN_BENCH_SOURCE_DIR "/openpyxl_datasheet.py");
    const QString path = workDir()->filePath(QStringLiteral("openpyxl.xlsx"));
    for (auto _ : state) {
        QProcess python;
        // The script gets the row count and the output path, and must print its elapsed seconds,
        // and only that number, on standard output.
        python.start(QStringLiteral("/usr/bin/python3"), {script, QString::number(kDataRows), path});
        python.waitForFinished(300000);
        bool ok = false;
        // A process that fails to start, runs past 300 s, or prints anything that is not a number
        // leaves ok false: the benchmark is marked failed and the loop stops.
        const double seconds = python.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok) {
            state.SkipWithError("openpyxl script failed");
            break;
        }
        // With UseManualTime this figure, not the wall time of the QProcess call, is reported for
        // the iteration.
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_OpenpyxlDataSheet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Set only when unset, so a caller's own platform choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Everything that asks for today's date during the run sees kToday; QDate() clears the
    // override afterwards.
    setCurrentDateForTesting(kToday);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    setCurrentDateForTesting(QDate());
    return 0;
}
