// The outcome and the report of a result through the window: the outcome button runs its
// dialog modally and stores the choice in the result's row; the report shows the note,
// examiner and probe serial stored with a saved result, and those of now for one without a row.
#include "mainwindow/mainwindow.h"

#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"
#include "probe/probecomms.h"
#include "records/outcomedialog.h"
#include "records/patientdialog.h"
#include "tests/mainwindow/printedreport.h"
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/recordingwindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Every column of the one result row.
QVariantMap resultRow()
{
    QSqlQuery query("SELECT * FROM result", QSqlDatabase::database());
    QVariantMap row;
    if (query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            row.insert(query.record().fieldName(i), query.value(i));
    }
    return row;
}

bool exec(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(sql);
}

} // namespace

using namespace printedreport;

class TestMainWindowOutcome : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingWindow> fixture;

    void type(const QString& note) { fixture->widget<QLineEdit>("note_edit")->setText(note); }

    // RECORD for a new patient, the best window, `note` typed, SAVE without the post-save step.
    bool recordAndSave(const QString& folder, const QString& note)
    {
        if (!fixture->choosePatient(folder) || !fixture->record(4.5))
            return false;
        fixture->press("btnGotoBest");
        type(note);
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
        return fixture->state() == QLatin1String("Results") && !resultRow().isEmpty();
    }

    // The outcome button; the dialog shows `shown` selected, then the examiner picks `choose`
    // and presses Save, or closes it when `choose` is -1.
    void chooseOutcome(int shown, int choose)
    {
        int selected = -2;
        ModalAnswer<OutcomeDialog> answer([&](OutcomeDialog* dialog) {
            auto* combo = dialog->findChild<QComboBox*>("comboBox");
            selected = combo->currentIndex();
            if (choose < 0) {
                dialog->reject();
                return;
            }
            combo->setCurrentIndex(choose);
            dialog->findChild<QDialogButtonBox*>("buttonBox")
                ->button(QDialogButtonBox::Save)
                ->click();
        });
        fixture->press("btn_outcome");
        QCOMPARE(answer.answered, 1);
        QCOMPARE(selected, shown);
    }

    void reopenFromHistory()
    {
        auto* table = fixture->widget<QTableView>("tableView");
        QVERIFY(fixture->call("on_tableView_activated",
                              Q_ARG(QModelIndex, table->model()->index(0, 3))));
        QCOMPARE(fixture->state(), QString("Results"));
    }

    // Prints the report of what is on show and returns its text.
    QString printed()
    {
        fixture->opened.urls.clear();
        fixture->press("btnPrint");
        if (fixture->opened.urls.size() != 1)
            return {};
        return pdfText(fixture->opened.urls[0].toLocalFile());
    }

