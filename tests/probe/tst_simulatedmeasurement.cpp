// A measurement from the simulated probe through the whole chain: the simulator's USB audio at
// 32 kHz, the probe link, the audio manager's live recording and its measurement. The simulator's
// flow is forward, so the channels must stay as they are, and the indices must be the ones it was
// set to. The original probe (a USB audio codec alone, what default settings look for) is found
// by the automatic search and streams through a duplex stream.
#include "probe/pelorianmanager.h"
#include "probe/probe.h"
#include "tools/probesim/probesimulator.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

Q_DECLARE_METATYPE(ProbeSimulator::Mode)

class TestSimulatedMeasurement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void measuresTheSimulatorsSettings_data();
    void measuresTheSimulatorsSettings();

private:
    QTemporaryDir dir;
    std::unique_ptr<PelorianManager> manager;
};

void TestSimulatedMeasurement::initTestCase()
{
    qRegisterMetaType<doubleMap>("doubleMap");
    QVERIFY(dir.isValid());
    // The simulator registers its codec, port and audio input in the stand-in platform here.
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(dir.path()));
    qunsetenv("PELORIAN_REGISTRY_INI");
    qunsetenv("PELORIAN_AUDIO_BACKEND");
}

void TestSimulatedMeasurement::init()
{
    // No main window: the manager swaps by itself, and this test answers its rate changes.
    manager = std::make_unique<PelorianManager>(nullptr, 500, 7500);
    connect(manager.get(), &PelorianManager::sampleRateChanged, manager.get(),
            &PelorianManager::handler_samplingFreqChange);
    QVERIFY(manager->getOutputDevice() >= 0);
}

void TestSimulatedMeasurement::cleanup()
{
    manager.reset();
}

void TestSimulatedMeasurement::measuresTheSimulatorsSettings_data()
{
    QTest::addColumn<ProbeSimulator::Mode>("mode");
    QTest::addColumn<double>("heartRate");
    QTest::addColumn<double>("systolic");
    QTest::addColumn<double>("diastolic");
    QTest::newRow("defaults_140bpm_ri_0.60") << ProbeSimulator::Mode::USB << 140.0 << 1200.0 << 480.0;
    QTest::newRow("slow_120bpm_ri_0.75") << ProbeSimulator::Mode::USB << 120.0 << 1600.0 << 400.0;
    QTest::newRow("fast_160bpm_high_diastole_ri_0.40") << ProbeSimulator::Mode::USB << 160.0 << 1800.0 << 1080.0;
    QTest::newRow("original_probe_140bpm_ri_0.60") << ProbeSimulator::Mode::ORIG << 140.0 << 1200.0 << 480.0;
    QTest::newRow("original_probe_120bpm_ri_0.75") << ProbeSimulator::Mode::ORIG << 120.0 << 1600.0 << 400.0;
}

void TestSimulatedMeasurement::measuresTheSimulatorsSettings()
{
    QFETCH(ProbeSimulator::Mode, mode);
    QFETCH(double, heartRate);
    QFETCH(double, systolic);
    QFETCH(double, diastolic);
    ProbeSimulator::Options options;
    options.mode = mode;
    options.signal.heartRateBpm = heartRate;
    options.signal.systolicHz = systolic;
    options.signal.diastolicHz = diastolic;
    ProbeSimulator simulator(options);
    QVERIFY(simulator.plug());

    Probe* probe = manager->probe();
    const OperationMode probeMode = mode == ProbeSimulator::Mode::ORIG ? OperationMode::ORIG : OperationMode::USB;
    QSignalSpy connected(probe, &Probe::probeConnected);
    probe->changeMode(probeMode);
    QCOMPARE(probe->initialiseProbeAuto(), 1);
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.first().first().value<OperationMode>(), probeMode);
    QCOMPARE(simulator.devicePath().isEmpty(), mode == ProbeSimulator::Mode::ORIG);
    QVERIFY(manager->startRecording());
    QCOMPARE(manager->getSampleRate(), 32000u);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3700 && manager->isRecording())
        QTest::qWait(10);
    QVERIFY(manager->isRecording());
    manager->stop();
    probe->closeConnection();

    // The first batches hold the smoothing's warm-up; measure the newest 3.2 s.
    const int batches = int(manager->getRecordedEnvelopes(0, 100000)[0].size());
    QVERIFY2(batches >= 420, qPrintable(QString::number(batches)));
    const int measured = 400;
    const auto envelopes = manager->getRecordedEnvelopes(unsigned(batches - measured), measured);
    const MeasurementResult result = manager->measure(batches - measured, measured / 125.0);
    QVERIFY2(!manager->isSwapped(), "the forward flow was read as reversed");

    // The flow never vanishes from the forward direction and stays out of the reverse one.
    const auto [low, high] = std::minmax_element(envelopes[0].begin(), envelopes[0].end());
    const double reverse = *std::max_element(envelopes[1].begin(), envelopes[1].end());
    const QByteArray range = QString("forward %1..%2 Hz, reverse up to %3 Hz")
                                 .arg(*low).arg(*high).arg(reverse).toLatin1();
    QVERIFY2(*low > 0.6 * diastolic && *high < 1.2 * systolic, range);
    QVERIFY2(reverse < *low, range);

    const double ri = (systolic - diastolic) / systolic;
    const double sd = systolic / diastolic;
    const QByteArray got = QString("RI %1 (set %2), S/D %3 (set %4), HR %5 (set %6)")
                               .arg(result.ri).arg(ri).arg(result.sdRatio).arg(sd)
                               .arg(result.heartRate).arg(heartRate).toLatin1();
    QVERIFY2(std::fabs(result.ri - ri) < 0.03, got);
    QVERIFY2(std::fabs(result.sdRatio - sd) / sd < 0.08, got);
    QVERIFY2(std::fabs(result.heartRate - heartRate) < 2.0, got);
}

QTEST_MAIN(TestSimulatedMeasurement)
#include "tst_simulatedmeasurement.moc"
