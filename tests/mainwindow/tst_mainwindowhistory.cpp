/*
 * Tests the main window's result history table against a seeded database of two results, of which
 * only the first, kMeasured, has its recording on disk. Each test starts from init's fresh window,
 * seeded rows and refreshed table. The helper show() first puts a measured row, an opened outside
 * file or nothing on show, so a test can check that no earlier trace, file name or index lingers.
 * The scripted prompter records every box, and its asked() text ("Title|Text") is how warnings and
 * questions are checked. traceShown() and infoBoxText() read the plots and the info box, so a test
 * can tell a loaded recording from stored data alone.
 */
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/audiofile.h"
#include "tests/mainwindow/printedreport.h"
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/databasetestsupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtEndian>

using namespace printedreport;
using namespace recordingfixture;

class TestMainWindowHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reopeningARowLoadsAndMeasuresIt();
    void aRowWithoutItsRecordingLoadsOnlyItsData();
    void anUnreadableRowShowsOnlyItsStoredResult_data();
    void anUnreadableRowShowsOnlyItsStoredResult();
    void openingAnUnreadableFileLeavesNothingOnShow_data();
    void openingAnUnreadableFileLeavesNothingOnShow();
    void deleteKeepsTheRecording_data();
    void deleteKeepsTheRecording();
    void rightClickOutsideTheRowsDoesNothing();
    void searchThroughTheWidgets();
    void unreadHistoryIsSaid_data();
    void unreadHistoryIsSaid();
    void aRowWhoseSessionCannotBeReadIsNotLoaded();

private:
    // The view's row (newest first) of the stored file name.
    int rowOf(const QString& fileName) const;
    // Centre of the row's column 3 cell, the point used for right clicks.
    QPoint centreOfRow(int row) const;
    // Text of the information box that the info button opens (closed at once).
    QString infoBoxText();
    // Puts `before` on show: "row" the measured row, "opened_file" a recording opened with
    // OPEN from outside the recordings folder, "nothing" leaves the fresh window as it is.
    void show(const QString& before);
    // Either live plot holds a value or a marker.
    bool traceShown() const;
    // Text of the window's QLabel with that object name.
    QString text(const char* label) const { return f->widget<QLabel>(label)->text(); }

    // Made anew in each init and dropped in cleanup, so no test sees another's window or database.
    std::unique_ptr<WindowFixture> f;
    // Points into the window owned by f and is taken again in each init; it must not be used after
    // cleanup.
    QTableView* table = nullptr;
    // Holds recordings outside the recordings folder, such as the files that OPEN chooses.
    QTemporaryDir elsewhere;
};

namespace {

// The only recording init writes to the recordings folder; its row is result 1, Anna's.
const char* const kMeasured = "F001_20240402_083000.wav";
// Named by result 2, Bea's, but absent from disk unless a test writes an unreadable file under
// this name.
const char* const kMissing = "F002_20240301_101500.wav";

// A recording that cannot be read, by `kind`: "empty", "truncated_20_bytes", "refused_header"
// (no channels, which libsndfile refuses) or "unsupported_rate" (44100 Hz).
QByteArray unreadableRecording(const QString& kind)
{
    // Every kind other than "empty" starts from a readable one second recording and spoils one
    // part of it.
    QByteArray bytes = dopplerWav(1.0);
    if (kind == "empty")
        return QByteArray();
    if (kind == "truncated_20_bytes")
        return bytes.left(20);
    // Offset of the "fmt " chunk tag: its 4-byte size follows, then the 2-byte format code, so +10
    // is the channel count and +12 the 4-byte sample rate.
    const int fmt = bytes.indexOf("fmt ");
    if (kind == "refused_header")
        qToLittleEndian<quint16>(0, bytes.data() + fmt + 10);
    else if (kind == "unsupported_rate")
        qToLittleEndian<quint32>(44100, bytes.data() + fmt + 12);
    return bytes;
}

QString unreadableSaid(const QString& path)
{
    // Same "Title|Text" form that prompter.asked() returns, with the path in native separators as
    // the box shows it.
    return "Recording Not Read|The recording could not be read:\n" + QDir::toNativeSeparators(path);
}

} // namespace

