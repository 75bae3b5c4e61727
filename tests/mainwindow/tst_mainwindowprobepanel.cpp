/*
 * Each test plugs a fresh simulated probe, opens a window with the advanced interface, and waits
 * up to 15 s for the connection label to read connected. `initTestCase` sets the platform
 * directory and clears the registry and audio backend variables once, before any window exists.
 * `cleanup` drops the window before the simulator. The tests read the battery, temperature and
 * voltage labels, send a console command to the simulator, and unplug and replug it.
 */
#include "probe/pelorianmanager.h"
#include "probe/probecomms.h"
#include "tests/mainwindow/windowfixture.h"
#include "tools/probesim/probesimulator.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

// The probe panel fed by the simulated probe on a pseudo-terminal, in USB mode.
class TestMainWindowProbePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectsAndShowsTheRecord();
    void consoleCommandReachesTheProbe();
    void unplugAndReconnect();

private:
    // Every wait on the connection state polls this text.
    QString connectionText() const { return f->widget<QAbstractButton>("label_connStatus")->text(); }

    // Outlives every window of the test case, since PELORIAN_PLATFORM_DIR points at it.
    QTemporaryDir platform;
    std::unique_ptr<ProbeSimulator> sim;
    std::unique_ptr<WindowFixture> f;
};

void TestMainWindowProbePanel::initTestCase()
{
    QVERIFY(platform.isValid());
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(platform.path()));
    qunsetenv("PELORIAN_REGISTRY_INI");
    qunsetenv("PELORIAN_AUDIO_BACKEND");
}

void TestMainWindowProbePanel::init()
{
    sim = std::make_unique<ProbeSimulator>(ProbeSimulator::Options());
    // Plugged before the window is built, so the start-up connection finds it.
    QVERIFY(sim->plug());
    f = std::make_unique<WindowFixture>(false);
    // The full interface connects a USB probe at start-up.
    f->settings.insert("AdvancedUIVisible", true);
    f->open();
    QTRY_COMPARE_WITH_TIMEOUT(connectionText(), QStringLiteral("Probe\n Connected"), 15000);
}

void TestMainWindowProbePanel::cleanup()
{
    // The window goes first, while its probe's simulator still exists.
    f.reset();
    sim.reset();
}

void TestMainWindowProbePanel::connectsAndShowsTheRecord()
{
    QCOMPARE(f->widget<QPushButton>("btn_ConnWizard")->text(), QStringLiteral("Reconnect"));
    // The simulated battery reports more than 100 %, and charges while it is plugged in.
    QTRY_COMPARE_WITH_TIMEOUT(f->widget<QLabel>("ctrl_labelBattPerc")->text(), QStringLiteral("100%"), 10000);
    // Whether the icon is expected as charging depends on the controller's own reading: batt6 when
    // charging, batt4 when not.
    const bool charging = f->window->findChild<PelorianManager*>()->probeController()->isCharging();
    QCOMPARE(f->widget<QFrame>("frame_batticon")->styleSheet(),
             charging ? QStringLiteral("image: url(:/images/batt6.png);") : QStringLiteral("image: url(:/images/batt4.png);"));
    QVERIFY(f->widget<QLabel>("ctrl_labelTemp")->text().endsWith(QString::fromUtf8("°C")));
    QVERIFY(f->widget<QLabel>("ctrl_label_vbat")->text().endsWith(QLatin1Char('V')));
}

void TestMainWindowProbePanel::consoleCommandReachesTheProbe()
{
    f->widget<QAbstractButton>("console_CR")->setChecked(true);
    auto* line = f->widget<QLineEdit>("console_lineEdit");
    line->setText(QStringLiteral("ver"));
    QVERIFY(f->call("on_console_BtnSend_clicked"));
    // The send empties the line at once. The simulator gets the command later, hence the 5 s
    // retry.
    QCOMPARE(line->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(sim->commands().contains(QStringLiteral("ver")), 5000);
}

// Unplugged, no signal level or quality face stays on screen as though current; back again,
// the disconnection notice is withdrawn and no box says the probe cannot be reached.
void TestMainWindowProbePanel::unplugAndReconnect()
{
    auto* level = f->widget<QProgressBar>("progressBar_QI");
    auto* face = f->widget<QAbstractButton>("radio_status");
    // Set by hand so the test can check that unplugging clears it.
    level->setValue(97); // as the last batch of a recording leaves it
    face->show();
    QCOMPARE(level->text(), QStringLiteral("Signal: 97%"));
    // Emptied so the single withdrawal counted later can only come from this reconnection.
    f->prompter.withdrawn.clear();

    sim->unplug();
    QTRY_COMPARE_WITH_TIMEOUT(f->widget<QLabel>("ctrl_labelBattPerc")->text(), QStringLiteral("?%"), 15000);
    QCOMPARE(f->widget<QFrame>("frame_batticon")->styleSheet(), QStringLiteral("image: url(:/images/batt.png);"));
    QTRY_VERIFY_WITH_TIMEOUT(connectionText() != QStringLiteral("Probe\n Connected"), 15000);
    QCOMPARE(level->text(), QString());
    QVERIFY(face->isHidden());
    // The prompter records each question as title, a bar, then text; this notice has an empty
    // title.
    QVERIFY(f->prompter.asked().contains("|Device disconnected.\nAttempting to reconnect..."));
    QVERIFY(f->prompter.withdrawn.isEmpty());

    QVERIFY(sim->plug());
    QTRY_COMPARE_WITH_TIMEOUT(connectionText(), QStringLiteral("Probe\n Connected"), 20000);
    QCOMPARE(f->widget<QPushButton>("btn_ConnWizard")->text(), QStringLiteral("Reconnect"));
    // Exactly one notice is withdrawn on reconnection: the parented disconnection notice.
    QCOMPARE(f->prompter.withdrawn.size(), 1);
    QCOMPARE(f->prompter.withdrawn.first().text, QStringLiteral("Device disconnected."));
    QVERIFY(f->prompter.withdrawn.first().parented);
    // Only visible top-level message boxes are checked; none may say the probe cannot be reached.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const auto* box = qobject_cast<QMessageBox*>(top);
        if (box && box->isVisible())
            QVERIFY2(!box->text().startsWith("Cannot connect"), qPrintable(box->text()));
    }
}

QTEST_MAIN(TestMainWindowProbePanel)
#include "tst_mainwindowprobepanel.moc"
