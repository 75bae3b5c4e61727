// The result history over 10,000 patients and 30,000 results: loading the model, sorting it
// newest first and the keystrokes of the search ("Any" and "Surname"), each against the 100 ms
// the examiner notices. A keystroke's budget holds for every one: its ratio is the worst
// keystroke's. BM_HistorySearchKeystrokeInWindow types into the window's own search field
// with the history panel shown; BM_HistorySearchKeystrokePlainProxy is the proxy's own
// wildcard filter, which reads every cell through data() per keystroke, for comparison.
// BM_HistorySearchPattern types whole patterns into "Any" at once: stars, in any number, and
// the texts a regular expression reads as operators each cost one keystroke's budget too.

#include "bench/mainwindow/budget.h"
#include "database/peloriandatabase.h"
#include "mainwindow/historyfilterproxy.h"
#include "mainwindow/resulthistorymodel.h"
#include "tests/mainwindow/windowfixture.h"

#include <QComboBox>
#include <QLineEdit>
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

void fill(QSqlDatabase connection)
{
    QSqlQuery query(connection);
    for (const char* statement : kFill)
        if (!query.exec(QString::fromLatin1(statement)))
            std::fprintf(stderr, "history fixture failed: %s\n",
                         qPrintable(query.lastError().text()));
}

// An examiner typing a surname letter by letter, on past every row, and deleting it again.
const QStringList kKeystrokes = {"s",         "su",       "sur",      "surn",      "surna",
                                 "surnam",    "surname",  "surname1", "surname12", "surname12x",
                                 "surname12", "surname1", "surname",  "surnam",    "surna",
                                 "surn",      "sur",      "su",       "s",         ""};

struct History
{
    QTemporaryDir dir;
    std::unique_ptr<PelorianDatabase> db;

    History()
    {
        db = std::make_unique<PelorianDatabase>(dir.filePath(QStringLiteral("history.sqlite3")));
        db->setVerbosity(0);
        db->upgrade();
        fill(db->database());
    }
};

// Made once for the benchmarks over the model; the window's benchmark closes it first, since
// both use the default connection.
std::unique_ptr<History>& historyInstance()
{
    static std::unique_ptr<History> instance;
    return instance;
}

History& history()
{
    if (!historyInstance())
        historyInstance() = std::make_unique<History>();
    return *historyInstance();
}

void BM_HistoryLoad(benchmark::State& state)
{
    ResultHistoryModel model(history().db.get());
    for (auto _ : state)
        model.refresh();
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond);