void TestMainWindowHistory::init()
{
    // A key the test knows, so that a second connection can open the window's database.
    dbtest::useTestKey();
    // The fixture's settings are filled before open() so the window reads them when it starts.
    f = std::make_unique<WindowFixture>();
    // A report folder and a printer setting for the print step in
    // anUnreadableRowShowsOnlyItsStoredResult.
    f->settings.insert("PrintDirectory", f->home.filePath("reports"));
    f->settings.insert("Printer", "Not Installed");
    f->open();
    QVERIFY(QDir().mkpath(WindowFixture::audioFilesDir()));
    // Only kMeasured gets a file, so Bea's row starts with its recording missing.
    QVERIFY(writeFile(WindowFixture::audioFilesDir() + "/" + kMeasured, dopplerWav()));
    // Values as a database or an imported file may hold them: markup is shown as text.
    QSqlQuery seed(QSqlDatabase::database());
    // Two patients, each with one session and one result; the surnames Smith and SMITS are both
    // caught by a search for "smi".
    const QStringList rows = {
        "INSERT INTO patient (id, folder, name, surname, date_of_birth, idnumber, hprn, prevexam) "
        "VALUES "
        "(1, 'F001', 'Anna', 'Smith', '1990-07-05', '8001015009087', 'H1', 1), "
        "(2, 'F002', 'Bea', 'SMITS', '1992-01-02', '', '', 0)",
        "INSERT INTO session (id, patient_id, date, expected_date_of_delivery, estimation_method, "
        "symphysis_fundal) "
        "VALUES (1, 1, '2024-04-02', '2024-08-01', 'LMP', 27.5), (2, 2, '2024-03-01', "
        "'2024-05-20', 'N/A', 0)",
        QStringLiteral("INSERT INTO result (id, session_id, filename, time, resistance_index, "
                       "pulsatility_index, "
                       "sd_ratio, heart_rate, note, outcome, examiner, institution, probe_sn, "
                       "sw_version, frequency, power) "
                       "VALUES (1, 1, '%1', '08:30:00', 0.55, 0.9, 2.2, 141, 'first note', 2, "
                       "'<b>Sister</b> A', "
                       "'W_C#N_Clinic', 'SN42', '1.14.0', 4.0, 12.5), "
                       "(2, 2, '%2', '10:15:00', 0.7, 1.4, 3.3, 150, 'second note', -1, 'B', 'W', "
                       "'SN1', '1.14.0', 4.0, 0)")
            .arg(kMeasured, kMissing),
    };
    for (const QString& statement : rows)
        QVERIFY2(seed.exec(statement), qPrintable(statement));
    // The window read its history at start, before these rows existed; the refresh loads both
    // rows.
    QVERIFY(f->call("refreshTableView"));
    table = f->widget<QTableView>("tableView");
    QCOMPARE(table->model()->rowCount(), 2);
}

void TestMainWindowHistory::cleanup()
{
    f.reset();
}

int TestMainWindowHistory::rowOf(const QString& fileName) const
{
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, 6).data().toString() == fileName)
            return row;
    return -1;
}

QPoint TestMainWindowHistory::centreOfRow(int row) const
{
    return table->visualRect(table->model()->index(row, 3)).center();
}

QString TestMainWindowHistory::infoBoxText()
{
    // Counting calls before and after tells whether the info button asked anything at all.
    const int before = f->prompter.calls.size();
    f->call("on_btn_info_clicked");
    if (f->prompter.calls.size() == before)
        return QString();
    const auto& call = f->prompter.calls.last();
    // Only a Choose box counts as the info box; with no box, or another kind, the text is empty.
    return call.kind == ScriptedPrompter::Kind::Choose ? call.text : QString();
}

