// The indices at every batch size the spin box offers, against the simulated probe: what the
// window shows before SAVE, what the saved row holds and what the probe sends agree. The spin
// box shows the batch the manager runs, whatever changed it: the start, a rate or probe mode,
// a change the examiner refused, one made while recording or playing.
#include "mainwindow/mainwindow.h"

#include "mainwindow/viewsteps.h"
#include "plots/waveplot.h"
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/recordingwindow.h"
#include "tests/mainwindow/storedwav.h"

#include <QLabel>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The simulator's flow: 1200 Hz systolic, 480 Hz diastolic, 140 beats a minute.
constexpr double kProbeRi = 0.60;
constexpr double kProbeHeartRate = 140.0;

double labelValue(const QLabel* label)
{
    return label->text().section(" = ", 1).toDouble();
}

// The spin box's range: 2^6 to 2^10 samples.
constexpr int kFirstExponent = 6;
constexpr int kLastExponent = 10;

// The batch the manager keeps at rate `to` (Hz) for a batch chosen at rate `from`: the same
// duration, within 64 samples and the rate.
unsigned keptBatch(unsigned batch, unsigned from, unsigned to)
{
    return unsigned(std::clamp(std::round(double(batch) * to / from), 64.0, double(to)));
}

struct Shown
{
    bool values = false;
    QString noResults;
    QString ri, pi, heartRate;
};

} // namespace

class TestMainWindowBatchSize : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingWindow> fixture;

    Shown shown() const
    {
        Shown s;
        s.values = fixture->widget<QLabel>("lblRiValue")->isVisibleTo(fixture->window.get());
        s.noResults = fixture->widget<QLabel>("lblNoResults")->text();
        s.ri = QString::number(labelValue(fixture->widget<QLabel>("lblRiValue")), 'f', 2);
        s.pi = QString::number(labelValue(fixture->widget<QLabel>("lblPiValue")), 'f', 2);
        s.heartRate = QString::number(qRound(labelValue(fixture->widget<QLabel>("lblFhrValue"))));
        return s;
    }

    QSpinBox* spin() const { return fixture->widget<QSpinBox>("spinBox_batch"); }
    unsigned running() const { return fixture->manager()->getBatchSize(); }

    /// The batch the spin box shows: 2 to the power of its number; 0 when it shows none (empty
    /// and disabled); -1 when its text is not its value or it takes input without a number.
    int shownBatch() const
    {
        const QSpinBox* box = spin();
        if (!box->isEnabled())
            return box->cleanText().isEmpty() ? 0 : -1;
        return box->text() == QString("2^%1").arg(box->value()) ? 1 << box->value() : -1;
    }

    /// What the box shows for a running batch: the batch where it has the exponent, else none.
    static int showable(unsigned batch)
    {
        return batchExponent(batch, kFirstExponent, kLastExponent) >= 0 ? int(batch) : 0;
    }

    /// The probe link's rate, as the probe panel or a change of probe mode sets it.
    void setRate(unsigned rate, bool viaMode)
    {
        if (viaMode)
            fixture->manager()->probe()->changeMode(rate == 16000 ? OperationMode::BT
                                                                  : OperationMode::USB);
        else
            fixture->widget<QSpinBox>("ctrl_boxSampleRate")->setValue(int(rate / 1000));
    }

    /// A 16 kHz recording opened from a file: the window is then in Results.
    bool openBluetoothFile()
    {
        const QString file = fixture->home.filePath("bluetooth.wav");
        if (!recordingfixture::writeFile(file, recordingfixture::dopplerWav(6.0, true, 16000)))
            return false;
        fixture->prompter.paths.push_back(file);
        fixture->press("btnOpen");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && fixture->state() != QLatin1String("Results"))
            QTest::qWait(10);
        return fixture->state() == QLatin1String("Results");
    }