// The reload as the window has it: the search reads the rows' texts and the proxy sorts them.
void BM_HistoryLoadWithProxy(benchmark::State& state)
{
    ResultHistoryModel model(history().db.get());
    HistoryFilterProxy proxy;
    proxy.setSourceModel(&model);
    proxy.sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    for (auto _ : state) {
        model.refresh();
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_HistoryLoadWithProxy)->Unit(benchmark::kMillisecond);

void BM_HistoryLoadWithPlainProxy(benchmark::State& state)
{
    ResultHistoryModel model(history().db.get());
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    for (auto _ : state) {
        model.refresh();
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_HistoryLoadWithPlainProxy)->Unit(benchmark::kMillisecond);

void BM_HistorySortNewestFirst(benchmark::State& state)
{
    ResultHistoryModel model(history().db.get());
    model.refresh();
    HistoryFilterProxy proxy;
    proxy.setSourceModel(&model);
    for (auto _ : state) {
        proxy.sort(-1);
        proxy.sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    }
}
BENCHMARK(BM_HistorySortNewestFirst)->Unit(benchmark::kMillisecond);

template <typename Proxy, typename Search>
void typeKeystrokes(benchmark::State& state, Proxy& proxy, Search search)
{
    ResultHistoryModel model(history().db.get());
    model.refresh();
    proxy.setSourceModel(&model);
    proxy.sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    budget::Stopwatch keystroke;
    int next = 0;
    for (auto _ : state) {
        keystroke.start();
        search(kKeystrokes.at(next++ % kKeystrokes.size()));
        benchmark::DoNotOptimize(proxy.rowCount());
        keystroke.stop();
    }
    state.counters["mean_ms"] = keystroke.meanMs();
    budget::report(state, "worst_ms", keystroke.worstMs(), 100.0);
}

// The search as the window runs it; argument 0 "Any", 2 "Surname".
void BM_HistorySearchKeystroke(benchmark::State& state)
{
    HistoryFilterProxy proxy;
    const int searchType = int(state.range(0));
    typeKeystrokes(state, proxy,
                   [&](const QString& text) { applyHistorySearch(proxy, searchType, text); });
}
BENCHMARK(BM_HistorySearchKeystroke)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistorySearchKeystrokePlainProxy(benchmark::State& state)
{
    QSortFilterProxyModel proxy;
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    const int column = historySearchColumn(int(state.range(0)));
    typeKeystrokes(state, proxy, [&](const QString& text) {
        proxy.setFilterWildcard(text);
        proxy.setFilterKeyColumn(column);
    });
}
BENCHMARK(BM_HistorySearchKeystrokePlainProxy)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const QStringList kPatterns = {
    QStringLiteral("a"),           QStringLiteral("*q"), QStringLiteral("*****q"),
    QStringLiteral("**********q"), QStringLiteral("["),  QStringLiteral("\\"),
    QString(63, QLatin1Char('a')) + QLatin1Char('q'),
    QStringLiteral("?*?*?*?*?*?*?*?*q"), QStringLiteral("s*u*r*n*a*m*e*1*2"),
    QStringLiteral("[a-z]*[a-z]*[a-z]*[a-z]*[a-z]*[a-z]*[a-z]*[a-z]*q"),
};

// Argument: the index in kPatterns. Each pattern is typed into an empty search, over every
// column ("Any"), hidden ones included.
void BM_HistorySearchPattern(benchmark::State& state)
{
    const QString pattern = kPatterns.at(int(state.range(0)));
    ResultHistoryModel model(history().db.get());
    model.refresh();
    HistoryFilterProxy proxy;
    proxy.setSourceModel(&model);
    proxy.sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    budget::Stopwatch keystroke;
    for (auto _ : state) {
        state.PauseTiming();
        applyHistorySearch(proxy, 0, QString());
        state.ResumeTiming();
        keystroke.start();
        applyHistorySearch(proxy, 0, pattern);
        benchmark::DoNotOptimize(proxy.rowCount());
        keystroke.stop();
    }
    state.SetLabel(pattern.left(12).toStdString());
    state.counters["rows"] = proxy.rowCount();
    budget::report(state, "worst_ms", keystroke.worstMs(), 100.0);
}
BENCHMARK(BM_HistorySearchPattern)
    ->DenseRange(0, 9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same keystrokes typed into the window's search field, the table shown: the proxy's
// filter, the view's update and its painting.
void BM_HistorySearchKeystrokeInWindow(benchmark::State& state)
{
    historyInstance().reset();
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
    WindowFixture fixture;
    fixture.open();
    fill(QSqlDatabase::database());
    fixture.call("refreshTableView");
    fixture.call("on_btnShowHideResultHistory_clicked");
    fixture.widget<QComboBox>("combo_dbsearchtype")->setCurrentIndex(int(state.range(0)));
    auto* field = fixture.widget<QLineEdit>("edit_dbsearch");
    QApplication::processEvents();
    budget::Stopwatch keystroke;
    int next = 0;
    for (auto _ : state) {
        keystroke.start();
        field->setText(kKeystrokes.at(next++ % kKeystrokes.size()));
        QApplication::processEvents();
        keystroke.stop();
    }
    state.counters["mean_ms"] = keystroke.meanMs();
    budget::report(state, "worst_ms", keystroke.worstMs(), 100.0);
}
BENCHMARK(BM_HistorySearchKeystrokeInWindow)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