void TestMainWindowHistory::reopeningARowLoadsAndMeasuresIt()
{
    f->widget<QWidget>("widget_db")->show();
    // Activating the name cell of Anna's row loads her stored result and reads kMeasured from
    // disk.
    QVERIFY(f->call("on_tableView_activated", Q_ARG(QModelIndex, table->model()->index(rowOf(kMeasured), 3))));
    QTRY_COMPARE(f->state(), QStringLiteral("Results"));
    QCOMPARE(f->widget<QLineEdit>("note_edit")->text(), QStringLiteral("first note"));
    const QString info = infoBoxText();
    // The examiner was stored as "<b>Sister</b> A": the box escapes the tags and joins words with
    // &nbsp;, so markup is shown as text.
    QVERIFY2(info.contains("&lt;b&gt;Sister&lt;/b&gt;&nbsp;A"), qPrintable(info));
    QVERIFY(info.contains("Frequency:\t4&nbsp;MHz"));
    QVERIFY(info.contains("Resistive&nbsp;Idx:\t0.55"));
    // The stored row keeps its indices and outcome: reopening writes nothing over them.
    QSqlQuery row(QSqlDatabase::database());
    // Reads the stored row back directly, bypassing the window's model.
    QVERIFY(row.exec("SELECT resistance_index, outcome, note FROM result WHERE id = 1") && row.next());
    QCOMPARE(row.value(0).toDouble(), 0.55);
    QCOMPARE(row.value(1).toInt(), 2);
    QCOMPARE(row.value(2).toString(), QStringLiteral("first note"));
}

void TestMainWindowHistory::show(const QString& before)
{
    // A row opened from the history has its path under the recordings folder.
    if (before == "row") {
        QVERIFY(f->call("on_tableView_activated",
                        Q_ARG(QModelIndex, table->model()->index(rowOf(kMeasured), 3))));
        QCOMPARE(text("lblFileName"), WindowFixture::audioFilesDir() + "/" + kMeasured);
    } else if (before == "opened_file") {
        const QString path = elsewhere.filePath("elsewhere.wav");
        QVERIFY(writeFile(path, dopplerWav()));
        f->prompter.paths = {path};
        // The chooser hands OPEN the one scripted path.
        QVERIFY(f->call("on_btnOpen_clicked"));
        QCOMPARE(text("lblFileName"), path);
    } else {
        // "nothing" returns before the checks, leaving the prompter's calls untouched too.
        return;
    }
    QTRY_COMPARE(f->state(), QStringLiteral("Results"));
    // A trace and the RI label must be on show, or the later "nothing left" checks would prove
    // nothing.
    QVERIFY(traceShown());
    QVERIFY(!f->widget<QLabel>("lblRiValue")->isHidden());
    // Later checks then see only the boxes of what follows.
    f->prompter.calls.clear();
}

bool TestMainWindowHistory::traceShown() const
{
    // Both plots are checked on both channels: a nonzero wave sample or a non-empty points column
    // counts as a trace, and so does a marker on either plot.
    const auto* wave = f->window->findChild<WavePlot*>();
    const auto* points = f->window->findChild<PointsPlot*>();
    for (WavePlotChannel channel : {ChannelI, ChannelQ}) {
        for (double value : wave->buffer(channel))
            if (value != 0.0)
                return true;
        for (const doubleMap& column : points->columns(channel))
            if (!column.empty())
                return true;
    }
    return !wave->markers().isEmpty() || !points->markers().isEmpty();
}

