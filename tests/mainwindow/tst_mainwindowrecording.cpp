// Recording through the main window from the simulated probe: the patient check, RECORD and
// STOP, going to the best window and measuring it, the channel swap, the batch size.
#include "mainwindow/mainwindow.h"

#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"
#include "probe/probe.h"
#include "tests/mainwindow/recordingwindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace {

double labelValue(const QLabel* label)
{
    return label->text().section(" = ", 1).toDouble();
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
        QVERIFY(fixture->prompter.calls.isEmpty());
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
};

QTEST_MAIN(TestMainWindowRecording)
#include "tst_mainwindowrecording.moc"
