// Recording through the main window from the simulated probe: the patient check, RECORD and
// STOP, going to the best window and measuring it, the channel swap, the batch size.
#include "mainwindow/mainwindow.h"

#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"
#include "probe/probe.h"
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/recordingwindow.h"
#include "tests/mainwindow/storedwav.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

double labelValue(const QLabel* label)
{
    return label->text().section(" = ", 1).toDouble();
}

// What was asked beside the missing-channel notice, which the recording's check may give at any
// time after the start (its batch may reach the window after STOP).
QStringList askedBesidesMissingChannel(const ScriptedPrompter& prompter)
{
    QStringList asked = prompter.asked();
    asked.erase(std::remove_if(asked.begin(), asked.end(),
                               [](const QString& text) {
                                   return text.contains("Signal on one or both channels are missing");
                               }),
                asked.end());
    return asked;
}

} // namespace

class TestMainWindowRecording : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingWindow> fixture;

private slots:
    void init()
    {
        fixture = std::make_unique<RecordingWindow>();
        QVERIFY(fixture->start());
    }

    void cleanup() { fixture.reset(); }

    void recordsStopsAndMeasuresTheBestWindow()
    {
        // The first press without a patient only asks for one.
        QVERIFY(fixture->choosePatient("AB 12"));
        QCOMPARE(fixture->state(), QString("Startup"));
        QVERIFY(fixture->record(6.0));
        QVERIFY(fixture->widget<QScrollBar>("recordedScrollBar")->isEnabled());
        // The simulated probe's signal has no offset: the missing-channel check, which sums one
        // batch, may read it as missing (about one recording start in 200 at 2^8, one in 50 at
        // 2^6). Only what measuring asks counts here.
        fixture->prompter.calls.clear();
        fixture->press("btnGotoBest");

        // The simulator's flow: RI 0.60 at 140 beats a minute.
        const auto* ri = fixture->widget<QLabel>("lblRiValue");
        QVERIFY2(ri->isVisibleTo(fixture->window.get()), qPrintable(fixture->widget<QLabel>("lblNoResults")->text()));
        QVERIFY2(ri->text().startsWith("<b>RI</b> = "), qPrintable(ri->text()));
        QVERIFY2(qAbs(labelValue(ri) - 0.60) < 0.05, qPrintable(ri->text()));
        QVERIFY(qAbs(labelValue(fixture->widget<QLabel>("lblFhrValue")) - 140.0) < 3.0);
        QVERIFY(!fixture->widget<QLabel>("lblNoResults")->isVisibleTo(fixture->window.get()));
        const auto* wave = fixture->window->findChild<WavePlot*>();
        QVERIFY(!wave->markers().isEmpty());
        QCOMPARE(askedBesidesMissingChannel(fixture->prompter), QStringList());
    }

    void lateBatchSignalsLeaveTheMeasuredWindow()
    {
        // On a loaded machine batch signals queued before STOP reach the window after it,
        // when the examiner may already have moved the window and measured it.
        QVERIFY(fixture->choosePatient("LB 1"));
        QVERIFY(fixture->record(6.0));
        auto* scroll = fixture->widget<QScrollBar>("recordedScrollBar");
        const auto* wave = fixture->window->findChild<WavePlot*>();
        const int recorded = fixture->recordedBatches();
        QCOMPARE(scroll->maximum(), recorded - int(wave->getNumSamplesDisplayed()));
        QCOMPARE(scroll->value(), scroll->maximum());
        QCOMPARE(wave->buffer(ChannelI).back(),
                 double(fixture->manager()->getRecordedEnvelopes(unsigned(recorded - 1), 1)[0][0]));

        scroll->setValue(0);
        const std::vector<double> shown = wave->buffer(ChannelI);
        // Queued now, delivered while the measurement lets the events run.
        QMetaObject::invokeMethod(fixture->window.get(), "handle_buffer_length_changed",
                                  Qt::QueuedConnection, Q_ARG(uint, unsigned(recorded)));
        QMetaObject::invokeMethod(fixture->window.get(), "handle_data_processed", Qt::QueuedConnection,
                                  Q_ARG(float, 900.0f), Q_ARG(float, 20.0f), Q_ARG(doubleMap, doubleMap()),
                                  Q_ARG(doubleMap, doubleMap()));
        fixture->press("btnMeasure");
        QTest::qWait(50);
        QCOMPARE(scroll->value(), 0);
        QVERIFY(wave->buffer(ChannelI) == shown);
        const auto* ri = fixture->widget<QLabel>("lblRiValue");
        QVERIFY(ri->isVisibleTo(fixture->window.get()));
        const QString riShown = ri->text();
        const MeasurementResult measured = fixture->manager()->measure(0, 4.0);

        // SAVE stores the window measured: the saved file measures to the same values.
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
        QSqlQuery row("SELECT filename, resistance_index, pulsatility_index, heart_rate FROM result "
                      "ORDER BY id DESC",
                      QSqlDatabase::database());
        QVERIFY(row.next());
        QCOMPARE(float(row.value(1).toDouble()), measured.ri);
        QCOMPARE(float(row.value(2).toDouble()), measured.pi);
        QCOMPARE(float(row.value(3).toDouble()), measured.heartRate);
        QCOMPARE(ri->text(), riShown);
        const StoredWav wav = StoredWav::read(WindowFixture::audioFilesDir() + "/" + row.value(0).toString());
        QCOMPARE(wav.samples[0].size(), std::size_t(wave->getNumSamplesDisplayed()) * 256);
    }

    void recordingErrorWithoutProbe()
    {
        QVERIFY(fixture->choosePatient("AB 13"));
        fixture->manager()->probe()->closeConnection();
        fixture->prompter.choices = {2};
        fixture->press("btnRecord");
        const auto& call = fixture->prompter.calls.last();
        QCOMPARE(call.kind, ScriptedPrompter::Kind::Choose);
        QCOMPARE(call.title + "|" + call.text, QString("Recording Error|Could not start recording.\nIs the device "
                                                       "plugged in and connection mode chosen?"));
        QCOMPARE(call.buttons, QStringList({"Connect", "Autoconfigure settings", "Cancel"}));
        QCOMPARE(fixture->state(), QString("Startup"));
        // The failed start still counts as a new recording: the next press asks first (after
        // the notice of the lost probe).
        fixture->prompter.answers = {false};
        fixture->press("btnRecord");
        QCOMPARE(fixture->prompter.asked().last(),
                 QString("Overwrite recording?|Overwrite and continue to start a new recording?"));
    }

    void swapChannelsByName()
    {
        // The manager's automatic channel check reaches the window by the slot's name.
        QObject* parent = fixture->manager()->parent();
        QCOMPARE(parent, static_cast<QObject*>(fixture->window.get()));
        const auto* wave = fixture->window->findChild<WavePlot*>();
        const auto* points = fixture->window->findChild<PointsPlot*>();
        for (const bool swapped : {true, false}) {
            QVERIFY(QMetaObject::invokeMethod(parent, "on_btnSwapChannels_clicked", Qt::DirectConnection));
            QCOMPARE(fixture->manager()->isSwapped(), swapped);
            QCOMPARE(wave->isSwapped(), swapped);
            QCOMPARE(points->isSwapped(), swapped);
        }
    }

    void batchSizeChangeAsksBeforeDroppingAnUnsavedRecording_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("kept") << false;
        QTest::newRow("discarded") << true;
    }

    void batchSizeChangeAsksBeforeDroppingAnUnsavedRecording()
    {
        QFETCH(bool, change);
        // An earlier saved section is the last file; then a new recording, not saved.
        QVERIFY(fixture->choosePatient("GH 4"));
        QVERIFY(fixture->record(4.5));
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
        QCOMPARE(fixture->state(), QString("Results"));
        QVERIFY(fixture->record(4.5));
        fixture->press("btnGotoBest");
        const QString ri = fixture->widget<QLabel>("lblRiValue")->text();
        const int batches = fixture->recordedBatches();
        const int perSecond = fixture->manager()->getBatchesPerSecond();
        auto* spin = fixture->widget<QSpinBox>("spinBox_batch");
        const int before = spin->value();

        // Only what the change asks counts: a loaded machine may have shown a notice before.
        fixture->prompter.calls.clear();
        fixture->prompter.answers = {change};
        spin->setValue(before + 1);
        QVERIFY2(fixture->prompter.calls.size() == 1, qPrintable(fixture->prompter.asked().join('\n')));
        QCOMPARE(fixture->prompter.calls[0].kind, ScriptedPrompter::Kind::Question);
        if (!change) {
            QCOMPARE(spin->value(), before);
            QCOMPARE(fixture->state(), QString("PostRecording"));
            QCOMPARE(fixture->widget<QLabel>("lblRiValue")->text(), ri);
            QCOMPARE(fixture->recordedBatches(), batches);
            QCOMPARE(fixture->manager()->getBatchesPerSecond(), perSecond);
        } else {
            QCOMPARE(spin->value(), before + 1);
            // The examiner let it go: the last file is analysed again, RECORD asks nothing.
            QCOMPARE(fixture->state(), QString("Results"));
            QVERIFY(fixture->record(0.5));
            QCOMPARE(fixture->prompter.calls.size(), 1);
        }
    }

    void batchSizeHoldsForRecordingAndSaving_data()
    {
        QTest::addColumn<int>("exponent");
        QTest::newRow("2^6_500_a_second") << 6;
        QTest::newRow("2^7_250_a_second") << 7;
        // The indices are read at 125 batches a second whatever batch the display runs at.
        QTest::newRow("2^10_31_a_second") << 10;
    }

    void batchSizeHoldsForRecordingAndSaving()
    {
        QFETCH(int, exponent);
        const int batch = 1 << exponent;
        const int perSecond = 32000 / batch;
        QVERIFY(fixture->choosePatient("BS 1"));
        // Nothing recorded yet: the change asks nothing.
        fixture->widget<QSpinBox>("spinBox_batch")->setValue(exponent);
        QVERIFY(fixture->prompter.calls.isEmpty());
        const auto* wave = fixture->window->findChild<WavePlot*>();
        const auto* scroll = fixture->widget<QScrollBar>("recordedScrollBar");
        const unsigned window = unsigned(perSecond * 4);
        // Each save analyses the saved file (at the file's rate); the next recording and its
        // save must still run at the chosen batch.
        for (int save = 1; save <= 2; ++save) {
            QVERIFY(fixture->record(4.6));
            QCOMPARE(fixture->manager()->getBatchesPerSecond(), perSecond);
            QCOMPARE(wave->getNumSamplesPerSecond(), unsigned(perSecond));
            QCOMPARE(wave->getNumSamplesDisplayed(), window);
            QCOMPARE(scroll->singleStep(), perSecond);
            QCOMPARE(scroll->pageStep(), int(window));
            // Only what SAVE asks counts: a missing-channel notice may come from the recording.
            fixture->prompter.calls.clear();
            fixture->press("btnGotoBest");
            QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
            QCOMPARE(fixture->state(), QString("Results"));
            QCOMPARE(askedBesidesMissingChannel(fixture->prompter), QStringList());

            QSqlQuery row(
                "SELECT filename, resistance_index, heart_rate FROM result ORDER BY id DESC",
                QSqlDatabase::database());
            QVERIFY(row.next());
            // The window shown, of its true length: as many batches as the plots show.
            const StoredWav wav = StoredWav::read(WindowFixture::audioFilesDir() + "/"
                                                  + row.value(0).toString());
            QCOMPARE(wav.rate, 32000);
            QCOMPARE(wav.samples[0].size(), std::size_t(window) * std::size_t(batch));
            QVERIFY2(qAbs(wav.seconds() - 4.0) < 0.05, qPrintable(QString::number(wav.seconds())));
            // The row holds the saved file's measurement as the window shows it.
            const double ri = row.value(1).toDouble();
            const double heartRate = row.value(2).toDouble();
            const auto* riLabel = fixture->widget<QLabel>("lblRiValue");
            QVERIFY(riLabel->isVisibleTo(fixture->window.get()));
            // A loaded machine (a sanitizer build) may drop some of 500 live batches a second.
            QVERIFY2(ri > 0.4 && qAbs(heartRate - 140.0) < 15.0,
                     qPrintable(QString("%1 %2").arg(ri).arg(heartRate)));
            QCOMPARE(QString::number(ri, 'f', 2), QString::number(labelValue(riLabel), 'f', 2));
            QCOMPARE(qRound(heartRate), qRound(labelValue(fixture->widget<QLabel>("lblFhrValue"))));
        }
    }

    void openedFileFollowsTheBatchSize_data()
    {
        QTest::addColumn<int>("exponent");
        QTest::newRow("2^6") << 6;
        QTest::newRow("2^10") << 10;
    }

    void openedFileFollowsTheBatchSize()
    {
        QFETCH(int, exponent);
        const QString file = fixture->home.filePath("six_seconds.wav");
        QVERIFY(recordingfixture::writeFile(file, recordingfixture::dopplerWav(6.0)));
        fixture->prompter.paths.push_back(file);
        fixture->press("btnOpen");
        QTRY_COMPARE(fixture->state(), QString("Results"));
        fixture->widget<QSpinBox>("spinBox_batch")->setValue(exponent);
        QTRY_COMPARE(fixture->state(), QString("Results"));

        // The window holds the newest 4 s of the file, one point per batch of the new size.
        const int perSecond = 32000 / (1 << exponent);
        const auto* wave = fixture->window->findChild<WavePlot*>();
        QCOMPARE(wave->getNumSamplesPerSecond(), unsigned(perSecond));
        const std::vector<float> envelope = fixture->manager()->getFileEnvelopes()[0];
        QCOMPARE(int(envelope.size()), int(std::ceil(4.0 * 32000 / (1 << exponent))));
        const std::vector<double>& shown = wave->buffer(ChannelI);
        QCOMPARE(shown.size(), std::size_t(perSecond * 4));
        for (std::size_t k = 1; k <= shown.size(); ++k)
            QCOMPARE(shown[shown.size() - k], double(envelope[envelope.size() - k]));
        const auto* heartRate = fixture->widget<QLabel>("lblFhrValue");
        QVERIFY(heartRate->isVisibleTo(fixture->window.get()));
        QVERIFY2(qAbs(labelValue(heartRate) - 140.0) < 3.0, qPrintable(heartRate->text()));
        QVERIFY2(qAbs(labelValue(fixture->widget<QLabel>("lblRiValue")) - 0.60) < 0.05,
                 qPrintable(fixture->widget<QLabel>("lblRiValue")->text()));
        QVERIFY(fixture->prompter.calls.size() == 1); // the file dialog
    }

    void playsAFileAndStops()
    {
        const QString file = fixture->home.filePath("three_seconds.wav");
        QVERIFY(recordingfixture::writeFile(file, recordingfixture::dopplerWav(3.0)));
        // An opened file played to its end is analysed as a whole.
        fixture->prompter.paths.push_back(file);
        fixture->press("btnOpen");
        QTRY_COMPARE(fixture->state(), QString("Results"));
        fixture->widget<QLabel>("lblRiValue")->clear();
        fixture->press("btnPlay");
        QTRY_COMPARE(fixture->state(), QString("Playing"));
        QCOMPARE(fixture->widget<QAbstractButton>("btnPlay")->text(), QString("STOP"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture->state(), QString("Results"), 8000);
        QCOMPARE(fixture->widget<QProgressBar>("progressBarAudioPlayback")->value(),
                 fixture->widget<QProgressBar>("progressBarAudioPlayback")->maximum());
        QVERIFY(qAbs(labelValue(fixture->widget<QLabel>("lblRiValue")) - 0.60) < 0.05);
        QCOMPARE(fixture->manager()->getSampleRate(), 32000u);
        QCOMPARE(fixture->manager()->getBatchesPerSecond(), 125);

        // PLAY again, STOP before the end: the file is analysed as a whole all the same.
        fixture->widget<QLabel>("lblRiValue")->clear();
        fixture->press("btnPlay");
        QTRY_COMPARE(fixture->state(), QString("Playing"));
        QTest::qWait(500);
        fixture->press("btnPlay");
        QCOMPARE(fixture->state(), QString("Results"));
        QVERIFY(!fixture->manager()->isPlaying());
        QVERIFY(qAbs(labelValue(fixture->widget<QLabel>("lblRiValue")) - 0.60) < 0.05);
        QCOMPARE(fixture->manager()->getBatchesPerSecond(), 125);
        QCOMPARE(fixture->prompter.calls.size(), 1); // the file dialog, once
    }
};

QTEST_MAIN(TestMainWindowRecording)
#include "tst_mainwindowrecording.moc"