void TestMainWindowHistory::aRowWithoutItsRecordingLoadsOnlyItsData()
{
    // Bea's row: kMissing is not on disk in this test.
    QVERIFY(f->call("on_tableView_activated", Q_ARG(QModelIndex, table->model()->index(rowOf(kMissing), 3))));
    // Nothing loads in the background here, so a short wait takes the place of a QTRY.
    QTest::qWait(100);
    // The stored result is on show without a trace: it can be printed, not played.
    QCOMPARE(f->state(), QStringLiteral("Results"));
    // The stored 0.7 is shown with two decimals, as 0.70.
    QCOMPARE(text("lblRiValue"), QStringLiteral("<b>RI</b> = 0.70"));
    // No recording, so PLAY is off.
    QVERIFY(!f->widget<QAbstractButton>("btnPlay")->isEnabled());
    QCOMPARE(f->widget<QLineEdit>("note_edit")->text(), QStringLiteral("second note"));
    // A missing recording is not announced: no box at all.
    QVERIFY(f->prompter.calls.isEmpty());
    QVERIFY(infoBoxText().contains("Heart&nbsp;Rate:\t150"));
}

void TestMainWindowHistory::anUnreadableRowShowsOnlyItsStoredResult_data()
{
    QTest::addColumn<QString>("kind"); // of the row's recording
    QTest::addColumn<QString>("before");
    // Eight rows in all: five kinds after a row, two after an opened file, and a refused header on
    // a fresh window.
    for (const char* kind :
         {"missing", "empty", "truncated_20_bytes", "refused_header", "unsupported_rate"})
        QTest::newRow(qPrintable(QStringLiteral("%1_after_a_row").arg(kind))) << kind << "row";
    QTest::newRow("missing_after_an_opened_file") << "missing"
                                                  << "opened_file";
    QTest::newRow("truncated_20_bytes_after_an_opened_file") << "truncated_20_bytes"
                                                             << "opened_file";
    QTest::newRow("refused_header_first") << "refused_header"
                                          << "nothing";
}

// Whatever was on show before, the row is shown as if opened first: its patient, note and
// stored indices, no other recording's trace, file name or indices, on screen and on paper.
void TestMainWindowHistory::anUnreadableRowShowsOnlyItsStoredResult()
{
    QFETCH(QString, kind);
    QFETCH(QString, before);
    // The path the history row expects; "missing" leaves it absent, the other kinds put the spoilt
    // bytes there.
    const QString path = WindowFixture::audioFilesDir() + "/" + kMissing;
    if (kind != "missing") {
        QVERIFY(writeFile(path, unreadableRecording(kind)));
        // Only the unsupported-rate file opens at file level; the others fail already in
        // AudioFile, so refusals on both sides of the open are covered.
        QCOMPARE(AudioFile(path.toStdString()).open(), kind == "unsupported_rate");
    }
    show(before);

    QVERIFY(f->call("on_tableView_activated",
                    Q_ARG(QModelIndex, table->model()->index(rowOf(kMissing), 3))));
    QTRY_COMPARE(f->state(), QStringLiteral("Results"));
    // A missing file gives no box; each unreadable one gives exactly one warning with its path.
    QCOMPARE(f->prompter.asked(),
             kind == "missing" ? QStringList() : QStringList{unreadableSaid(path)});
    // The earlier recording's name is cleared even though nothing replaced it.
    QCOMPARE(text("lblFileName"), QString());
    QVERIFY(!traceShown());
    QCOMPARE(f->widget<QProgressBar>("progressBar_QI")->text(), QString());
    QCOMPARE(text("lblFolderValue"), QStringLiteral("F002"));
    QCOMPARE(f->widget<QLineEdit>("note_edit")->text(), QStringLiteral("second note"));
    // Every index label is shown, filled from the stored row rather than from a measurement.
    for (const char* label :
         {"lblRiValue", "lblPiValue", "lblSdValue", "lblFhrValue", "lblPsvValue"})
        QVERIFY2(!f->widget<QLabel>(label)->isHidden(), label);
    QCOMPARE(text("lblRiValue"), QStringLiteral("<b>RI</b> = 0.70"));
    QCOMPARE(text("lblPiValue"), QStringLiteral("<b>PI</b> = 1.40"));
    QCOMPARE(text("lblSdValue"), QStringLiteral("<b>SD</b> = 3.30"));
    QCOMPARE(text("lblFhrValue"), QStringLiteral("<b>HR</b> = 150"));
    // The z-score is read from the label after " = " and must be positive; the report must print
    // the same text.
    const QString riz = text("lblPsvValue").section(" = ", 1);
    QVERIFY2(riz.toDouble() > 0.0, qPrintable(riz));

    // The report: the row's patient and stored indices beside the same z-score.
    auto* print = f->widget<QAbstractButton>("btnPrint");
    // With no recording, printing is still on, from the stored result.
    QVERIFY(print->isEnabled());
    f->opened.urls.clear();
    print->click();
    // One report is written and opened as a local PDF, which pdfText reads back as text.
    QCOMPARE(f->opened.urls.size(), 1);
    const QString report = pdfText(f->opened.urls[0].toLocalFile());
    QVERIFY2(lineWith(report, "Full Name:").simplified().startsWith("Full Name: Bea SMITS"),
             qPrintable(report));
    QCOMPARE(lineWith(report, "Resistance Index:").simplified(),
             QStringLiteral("Resistance Index: 0.70"));
    QCOMPARE(lineWith(report, "Pulsatility Index:").simplified(),
             QStringLiteral("Pulsatility Index: 1.40"));
    QCOMPARE(lineWith(report, "S/D Ratio:").simplified(), QStringLiteral("S/D Ratio: 3.30"));
    QCOMPARE(lineWith(report, "Foetal Heart Rate:").simplified(),
             QStringLiteral("Foetal Heart Rate: 150"));
    QCOMPARE(lineWith(report, "RI-zscore:").simplified(), "RI-zscore: " + riz);
    QCOMPARE(lineWith(report, "Operator:").simplified(), QStringLiteral("Operator: B"));
    // Nothing of Anna's, shown earlier, reaches the report.
    QVERIFY(!report.contains("Anna") && !report.contains("F001"));
    QVERIFY(!traceShown());

    // A new batch size reloads no file of before.
    QVERIFY(f->call("on_spinBox_batch_valueChanged", Q_ARG(int, 8)));
    QCOMPARE(text("lblFileName"), QString());
    QVERIFY(!traceShown());
    QCOMPARE(text("lblRiValue"), QStringLiteral("<b>RI</b> = 0.70"));
}

