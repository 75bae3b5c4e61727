// The indices at every batch size the spin box offers, against the simulated probe: what the
// window shows before SAVE, what the saved row holds and what the probe sends agree.
#include "mainwindow/mainwindow.h"

#include "tests/mainwindow/recordingwindow.h"

#include <QLabel>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// The simulator's flow: 1200 Hz systolic, 480 Hz diastolic, 140 beats a minute.
constexpr double kProbeRi = 0.60;
constexpr double kProbeHeartRate = 140.0;

double labelValue(const QLabel* label)
{
    return label->text().section(" = ", 1).toDouble();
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
        for (int exponent = 6; exponent <= 10; ++exponent)
            QTest::newRow(qPrintable(QString("2^%1").arg(exponent))) << exponent;
    }

    void indicesHoldOrAreRefused()
    {
        QFETCH(int, exponent);
        // The table covers the whole range the spin box offers.
        auto* spin = fixture->widget<QSpinBox>("spinBox_batch");
        QCOMPARE(spin->minimum(), 6);
        QCOMPARE(spin->maximum(), 10);
        QVERIFY(fixture->choosePatient("BS 2"));
        spin->setValue(exponent);
        QVERIFY(fixture->record(5.0));
        fixture->press("btnGotoBest");
        const Shown before = shown();

        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
        QCOMPARE(fixture->state(), QString("Results"));
        QSqlQuery row("SELECT resistance_index, pulsatility_index, heart_rate FROM result "
                      "ORDER BY id DESC",
                      QSqlDatabase::database());
        QVERIFY(row.next());
        const Shown after = shown();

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
};

QTEST_MAIN(TestMainWindowBatchSize)
#include "tst_mainwindowbatchsize.moc"
