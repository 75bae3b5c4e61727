// The result history over 10,000 patients and 30,000 results: loading the model, sorting it
// newest first and one keystroke of the search, each against the 100 ms the examiner notices.

#include "database/peloriandatabase.h"
#include "mainwindow/resulthistorymodel.h"

#include <QCoreApplication>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The rows are made by the database itself (recursive counters), so the fixture takes seconds.
const char* const kFill[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
    "INSERT INTO patient (id, folder, name, surname, date_of_birth, idnumber, hprn, prevexam) "
    "SELECT i, printf('F%06d', i), 'Name' || i, 'Surname' || (i % 997), date('1985-01-01', '+' || (i % 5000) || ' days'), "
    "'ID' || i, 'H' || i, i % 2 FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
    "INSERT INTO session (id, patient_id, date, expected_date_of_delivery, estimation_method, symphysis_fundal) "
    "SELECT i, (i - 1) / 2 + 1, date('2020-01-01', '+' || ((i * 7) % 1500) || ' days'), '2024-09-01', 'LMP', 20.0 FROM n",
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 29999) "
    "INSERT INTO result (session_id, filename, time, resistance_index, pulsatility_index, sd_ratio, heart_rate, note, "
    "outcome, examiner) SELECT i % 20000 + 1, 'rec_' || i || '.wav', time('08:00:00', '+' || (i % 36000) || ' seconds'), "
    "0.4 + (i % 50) / 100.0, 1.2, 2.5, 140, '', -1, 'Examiner' FROM n",
};

struct History
{
    QTemporaryDir dir;
    std::unique_ptr<PelorianDatabase> db;

    History()
    {
        db = std::make_unique<PelorianDatabase>(dir.filePath(QStringLiteral("history.sqlite3")));
        db->setVerbosity(0);
        db->upgrade();
        QSqlQuery query(db->database());
        for (const char* statement : kFill)
            if (!query.exec(QString::fromLatin1(statement)))
                std::fprintf(stderr, "history fixture failed: %s\n", qPrintable(query.lastError().text()));
    }
};

History& history()
{
    static History instance;
    return instance;
}

void BM_HistoryLoad(benchmark::State& state)
{
    ResultHistoryModel model(history().db.get());
    for (auto _ : state)
        model.refresh();
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond);

void BM_HistorySortNewestFirst(benchmark::State& state)
{
    ResultHistoryModel model(history().db.get());
    model.refresh();
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    for (auto _ : state) {
        proxy.sort(-1);
        proxy.sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    }
}
BENCHMARK(BM_HistorySortNewestFirst)->Unit(benchmark::kMillisecond);

// One more letter typed into the search: the whole proxy is filtered again.
void BM_HistorySearchKeystroke(benchmark::State& state)
{
    ResultHistoryModel model(history().db.get());
    model.refresh();
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    const int searchType = int(state.range(0));
    bool longer = false;
    for (auto _ : state) {
        applyHistorySearch(proxy, searchType, longer ? QStringLiteral("surname12") : QStringLiteral("surname1"));
        longer = !longer;
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_HistorySearchKeystroke)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("PELORIAN_DATABASE_KEY", "benchkey");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