void TestMainWindowHistory::openingAnUnreadableFileLeavesNothingOnShow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("before");
    // Five rows: four kinds after an opened file, plus a refused header after a history row.
    for (const char* kind : {"empty", "truncated_20_bytes", "refused_header", "unsupported_rate"})
        QTest::newRow(qPrintable(QStringLiteral("%1_after_an_opened_file").arg(kind)))
            << kind << "opened_file";
    QTest::newRow("refused_header_after_a_row") << "refused_header"
                                                << "row";
}

// OPEN starts from a new patient; a file it cannot read is said and leaves nothing shown, and
// a readable one opens after it.
void TestMainWindowHistory::openingAnUnreadableFileLeavesNothingOnShow()
{
    QFETCH(QString, kind);
    QFETCH(QString, before);
    show(before);
    const QString path = elsewhere.filePath("unreadable.wav");
    QVERIFY(writeFile(path, unreadableRecording(kind)));
    f->prompter.paths = {path};
    QVERIFY(f->call("on_btnOpen_clicked"));
    // One warning only, with the unreadable path as its text.
    QCOMPARE(f->prompter.kinds().count(ScriptedPrompter::Kind::Warning), 1);
    QCOMPARE(f->prompter.asked().last(), unreadableSaid(path));
    // A failed open starts a new patient: the window goes back to Startup, with no patient details
    // and printing off.
    QTRY_COMPARE(f->state(), QStringLiteral("Startup"));
    QCOMPARE(text("lblFileName"), QString());
    QVERIFY(!traceShown());
    QVERIFY(f->widget<QLabel>("lblRiValue")->isHidden());
    QVERIFY(!f->widget<QLabel>("lblNoPatientDetails")->isHidden());
    QVERIFY(!f->widget<QAbstractButton>("btnPrint")->isEnabled());
    // A new batch size must not bring back the recording shown before.
    QVERIFY(f->call("on_spinBox_batch_valueChanged", Q_ARG(int, 8)));
    QCOMPARE(text("lblFileName"), QString());
    QVERIFY(!traceShown());

    const QString good = elsewhere.filePath("good.wav");
    QVERIFY(writeFile(good, dopplerWav()));
    f->prompter.paths = {good};
    QVERIFY(f->call("on_btnOpen_clicked"));
    QTRY_COMPARE(f->state(), QStringLiteral("Results"));
    QCOMPARE(text("lblFileName"), good);
    QVERIFY(traceShown());
    // Still one warning: the readable file opens without a box of its own.
    QCOMPARE(f->prompter.kinds().count(ScriptedPrompter::Kind::Warning), 1);
}

