#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/recordingwindow.h"

#include <QDoubleSpinBox>

// A tuning change after a recording: the unsaved recording stays unless the examiner agrees
// to reprocess the last file over it.
class TestMainWindowTuning : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tuningOverAnUnsavedRecordingAsks_data();
    void tuningOverAnUnsavedRecordingAsks();

private:
    std::unique_ptr<RecordingWindow> fixture;
};

void TestMainWindowTuning::init()
{
    fixture = std::make_unique<RecordingWindow>();
    QVERIFY(fixture->start());
}

void TestMainWindowTuning::cleanup()
{
    fixture.reset();
}

void TestMainWindowTuning::tuningOverAnUnsavedRecordingAsks_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("state");
    QTest::newRow("no_keeps_the_recording") << false << "PostRecording";
    QTest::newRow("yes_reprocesses_the_file") << true << "Results";
}

void TestMainWindowTuning::tuningOverAnUnsavedRecordingAsks()
{
    QFETCH(bool, yes);
    QFETCH(QString, state);
    // A file opened first is the last file that a tuning change would reprocess.
    const QString file = fixture->home.filePath(QStringLiteral("earlier.wav"));
    QVERIFY(recordingfixture::writeFile(file, recordingfixture::dopplerWav()));
    fixture->prompter.paths.push_back(file);
    fixture->press("btnOpen");
    QTRY_COMPARE(fixture->state(), QStringLiteral("Results"));
    QVERIFY(fixture->choosePatient(QStringLiteral("T1")));
    QVERIFY(fixture->record(5.0));
    const int batches = fixture->recordedBatches();
    fixture->prompter.calls.clear();
    fixture->prompter.answers.push_back(yes);

    fixture->widget<QDoubleSpinBox>("btn_envM")->setValue(4);

    QCOMPARE(fixture->prompter.kinds(), QList<ScriptedPrompter::Kind>{ScriptedPrompter::Kind::Question});
    QCOMPARE(fixture->manager()->envM.load(), 4);
    QTRY_COMPARE(fixture->state(), state);
    QCOMPARE(fixture->recordedBatches(), batches);

    // Yes let the recording go: the next change reprocesses without asking and RECORD has
    // nothing to overwrite. No kept it: the next change asks again.
    fixture->prompter.calls.clear();
    fixture->prompter.answers.push_back(false);
    fixture->widget<QDoubleSpinBox>("btn_envM")->setValue(5);
    QCOMPARE(fixture->prompter.calls.size(), yes ? 0 : 1);
    QCOMPARE(fixture->state(), state);
    fixture->prompter.calls.clear();
    fixture->prompter.answers = {false};
    fixture->press("btnRecord");
    if (yes) {
        QTRY_COMPARE(fixture->state(), QStringLiteral("Recording"));
        QVERIFY(fixture->prompter.calls.isEmpty());
        fixture->press("btnRecord");
    } else {
        QCOMPARE(
            fixture->prompter.asked(),
            QStringList{"Overwrite recording?|Overwrite and continue to start a new recording?"});
        QCOMPARE(fixture->state(), QStringLiteral("PostRecording"));
    }
}

QTEST_MAIN(TestMainWindowTuning)
#include "tst_mainwindowtuning.moc"