private slots:
    void init()
    {
        fixture = std::make_unique<RecordingWindow>();
        fixture->settings.insert("PrintDirectory", fixture->home.filePath("reports"));
        fixture->settings.insert("Printer", "Not Installed");
        QVERIFY(fixture->start());
        // The probe's serial number comes with its first status record.
        QTRY_COMPARE(fixture->manager()->probeController()->getProbeSerialNo(),
                     QString("PLR-000123"));
    }

    void cleanup() { fixture.reset(); }

    void outcomeButtonStoresTheChoiceInTheRow()
    {
        QVERIFY(recordAndSave("OC 1", "checked twice"));
        QVariantMap expected = resultRow();
        QCOMPARE(expected.value("outcome").toInt(), -1);

        // Save in the dialog stores the choice; nothing else of the row changes.
        chooseOutcome(0, 2);
        expected["outcome"] = 2;
        QCOMPARE(resultRow(), expected);
        // Closed without Save: the row keeps what it has, and the dialog shows it.
        chooseOutcome(2, -1);
        QCOMPARE(resultRow(), expected);

        // A refused write: the box, the row as it was, and the retry after it stores.
        fixture->prompter.calls.clear();
        QVERIFY(exec("CREATE TRIGGER refuse BEFORE UPDATE ON result BEGIN SELECT RAISE(ABORT, "
                     "'refused'); END"));
        chooseOutcome(2, 1);
        QCOMPARE(fixture->prompter.calls.size(), 1);
        QCOMPARE(fixture->prompter.calls[0].kind, ScriptedPrompter::Kind::Critical);
        QVERIFY2(fixture->prompter.asked()[0].startsWith(
                     "Result Update Failed|Failed to update result in database:\n"),
                 qPrintable(fixture->prompter.asked()[0]));
        QCOMPARE(resultRow(), expected);
        QVERIFY(exec("DROP TRIGGER refuse"));
        chooseOutcome(2, 1);
        expected["outcome"] = 1;
        QCOMPARE(resultRow(), expected);

        // The same result reopened from the history: its stored outcome shown, a choice stored.
        reopenFromHistory();
        chooseOutcome(1, 0);
        expected["outcome"] = 0;
        QCOMPARE(resultRow(), expected);
        QCOMPARE(fixture->prompter.kinds().count(ScriptedPrompter::Kind::Critical), 1);
    }

    void outcomeOfAResultWithoutPeaksIsStoredToo()
    {
        // A saved result whose recording shows "Not enough peaks detected!" when reopened: its
        // row is still the one the button addresses.
        QVERIFY(fixture->choosePatient("OC 2"));
        QDir().mkpath(WindowFixture::audioFilesDir());
        QVERIFY(recordingfixture::writeFile(WindowFixture::audioFilesDir() + "/OC_2_silent.wav",
                                            recordingfixture::dopplerWav(5.0, false)));
        QVERIFY(exec("INSERT INTO result (session_id, filename, time, outcome, examiner) "
                     "VALUES ((SELECT MAX(id) FROM session), 'OC_2_silent.wav', '08:00:00', 2, 'Dr "
                     "Earlier')"));
        QVERIFY(QMetaObject::invokeMethod(fixture->window.get(), "refreshTableView"));
        reopenFromHistory();
        QCOMPARE(fixture->widget<QLabel>("lblNoResults")->text(),
                 QString("Not enough peaks detected!"));
        chooseOutcome(2, 1);
        QCOMPARE(resultRow().value("outcome").toInt(), 1);
        QCOMPARE(lineWith(printed(), "Operator:").simplified(), QString("Operator: Dr Earlier"));
    }

    void reportShowsWhatIsStoredWithTheResult()
    {
        QVERIFY(recordAndSave("RP 1", "fundal height checked twice"));
        // Right after SAVE the note field is empty; the report has the stored note all the same.
        QVERIFY(fixture->widget<QLineEdit>("note_edit")->text().isEmpty());
        QString text = printed();
        QVERIFY2(text.contains("fundal height checked twice"), qPrintable(text));
        QCOMPARE(lineWith(text, "Operator:").simplified(), QString("Operator: Sister A"));
        QCOMPARE(lineWith(text, "Probe SN:").simplified(), QString("Probe SN: PLR-000123"));

        // Reopened from the history: what the row holds, not who is at the probe now.
        QVERIFY(exec("UPDATE result SET examiner = 'Dr Earlier', probe_sn = 'PLR-000999', note = "
                     "'stored note'"));
        reopenFromHistory();
        text = printed();
        QVERIFY2(text.contains("stored note"), qPrintable(text));
        QVERIFY(!text.contains("fundal height checked twice"));
        QCOMPARE(lineWith(text, "Operator:").simplified(), QString("Operator: Dr Earlier"));
        QCOMPARE(lineWith(text, "Probe SN:").simplified(), QString("Probe SN: PLR-000999"));
    }

    // A note typed while a stored result is on show is the one printed; the row keeps its own.
    void reportPrintsTheNoteTypedSince_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("after_save") << false;
        QTest::newRow("after_reopening_from_the_history") << true;
    }

    void reportPrintsTheNoteTypedSince()
    {
        QFETCH(bool, reopened);
        QVERIFY(recordAndSave("RP 3", "stored with the result"));
        if (reopened) {
            reopenFromHistory();
            QCOMPARE(fixture->widget<QLineEdit>("note_edit")->text(),
                     QString("stored with the result"));
        }
        type("typed after the save");
        const QString text = printed();
        QVERIFY2(text.contains("typed after the save"), qPrintable(text));
        QVERIFY2(!text.contains("stored with the result"), qPrintable(text));
        QCOMPARE(resultRow().value("note").toString(), QString("stored with the result"));
    }

    // A stored result whose recording is gone or cannot be read, opened over a fresh
    // recording: only the row's own values are shown and printed, nothing of the recording.
    void rowWithoutItsRecordingOverAFreshRecording_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("truncated"); // the row's file cut to 20 bytes, else missing
        QTest::newRow("unsaved_recording_then_missing") << false << false;
        QTest::newRow("saved_recording_then_truncated") << true << true;
    }

    void rowWithoutItsRecordingOverAFreshRecording()
    {
        QFETCH(bool, saved);
        QFETCH(bool, truncated);
        if (saved) {
            QVERIFY(recordAndSave("RW 1", QString()));
        } else {
            QVERIFY(fixture->choosePatient("RW 1") && fixture->record(4.5));
            fixture->press("btnGotoBest");
            QCOMPARE(fixture->state(), QString("PostRecording"));
        }
        const auto* wave = fixture->window->findChild<WavePlot*>();
        const auto silent = [wave](WavePlotChannel channel) {
            return std::all_of(wave->buffer(channel).begin(), wave->buffer(channel).end(),
                               [](double value) { return value == 0.0; });
        };
        QVERIFY(!silent(ChannelI) && !wave->markers().isEmpty());
        const QString name = "RW_1_gone.wav";
        const QString path = WindowFixture::audioFilesDir() + "/" + name;
        QVERIFY(QDir().mkpath(WindowFixture::audioFilesDir()));
        if (truncated)
            QVERIFY(recordingfixture::writeFile(path, recordingfixture::dopplerWav().left(20)));
        QVERIFY(
            exec(QString("INSERT INTO result (session_id, filename, time, resistance_index, "
                         "pulsatility_index, sd_ratio, heart_rate, outcome, examiner, probe_sn) "
                         "VALUES ((SELECT MAX(id) FROM session), '%1', '07:00:00', 0.66, 1.2, "
                         "2.9, 133, 1, 'Dr Earlier', 'PLR-000999')")
                     .arg(name)));
        QVERIFY(fixture->call("refreshTableView"));
        auto* table = fixture->widget<QTableView>("tableView");
        int row = 0;
        while (row < table->model()->rowCount() && table->model()->index(row, 6).data() != name)
            ++row;
        const QString id = table->model()->index(row, 2).data().toString();
        fixture->prompter.calls.clear();
        fixture->prompter.answers = {true}; // discards an unsaved recording
        QVERIFY(fixture->call("on_tableView_activated",
                              Q_ARG(QModelIndex, table->model()->index(row, 3))));
        QTRY_COMPARE(fixture->state(), QString("Results"));
        QCOMPARE(fixture->prompter.kinds().count(ScriptedPrompter::Kind::Warning),
                 truncated ? 1 : 0);
        QCOMPARE(fixture->widget<QLabel>("lblFileName")->text(), QString());
        QVERIFY(silent(ChannelI) && silent(ChannelQ) && wave->markers().isEmpty());
        QCOMPARE(fixture->widget<QLabel>("lblRiValue")->text(), QString("<b>RI</b> = 0.66"));

        const QString text = printed();
        QCOMPARE(lineWith(text, "Resistance Index:").simplified(),
                 QString("Resistance Index: 0.66"));
        QCOMPARE(lineWith(text, "Foetal Heart Rate:").simplified(),
                 QString("Foetal Heart Rate: 133"));
        QCOMPARE(lineWith(text, "Operator:").simplified(), QString("Operator: Dr Earlier"));
        // The row keeps what it stores.
        QSqlQuery stored(QSqlDatabase::database());
        QVERIFY(stored.exec("SELECT resistance_index, outcome FROM result WHERE id = " + id)
                && stored.next());
        QCOMPARE(stored.value(0).toDouble(), 0.66);
        QCOMPARE(stored.value(1).toInt(), 1);
    }

    void reportOfAResultWithoutRowShowsWhatIsTypedAndConnected()
    {
        // A recording opened from a file has no row: the note typed, the operator and the
        // probe of now.
        QTemporaryDir dir;
        const QString path = dir.filePath("elsewhere.wav");
        QVERIFY(recordingfixture::writeFile(path, recordingfixture::dopplerWav(6.0)));
        fixture->prompter.paths = {path};
        fixture->press("btnOpen");
        QCOMPARE(fixture->state(), QString("Results"));
        type("typed for this report");
        ModalAnswer<PatientDialog> patient([](PatientDialog* dialog) {
            enterNewPatient(dialog, "RP 2", QDate::currentDate().addDays(60));
        });
        const QString ri = fixture->widget<QLabel>("lblRiValue")->text().section(" = ", 1);
        QVERIFY(ri.toDouble() > 0.3);
        const QString text = printed();
        QCOMPARE(patient.answered, 1);
        // The patient asked for is the one of the measurement on show: it is printed as shown.
        QCOMPARE(lineWith(text, "Resistance Index:").simplified(), "Resistance Index: " + ri);
        QCOMPARE(fixture->widget<QLineEdit>("note_edit")->text(), QString("typed for this report"));
        QVERIFY2(text.contains("typed for this report"), qPrintable(text));
        QCOMPARE(lineWith(text, "Operator:").simplified(), QString("Operator: Sister A"));
        QCOMPARE(lineWith(text, "Probe SN:").simplified(), QString("Probe SN: PLR-000123"));
    }
};

QTEST_MAIN(TestMainWindowOutcome)
#include "tst_mainwindowoutcome.moc"