private slots:
    void init()
    {
        fixture = std::make_unique<RecordingWindow>();
        QVERIFY(fixture->start());
    }

    void cleanup() { fixture.reset(); }

    void indicesHoldOrAreRefused_data()
    {
        QTest::addColumn<int>("exponent");
        QTest::addColumn<bool>("whileRecording");
        // 2^8 is the start's batch: choosing it changes nothing, as the box already shows it.
        for (int exponent = kFirstExponent; exponent <= kLastExponent; ++exponent)
            QTest::newRow(qPrintable(QString("2^%1").arg(exponent))) << exponent << false;
        // A change while recording restarts the recording at the new batch.
        QTest::newRow("2^6_while_recording") << 6 << true;
        QTest::newRow("2^10_while_recording") << 10 << true;
    }

    void indicesHoldOrAreRefused()
    {
        QFETCH(int, exponent);
        QFETCH(bool, whileRecording);
        // The table covers the whole range the spin box offers.
        QCOMPARE(spin()->minimum(), kFirstExponent);
        QCOMPARE(spin()->maximum(), kLastExponent);
        // At start the box shows the manager's batch (1/125 s at 32 kHz), not the form's 2^9.
        QCOMPARE(running(), 256u);
        QCOMPARE(shownBatch(), 256);
        QVERIFY(fixture->choosePatient("BS 2"));
        if (whileRecording) {
            fixture->press("btnRecord");
            QTRY_COMPARE(fixture->state(), QString("Recording"));
            spin()->setValue(exponent);
            QTRY_COMPARE(fixture->state(), QString("Recording"));
            QTest::qWait(5000);
            fixture->press("btnRecord");
            QTRY_COMPARE(fixture->state(), QString("PostRecording"));
        } else {
            spin()->setValue(exponent);
            QVERIFY(fixture->record(5.0));
        }
        const unsigned batch = 1u << exponent;
        QCOMPARE(running(), batch);
        QCOMPARE(shownBatch(), int(batch));
        fixture->press("btnGotoBest");
        const Shown before = shown();

        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
        QCOMPARE(fixture->state(), QString("Results"));
        QSqlQuery row("SELECT resistance_index, pulsatility_index, heart_rate, filename FROM "
                      "result ORDER BY id DESC",
                      QSqlDatabase::database());
        QVERIFY(row.next());
        const Shown after = shown();
        // The saved window is the plots' window of batches of the size shown, about 4 s.
        const StoredWav wav = StoredWav::read(WindowFixture::audioFilesDir() + "/"
                                              + row.value(3).toString());
        const auto* wave = fixture->window->findChild<WavePlot*>();
        QCOMPARE(wav.rate, 32000);
        QCOMPARE(wav.samples[0].size(), std::size_t(wave->getNumSamplesDisplayed()) * batch);
        QCOMPARE(wave->getNumSamplesDisplayed(), 4 * (32000 / batch));
        QCOMPARE(shownBatch(), int(batch));

        QVERIFY2(before.values && after.values, qPrintable(before.noResults + "|" + after.noResults));
        QVERIFY2(qAbs(before.ri.toDouble() - kProbeRi) < 0.05, qPrintable(before.ri));
        QVERIFY2(qAbs(before.heartRate.toDouble() - kProbeHeartRate) < 4.0,
                 qPrintable(before.heartRate));
        // The row holds what was shown before SAVE and is shown after it.
        const Shown stored{true, QString(), QString::number(row.value(0).toDouble(), 'f', 2),
                           QString::number(row.value(1).toDouble(), 'f', 2),
                           QString::number(qRound(row.value(2).toDouble()))};
        for (const Shown& s : {before, after}) {
            QCOMPARE(s.ri, stored.ri);
            QCOMPARE(s.pi, stored.pi);
            QCOMPARE(s.heartRate, stored.heartRate);
        }
    }

    void followsTheRate_data()
    {
        QTest::addColumn<int>("exponent");
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<bool>("viaMode");
        for (int exponent = kFirstExponent; exponent <= kLastExponent; ++exponent)
            QTest::newRow(qPrintable(QString("2^%1_16kHz").arg(exponent)))
                << exponent << 16000u << false;
        QTest::newRow("2^8_bluetooth_mode") << 8 << 16000u << true;
        QTest::newRow("2^10_bluetooth_mode") << 10 << 16000u << true;
        QTest::newRow("2^6_8kHz") << 6 << 8000u << false;
        QTest::newRow("2^10_8kHz") << 10 << 8000u << false;
        // 1/125 s at 48 kHz is 384 samples: no exponent to show.
        QTest::newRow("2^8_48kHz") << 8 << 48000u << false;
        QTest::newRow("2^9_48kHz") << 9 << 48000u << false;
    }

    // The manager keeps the chosen batch's duration across a rate change; the box shows the
    // batch that gives, or nothing where that has no exponent in its range.
    void followsTheRate()
    {
        QFETCH(int, exponent);
        QFETCH(unsigned, rate);
        QFETCH(bool, viaMode);
        spin()->setValue(exponent);
        const unsigned chosen = 1u << exponent;
        QCOMPARE(running(), chosen);
        QCOMPARE(shownBatch(), int(chosen));

        setRate(rate, viaMode);
        QCOMPARE(fixture->manager()->getSampleRate(), rate);
        QCOMPARE(running(), keptBatch(chosen, 32000, rate));
        QCOMPARE(shownBatch(), showable(running()));

        // Chosen again at this rate, where the box offers it: its number is what runs there.
        const bool chosenAgain = shownBatch() != 0 && shownBatch() != int(chosen);
        if (chosenAgain) {
            spin()->setValue(exponent);
            QCOMPARE(running(), chosen);
            QCOMPARE(shownBatch(), int(chosen));
        }
        setRate(32000, viaMode);
        QCOMPARE(fixture->manager()->getSampleRate(), 32000u);
        QCOMPARE(running(), chosenAgain ? keptBatch(chosen, rate, 32000) : chosen);
        QCOMPARE(shownBatch(), showable(running()));
        // Nothing asked (a change of probe mode gives a notice of the reconnection).
        for (const ScriptedPrompter::Call& call : fixture->prompter.calls)
            QVERIFY2(call.kind != ScriptedPrompter::Kind::Question, qPrintable(call.text));
    }

    void refusedChangeShowsTheBatchInUse_data()
    {
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<int>("exponent");
        // 2^9 is chosen at 32 kHz first: 512 samples there, 256 at 16 kHz.
        for (const unsigned rate : {32000u, 16000u})
            for (int exponent = kFirstExponent; exponent <= kLastExponent; ++exponent)
                if (exponent != (rate == 32000u ? 9 : 8))
                    QTest::newRow(qPrintable(QString("%1Hz_2^%2").arg(rate).arg(exponent)))
                        << rate << exponent;
    }

    // After a change that worked, then a recording nobody saved: No keeps the recording and the
    // box goes back to the batch that runs (also after a rate change); Yes applies the choice.
    void refusedChangeShowsTheBatchInUse()
    {
        QFETCH(unsigned, rate);
        QFETCH(int, exponent);
        spin()->setValue(9);
        QCOMPARE(running(), 512u);
        QVERIFY(fixture->choosePatient("BS 3"));
        QVERIFY(fixture->record(0.5));
        const int batches = fixture->recordedBatches();
        if (rate != 32000u)
            setRate(rate, false);
        const QString state = fixture->state();
        const unsigned before = running();
        QCOMPARE(before, keptBatch(512, 32000, rate));

        fixture->prompter.calls.clear();
        fixture->prompter.answers = {false, true};
        spin()->setValue(exponent);
        QCOMPARE(fixture->prompter.calls.size(), 1);
        QCOMPARE(running(), before);
        QCOMPARE(shownBatch(), int(before));
        QCOMPARE(fixture->state(), state);
        QCOMPARE(fixture->recordedBatches(), batches);

        spin()->setValue(exponent);
        QCOMPARE(fixture->prompter.calls.size(), 2);
        QCOMPARE(running(), 1u << exponent);
        QCOMPARE(shownBatch(), 1 << exponent);
    }

    void changeDuringPlaybackShowsTheBatchInUse_data()
    {
        QTest::addColumn<int>("exponent");
        // The box shows 2^7 while a 16 kHz file plays: every other value is a change.
        for (int exponent = kFirstExponent; exponent <= kLastExponent; ++exponent)
            if (exponent != 7)
                QTest::newRow(qPrintable(QString("2^%1").arg(exponent))) << exponent;
    }

    // A 16 kHz file plays at its own rate and 1/125 s batches; a change stops it, the probe's
    // rate comes back, and the chosen batch runs there, also after the file is analysed again.
    void changeDuringPlaybackShowsTheBatchInUse()
    {
        QFETCH(int, exponent);
        QVERIFY(openBluetoothFile());
        QCOMPARE(fixture->manager()->getSampleRate(), 32000u);
        QCOMPARE(shownBatch(), 256);
        fixture->press("btnPlay");
        QTRY_COMPARE(fixture->state(), QString("Playing"));
        QCOMPARE(fixture->manager()->getSampleRate(), 16000u);
        QCOMPARE(running(), 128u);
        QCOMPARE(shownBatch(), 128);

        spin()->setValue(exponent);
        QTRY_COMPARE(fixture->state(), QString("Results"));
        QVERIFY(!fixture->manager()->isPlaying());
        QCOMPARE(fixture->manager()->getSampleRate(), 32000u);
        QCOMPARE(running(), 1u << exponent);
        QCOMPARE(shownBatch(), 1 << exponent);
        QCOMPARE(fixture->prompter.calls.size(), 1); // the file dialog
    }
};

QTEST_MAIN(TestMainWindowBatchSize)
#include "tst_mainwindowbatchsize.moc"