void TestMainWindowHistory::deleteKeepsTheRecording_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestMainWindowHistory::deleteKeepsTheRecording()
{
    QFETCH(bool, yes);
    // The window and history panel are shown so the table has the geometry that centreOfRow and
    // the menu need.
    f->window->show();
    f->widget<QWidget>("widget_db")->show();
    // The answer to the "Delete recording?" question.
    f->prompter.answers.push_back(yes);
    QMenu* menu = nullptr;
    // The zero timer takes the active popup the first time events are processed, whether that is
    // inside the menu's own loop or in QTRY_VERIFY's wait below.
    QTimer::singleShot(0, [&menu] { menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
    QVERIFY(f->call("on_tableView_customContextMenuRequested", Q_ARG(QPoint, centreOfRow(rowOf(kMeasured)))));
    QTRY_VERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("&Delete..."));
    // Triggering the action runs the deletion; the menu is then closed so no popup outlives the
    // test.
    menu->actions().first()->trigger();
    menu->close();
    QCOMPARE(f->prompter.asked(), QStringList{"Delete recording?|Are you sure you want to delete this recording?"});
    // Yes removes the row from the table; No leaves both rows.
    QCOMPARE(table->model()->rowCount(), yes ? 1 : 2);
    QCOMPARE(rowOf(kMeasured) < 0, yes);
    // Deleting a row never deletes its recording file or its patient.
    QVERIFY(QFileInfo::exists(WindowFixture::audioFilesDir() + "/" + kMeasured));
    QSqlQuery count(QSqlDatabase::database());
    QVERIFY(count.exec("SELECT COUNT(*) FROM patient") && count.next());
    QCOMPARE(count.value(0).toInt(), 2);
    if (yes) {
        // The deleted result was on show, so the window returns to Startup with the note cleared.
        QTRY_COMPARE(f->state(), QStringLiteral("Startup"));
        QCOMPARE(f->widget<QLineEdit>("note_edit")->text(), QString());
    }
}

void TestMainWindowHistory::rightClickOutsideTheRowsDoesNothing()
{
    f->widget<QWidget>("widget_db")->show();
    // Two pixels above the viewport's bottom lies below both rows; the next line makes sure no
    // index is there.
    const QPoint below(centreOfRow(1).x(), table->viewport()->height() - 2);
    QVERIFY(!table->indexAt(below).isValid());
    QVERIFY(f->call("on_tableView_customContextMenuRequested", Q_ARG(QPoint, below)));
    QTest::qWait(100);
    // No menu, no loaded row and no info box: the click did nothing.
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(f->state(), QStringLiteral("Startup"));
    QCOMPARE(f->widget<QLineEdit>("note_edit")->text(), QString());
    QVERIFY(infoBoxText().isEmpty());
}

void TestMainWindowHistory::searchThroughTheWidgets()
{
    // Search type 2 with a wildcard text leaves one of the two seeded rows.
    f->widget<QComboBox>("combo_dbsearchtype")->setCurrentIndex(2);
    auto* search = f->widget<QLineEdit>("edit_dbsearch");
    search->setText("smi*h");
    QCOMPARE(table->model()->rowCount(), 1);
    // Another type alone changes nothing; the next text applies it.
    f->widget<QComboBox>("combo_dbsearchtype")->setCurrentIndex(1);
    QCOMPARE(table->model()->rowCount(), 1);
    search->setText("bea");
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("Bea"));
    // Clearing empties the search text and brings back both rows.
    QVERIFY(f->call("on_btn_cleardbfilter_clicked"));
    QCOMPARE(search->text(), QString());
    QCOMPARE(table->model()->rowCount(), 2);
}

void TestMainWindowHistory::unreadHistoryIsSaid_data()
{
    // Empty means no lock is taken.
    QTest::addColumn<QString>("held");      // by another connection
    // Empty means no statement runs; the rename breaks the history query.
    QTest::addColumn<QString>("statement"); // on the window's connection
    QTest::addColumn<QString>("error");
    QTest::newRow("held_exclusively_elsewhere") << "BEGIN EXCLUSIVE"
                                                << ""
                                                << "database is locked";
    QTest::newRow("table_missing") << ""
                                   << "ALTER TABLE result RENAME TO gone"
                                   << "no such table: result";
}

// An emptied history must not pass for "nothing stored".
void TestMainWindowHistory::unreadHistoryIsSaid()
{
    QFETCH(QString, held);
    QFETCH(QString, statement);
    QFETCH(QString, error);
    // A second connection to the window's database, which init's test key lets it open.
    dbtest::OtherConnection other;
    if (!held.isEmpty())
        QVERIFY(other.exec(held));
    if (!statement.isEmpty())
        QVERIFY(QSqlQuery(QSqlDatabase::database()).exec(statement));
    QVERIFY(f->call("refreshTableView"));
    QCOMPARE(f->prompter.asked(),
             QStringList{"Database Read Failure|Could not read the result history from the "
                         "database; the list does not show the stored results:\n"
                         + error});
    QCOMPARE(f->prompter.calls[0].kind, ScriptedPrompter::Kind::Warning);
    // The table is emptied, but the warning says why, so it is not taken for "nothing stored".
    QCOMPARE(table->model()->rowCount(), 0);

    // Letting the lock go and renaming the table back make the next refresh read again.
    other.release();
    if (!statement.isEmpty())
        QVERIFY(QSqlQuery(QSqlDatabase::database()).exec("ALTER TABLE gone RENAME TO result"));
    QVERIFY(f->call("refreshTableView"));
    // The second refresh succeeds and adds no box: the count stays at the one warning.
    QCOMPARE(f->prompter.calls.size(), 1);
    QCOMPARE(table->model()->rowCount(), 2);
    QVERIFY(rowOf(kMeasured) >= 0);
}

void TestMainWindowHistory::aRowWhoseSessionCannotBeReadIsNotLoaded()
{
    // The index is taken while the table still lists the row.
    const QModelIndex row = table->model()->index(rowOf(kMeasured), 3);
    // With the session table gone, the row's patient cannot be looked up.
    QVERIFY(QSqlQuery(QSqlDatabase::database()).exec("ALTER TABLE session RENAME TO gone"));
    QVERIFY(f->call("on_tableView_activated", Q_ARG(QModelIndex, row)));
    QTest::qWait(100);
    QCOMPARE(f->prompter.asked(),
             QStringList{"Database Read Failure|Could not read the stored result's patient from "
                         "the database:\nno such table: session"});
    // A row whose patient cannot be read is not loaded: the state, note and folder stay those of
    // the fresh window.
    QCOMPARE(f->state(), QStringLiteral("Startup"));
    QCOMPARE(f->widget<QLineEdit>("note_edit")->text(), QString());
    QVERIFY(f->widget<QLabel>("lblFolderValue")->text() != QStringLiteral("F001"));
}

// Builds the application and runs each test slot, with init and cleanup around each one.
QTEST_MAIN(TestMainWindowHistory)
#include "tst_mainwindowhistory.moc"
