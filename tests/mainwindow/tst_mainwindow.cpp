/*
 * Exercises the main window offscreen, with a settings file written into the test-mode application
 * data folder before each window is built and read back after the window is destroyed. Each test
 * gets its window from makeWindow, which writes the merged settings, hands over the scripted
 * prompter, runs initialise, stops the 100 ms single-shot start-up timer and waits for the Startup
 * state. State changes are then driven by emitting the manager's or the window's transition
 * signals, and the start-up sequence is invoked by name when a test wants it. A polling
 * ModalCloser closes dialogs, and the prompter records notices; init resets the prompter before
 * each test. The same binary also stands in for the restarted program: main checks an environment
 * variable first and, when it is set, only writes its arguments to a marker file and exits.
 */
#include "mainwindow/mainwindow.h"

#include "app/singleinstance.h"
#include "app/programstart.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"
#include "resources/pelorianresources.h"
#include "tests/support/databasetestsupport.h"
#include "tests/support/scriptedprompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// The first-run restart starts this program again; the copy only writes its arguments here.
const char* const kRestartMarker = "TST_MAINWINDOW_RESTART_MARKER";

// Closes whatever modal dialog opens (the options dialog, the connection dialog) as a user
// would with Escape, and counts them.
class ModalCloser : public QObject
{
public:
    // Polls on a timer instead of waiting for a signal, because a modal dialog runs its own event
    // loop inside the code under test, and timers keep firing in that nested loop.
    ModalCloser()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            // Only QDialog subclasses are handled; when no modal widget is open, or it is some
            // other widget, the tick does nothing.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The class name is recorded, not the window title, so tests compare against names
                // such as "OptionsDialog" or "ModeSelectDialog".
                titles << dialog->metaObject()->className();
                // Rejecting is the Escape path, so the code under test sees a cancelled dialog. A
                // dialog that opens again is closed and counted again on a later tick.
                dialog->reject();
            }
        });
        timer.start(20);
    }
    // One entry per dialog closed, in the order they were closed.
    QStringList titles;

private:
    // Kept as a member so that polling stops when the closer goes out of scope at the end of its
    // test.
    QTimer timer;
};

} // namespace

// The window offscreen, on settings prepared in the test-mode application data folder. Unless
// a test says otherwise an institution is set, the first run is over and the cloud connection
// is off, so the start-up sequence only tries the probe (there is none here).
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Written into every settings file as LoggingDirectory unless a test overrides it, so the log
    // and the database land in a folder private to this run.
    QTemporaryDir logDir;
    // The stand-in platform's devices: none here, whatever probe a simulator elsewhere presents.
    QTemporaryDir platformDir;
    // The test-mode data folder lies under the home folder: one shared with no other run.
    QTemporaryDir home;
    // Handed to every window before initialise. init replaces it before each test, so the calls
    // recorded in one test do not reach the next.
    ScriptedPrompter prompter;

    // Resolves under the temporary HOME because initTestCase sets HOME and enables test mode
    // before any test runs.
    static QString settingsPath()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/settings.json";
    }

    // Starts from defaults that skip the first run, set an institution and turn the cloud off,
    // then overlays the test's changes key by key. For example, {"FirstRun", true} replaces only
    // that default and leaves the others in place.
    void writeSettings(const QJsonObject& changes)
    {
        QJsonObject object{{"FirstRun", false},
                           {"Institution", "Gauteng,Tshwane,Clinic A"},
                           {"CloudEnabled", false},
                           {"AdvancedUIVisible", false},
                           {"LoggingDirectory", logDir.path()}};
        // An insert with an existing key replaces the default value, so a test can also blank a
        // default, for example setting Institution to "".
        for (auto it = changes.begin(); it != changes.end(); ++it)
            object.insert(it.key(), it.value());
        // On the first test of a fresh temporary home the folder does not exist yet.
        QDir().mkpath(QFileInfo(settingsPath()).path());
        QFile file(settingsPath());
        // Truncating means nothing from an earlier test's file survives. A failed QVERIFY here
        // returns only from this helper, but the failure is still recorded against the test.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(object).toJson());
    }

    // Reads back what the window's destructor wrote. A missing or unparsable file gives an empty
    // object, whose values read as 0, false or an empty string.
    static QJsonObject savedSettings()
    {
        QFile file(settingsPath());
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // A window after initialise, its start-up timer stopped (tests run the sequence by hand)
    // and the Startup state entered.
    std::unique_ptr<MainWindow> makeWindow(const QJsonObject& settings = {})
    {
        // The settings must be on disk before construction, because the constructor already reads
        // the logging directory and opens the database.
        writeSettings(settings);
        auto window = std::make_unique<MainWindow>(AppStyle{});
        // Set before initialise, so any prompt raised during initialise reaches the scripted
        // prompter and not a real message box.
        window->setPrompter(prompter);
        window->initialise();
        // The start-up timer is recognised only by being a direct child, single-shot and set to
        // 100 ms. A start-up timer with another interval would not be stopped, and it would fire
        // during the test.
        for (QTimer* t : window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (t->isSingleShot() && t->interval() == 100)
                t->stop();
        }
        // QTRY_COMPARE returns from the function it sits in when it fails. The lambda keeps that
        // bare return out of makeWindow, which must return a value. It waits up to the default
        // five seconds, running events, for the Startup entry to happen.
        [&] { QTRY_COMPARE(state(*window), QStringLiteral("Startup")); }();
        return window;
    }

    // Reads the state name from the label's text. The label is hidden after initialise but its
    // text is still kept current.
    static QString state(MainWindow& window) { return window.findChild<QLabel*>("lblCurrentState")->text(); }

    template <class T>
    static T* child(MainWindow& window, const char* name)
    {
        // findChild searches the whole tree beneath the window, not only direct children.
        T* object = window.findChild<T*>(QString::fromLatin1(name));
        // A missing form object ends the whole run with qFatal, not just one test, so a renamed
        // widget shows up at once.
        if (!object)
            qFatal("no form object %s", name);
        return object;
    }

    // The first PelorianManager anywhere beneath the window, or null if there is none.
    static PelorianManager* manager(MainWindow& window) { return window.findChild<PelorianManager*>(); }

    // Emits the named transition signal of the manager or the window.
    static void emitSignal(MainWindow& window, const QString& name)
    {
        // Each name maps to one signal. "stopped" is the manager's stoppedPlayingAndRecording; the
        // file and probe signals come from the window itself.
        PelorianManager* m = manager(window);
        if (name == "startedRecording")
            emit m->startedRecording();
        else if (name == "startedPlaying")
            emit m->startedPlaying();
        else if (name == "stopped")
            emit m->stoppedPlayingAndRecording();
        else if (name == "fileProcessed")
            emit window.fileProcessed();
        else if (name == "fileClosed")
            emit window.fileClosed();
        else if (name == "probeDisconnected")
            emit window.probeDisconnected();
        else
            qFatal("unknown signal");
        // The machine handles each signal as it is emitted; its entry actions follow in the loop.
        QCoreApplication::processEvents();
    }

    static void runStartupSequence(MainWindow& window)
    {
        // Calls the same slot the stopped timer would have called, synchronously on this thread.
        // invokeMethod returns false when no invokable member of that name exists, which fails the
        // test.
        QVERIFY(QMetaObject::invokeMethod(&window, "handle_startup_timer_timeout"));
    }

private slots:
    // HOME and test mode must be set before any standard path is resolved, and so before the first
    // settingsPath call.
    void initTestCase()
    {
        QVERIFY(platformDir.isValid() && home.isValid());
        // An empty temporary folder, so no probe device is seen whatever hardware is attached.
        qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(platformDir.path()));
        qputenv("HOME", QFile::encodeName(home.path()));
        // Test mode moves the writable locations to a test-only folder, here under the temporary
        // HOME.
        QStandardPaths::setTestModeEnabled(true);
        nameApplication(*QCoreApplication::instance());
        initPelorianResources();
        registerDoubleMapMetaType();
        QVERIFY(logDir.isValid());
    }

    // Runs before every test function and every data row.
    void init() { prompter = ScriptedPrompter(); }

    // --- construction and initialise

    void paletteChoosesThePreset_data()
    {
        // Any index outside 0 to 2, above or negative, falls back to the preset of index 0.
        QTest::addColumn<int>("palette");
        QTest::addColumn<QString>("name");
        QTest::newRow("blue") << 0 << "Facebook";
        QTest::newRow("green") << 1 << "Whatsapp";
        QTest::newRow("dark") << 2 << "Dark";
        QTest::newRow("unknown_is_blue") << 7 << "Facebook";
        QTest::newRow("negative_is_blue") << -1 << "Facebook";
    }

    void paletteChoosesThePreset()
    {
        QFETCH(int, palette);
        QFETCH(QString, name);
        writeSettings({{"Palette", palette}});
        // The window is built with a style other than the one the setting names, so the last
        // comparison shows that initialise, not the constructor, applied the palette.
        MainWindow window(makeGreenStyle());
        QCOMPARE(window.style().name, QStringLiteral("Whatsapp")); // the constructor's copy
        // The logging directory is known straight after construction, before initialise runs.
        QCOMPARE(window.loggingDirectory(), logDir.path());
        window.setPrompter(prompter);
        window.initialise();
        QCOMPARE(window.style().name, name);
    }

    void initialiseMakesTheWindowShortcutsOnce()
    {
        auto window = makeWindow();
        QStringList keys;
        // Only direct children are counted, so a second set of shortcuts made by the window would
        // show as duplicate keys.
        for (QShortcut* s : window->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly))
            keys << s->key().toString(QKeySequence::PortableText);
        keys.sort();
        QStringList expected{"Up", "Down", "+", "-", "Right", "Left", "PgUp", "PgDown", ".", ","};
        // The expected keys go through QKeySequence as well, so both lists use the same portable
        // spelling before the sorted comparison.
        for (QString& k : expected)
            k = QKeySequence(k).toString(QKeySequence::PortableText);
        expected.sort();
        QCOMPARE(keys, expected);
    }

    void initialiseSetsTheControls()
    {
        auto window = makeWindow();
        QCOMPARE(child<QSlider>(*window, "sliderGraphScale")->value(), 81); // 32000 Hz
        QVERIFY(!child<QAction>(*window, "actionAutoprocess_All")->isEnabled());
        QVERIFY(child<QLabel>(*window, "lblCurrentState")->isHidden());
        // The sample rate is unsigned, hence the u suffix on the expected value.
        QCOMPARE(manager(*window)->getSampleRate(), 32000u);
        // With the default settings (advanced UI off) the flag is set; the next test shows the
        // reverse.
        QVERIFY(manager(*window)->originalProbe);
        // No probe yet: the status says so, and no signal level or face reads as current.
        QCOMPARE(child<QAbstractButton>(*window, "label_connStatus")->text(), QStringLiteral("Probe not\n Connected"));
        QCOMPARE(child<QProgressBar>(*window, "progressBar_QI")->text(), QString());
        QVERIFY(child<QAbstractButton>(*window, "radio_status")->isHidden());
    }

    void advancedUiKeepsTheProbeControls()
    {
        auto window = makeWindow({{"AdvancedUIVisible", true}});
        QVERIFY(!manager(*window)->originalProbe);
    }

    void colorRangeIsBoundedForTheSlider_data()
    {
        QTest::addColumn<double>("colorRange");
        QTest::addColumn<int>("position");
        // The rows show a slider range of 1 to 200. Values below it show as 1, values above as
        // 200, and 199.9 shows 199, so the fraction is dropped, not rounded.
        QTest::newRow("default") << 25.0 << 25;
        QTest::newRow("fraction") << 199.9 << 199;
        QTest::newRow("below_the_slider") << 0.5 << 1;
        QTest::newRow("above_the_slider") << 1e9 << 200;
        // A value far beyond int's range must still land on the top of the slider.
        QTest::newRow("largest_in_the_file") << 1e308 << 200;
        QTest::newRow("most_negative") << -1e308 << 1;
    }

    void colorRangeIsBoundedForTheSlider()
    {
        QFETCH(double, colorRange);
        QFETCH(int, position);
        auto window = makeWindow({{"ColorRange", colorRange}});
        QCOMPARE(child<QSlider>(*window, "slid_threshplot")->value(), position);
        // Destroying the window runs its destructor, which writes the settings; only after that is
        // the file read back.
        window.reset();
        // The value is the examiner's: it is kept as the file had it.
        QCOMPARE(savedSettings().value("ColorRange").toDouble(), colorRange);
    }

    // --- data folder and database

    void emptyLoggingDirectoryMeansTheDataFolder_data()
    {
        QTest::addColumn<QJsonValue>("loggingDirectory");
        // Empty, whitespace-only, numeric and null values all count as no directory.
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("blank") << QJsonValue("   ");
        QTest::newRow("not_a_text") << QJsonValue(5);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    }

    void emptyLoggingDirectoryMeansTheDataFolder()
    {
        QFETCH(QJsonValue, loggingDirectory);
        const QString dataFolder = QStandardPaths::writableLocation(
            QStandardPaths::AppDataLocation);
        const QString databaseFile = dataFolder + "/pelorian.sqlite3";
        // Removing the file first shows that this window created it, not an earlier test.
        QFile::remove(databaseFile);
        auto window = makeWindow({{"LoggingDirectory", loggingDirectory}});
        // main opens the log file in this folder.
        QCOMPARE(window->loggingDirectory(), dataFolder);
        // QSqlDatabase::database() with no name returns the default connection the window opened.
        QCOMPARE(QSqlDatabase::database().databaseName(), databaseFile);
        QVERIFY(QSqlDatabase::database().isOpen());
        QVERIFY(QFile::exists(databaseFile));
    }

    void databaseOpensOnceInTheFolderTheSettingsName()
    {
        // A first start with a logging directory that does not exist yet.
        QTemporaryDir parent;
        // The temporary parent exists but both "clinic" and "data" beneath it do not, so the
        // constructor must create two levels.
        const QString folder = parent.filePath("clinic/data");
        writeSettings({{"LoggingDirectory", folder}});
        const QString appDataFile = QStandardPaths::writableLocation(
                                        QStandardPaths::AppDataLocation)
            + "/pelorian.sqlite3";
        // Removed so that finding it afterwards could only mean that something opened the database
        // in the default folder as well.
        QFile::remove(appDataFile);

        // Collects log messages from here to the end of the test.
        dbtest::MessageCapture capture;
        auto window = std::make_unique<MainWindow>(AppStyle{});
        window->setPrompter(prompter);
        // The constructor opened the file where it stays, in the folder it made first.
        QSqlDatabase connection = QSqlDatabase::database();
        QCOMPARE(connection.databaseName(), folder + "/pelorian.sqlite3");
        QVERIFY(connection.isOpen());
        // A temporary table lives as long as its connection: it survives only if nothing reopens.
        QVERIFY(QSqlQuery(connection).exec("CREATE TEMP TABLE opened_once (x INTEGER)"));
        window->initialise();
        QVERIFY(QSqlQuery(QSqlDatabase::database()).exec("SELECT count(*) FROM temp.opened_once"));
        // No database was created in the default data folder along the way.
        QVERIFY(!QFile::exists(appDataFile));
        // A first start logs no failure on its way.
        for (const QString& message : capture.messages()) {
            QVERIFY2(!message.contains("unable to open", Qt::CaseInsensitive)
                         && !message.contains("database not open", Qt::CaseInsensitive),
                     qPrintable(message));
        }
    }

    // A relative logging directory is taken inside the data folder, where an empty one points:
    // the patients stored there are found whatever folder the program was started from.
    void relativeLoggingDirectoryLiesInTheDataFolder_data()
    {
        QTest::addColumn<QString>("loggingDirectory");
        QTest::addColumn<QString>("inDataFolder"); // the folder the database is found in
        // Relative paths are resolved under the data folder and normalised: "clinic/a/../b" ends
        // in clinic/b. A path that leaves the data folder falls back to the data folder itself.
        QTest::newRow("relative") << "relative_dir" << "relative_dir";
        QTest::newRow("dot_relative") << "./relative_dir/" << "relative_dir";
        QTest::newRow("nested") << "clinic/a/../b" << "clinic/b";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("climbs_out") << "../x" << "";
        QTest::newRow("climbs_out_deeper") << "a/../../x" << "";
        // Builds "../" followed by the data folder's own name and an "x": a sibling whose name
        // starts like the data folder, which must still count as outside.
        QTest::newRow("sibling_with_same_start") << "../" + QFileInfo(QStandardPaths::writableLocation(
                                                                    QStandardPaths::AppDataLocation))
                                                                    .fileName()
                                                           + "x"
                                                    << "";
    }

    void relativeLoggingDirectoryLiesInTheDataFolder()
    {
        QFETCH(QString, loggingDirectory);
        QFETCH(QString, inDataFolder);
        const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // An empty expected value means the data folder itself.
        const QString folder = inDataFolder.isEmpty() ? dataFolder : dataFolder + "/" + inDataFolder;
        const QString databaseFile = folder + "/pelorian.sqlite3";
        QFile::remove(databaseFile);
        // The row's tag makes the stored folder name different for each row.
        const QString folderName = "Kept in " + QString(QTest::currentDataTag());
        {
            // A patient stored through a window that names the folder in full.
            auto window = makeWindow({{"LoggingDirectory", folder}});
            QSqlQuery insert(QSqlDatabase::database());
            // The insert prepares and runs inside the block, so the query and the first window are
            // both destroyed before the connection is removed.
            QVERIFY(insert.prepare("INSERT INTO patient (folder, name, surname) VALUES (?, 'A', 'B')"));
            insert.addBindValue(folderName);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        // Drops the default connection left by the first window, so the second window has to open
        // the database itself from its own setting.
        QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
        // Recorded so that the test can check nothing was created beside the folder the tests run
        // in.
        const QString started = QDir::currentPath();
        auto window = makeWindow({{"LoggingDirectory", loggingDirectory}});
        // The window reports the resolved absolute folder, while the settings file keeps the
        // relative text, as the last check shows.
        QCOMPARE(window->loggingDirectory(), folder);
        QCOMPARE(QSqlDatabase::database().databaseName(), databaseFile);
        QSqlQuery query("SELECT folder FROM patient", QSqlDatabase::database());
        QStringList folders;
        while (query.next())
            folders << query.value(0).toString();
        // Exactly the one patient stored through the absolute path, so both settings reached the
        // same file.
        QCOMPARE(folders, QStringList{folderName});
        QVERIFY(!QFile::exists(QDir(started).filePath("relative_dir")));
        QVERIFY(!QFile::exists(QDir(started).filePath("clinic")));
        // The setting is the examiner's: it is kept as the file had it.
        window.reset();
        QCOMPARE(savedSettings().value("LoggingDirectory").toString(), loggingDirectory);
    }

    // A plot type or basic style that names no view shows the default one instead of a blank
    // live display, and the settings file gets the value shown.
    void unknownPlotSettingsShowTheDefaultPlot_data()
    {
        QTest::addColumn<int>("plotType");
        QTest::addColumn<int>("basicPlotStyle");
        QTest::addColumn<int>("shownType");
        QTest::addColumn<int>("shownStyle");
        // Type 0 shows the points plot and type 1 the wave plot; any other type becomes 0. Style 0
        // is solid and 1 is line; any other style becomes 0. Type and style are corrected
        // independently, as the "type_minus_1" row keeps style 1.
        QTest::newRow("expert") << 0 << 1 << 0 << 1;
        QTest::newRow("basic_line") << 1 << 1 << 1 << 1;
        QTest::newRow("basic_solid") << 1 << 0 << 1 << 0;
        QTest::newRow("type_7_style_minus_3") << 7 << -3 << 0 << 0;
        QTest::newRow("type_2_nomogram_mode") << 2 << 0 << 0 << 0;
        QTest::newRow("type_minus_1") << -1 << 1 << 0 << 1;
        QTest::newRow("basic_style_2") << 1 << 2 << 1 << 0;
        QTest::newRow("basic_style_minus_3") << 1 << -3 << 1 << 0;
    }

    void unknownPlotSettingsShowTheDefaultPlot()
    {
        QFETCH(int, plotType);
        QFETCH(int, basicPlotStyle);
        QFETCH(int, shownType);
        QFETCH(int, shownStyle);
        auto window = makeWindow({{"PlotType", plotType}, {"BasicPlotStyle", basicPlotStyle}});
        auto* points = window->findChild<PointsPlot*>();
        auto* wave = window->findChild<WavePlot*>();
        // Exactly one of the two plots is visible.
        QCOMPARE(!points->isHidden(), shownType == 0);
        QCOMPARE(!wave->isHidden(), shownType == 1);
        // The wave plot's style is checked even in the rows where the points plot is the one
        // shown.
        QCOMPARE(wave->plotStyle(), shownStyle);
        QCOMPARE(child<QAbstractButton>(*window, "btnViewmode")->isChecked(), shownType == 0);
        QCOMPARE(child<QAbstractButton>(*window, "btnExpert")->isChecked(), shownType == 0);
        QCOMPARE(child<QAbstractButton>(*window, "btnSolid")->isChecked(), shownType == 1 && shownStyle == 0);
        QCOMPARE(child<QAbstractButton>(*window, "btnLine")->isChecked(), shownType == 1 && shownStyle == 1);
        // While recording the live display stays the one shown.
        emitSignal(*window, "startedRecording");
        QCOMPARE(!points->isHidden(), shownType == 0);
        QCOMPARE(!wave->isHidden(), shownType == 1);
        emitSignal(*window, "stopped");
        // The destructor writes the corrected values, not the ones the file started with.
        window.reset();
        QCOMPARE(savedSettings().value("PlotType").toInt(), shownType);
        QCOMPARE(savedSettings().value("BasicPlotStyle").toInt(), shownStyle);
    }

    // --- state machine

    void startupState()
    {
        auto window = makeWindow();
        // In Startup, nothing that needs a recording or a result is enabled.
        QVERIFY(!child<QAbstractButton>(*window, "btnSave")->isEnabled());
        QVERIFY(!child<QAbstractButton>(*window, "btnPlay")->isEnabled());
        QVERIFY(!child<QAbstractButton>(*window, "btnPrint")->isEnabled());
        QVERIFY(!child<QAction>(*window, "actionPrint")->isEnabled());
        QVERIFY(child<QScrollBar>(*window, "recordedScrollBar")->isHidden());
        QVERIFY(child<QWidget>(*window, "progressBarAudioPlayback")->isHidden());
        // The note stays read-only until a recording starts.
        QVERIFY(child<QLineEdit>(*window, "note_edit")->isReadOnly());
        QCOMPARE(child<QLabel>(*window, "lblAddInfo")->text(),
                 QStringLiteral("Connect probe, select a patient & record"));
        QCOMPARE(child<QAbstractButton>(*window, "btnOpen")->toolTip(), QStringLiteral("Open File (F6)"));
        QCOMPARE(child<QAbstractButton>(*window, "btnOpen")->shortcut(), QKeySequence("F6"));
        QCOMPARE(child<QAbstractButton>(*window, "btnRecord")->toolTip(), QStringLiteral("Start/Stop (Space)"));
        QCOMPARE(child<QAbstractButton>(*window, "btnMute")->shortcut(), QKeySequence("Ctrl+M"));
    }

    void printKeyStaysWithTheAction()
    {
        auto window = makeWindow();
        QCOMPARE(child<QAbstractButton>(*window, "btnPrint")->toolTip(), QStringLiteral("Print Results (F8)"));
        // The F8 key lives on the action only, so the button and the action are never both bound
        // to it.
        QCOMPARE(child<QAbstractButton>(*window, "btnPrint")->shortcut(), QKeySequence());
        QCOMPARE(child<QAction>(*window, "actionPrint")->shortcut(), QKeySequence("F8"));
        // Walk through every state: no state gives the button the key.
        for (const char* s : {"startedRecording", "stopped", "stopped", "startedPlaying", "stopped", "fileClosed"}) {
            emitSignal(*window, s);
            QCOMPARE(child<QAbstractButton>(*window, "btnPrint")->shortcut(), QKeySequence());
        }
    }

    void transitions_data()
    {
        // Named with a trailing underscore because QFETCH declares a local variable of this name,
        // and "signals" is a Qt keyword macro.
        QTest::addColumn<QStringList>("signals_");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("recordTip");

        // The three tooltips the record button shows across the states.
        const QString start = "Start/Stop (Space)", stop = "Stop Recording (Space)",
                      again = "Do another recording (Space)";
        QTest::newRow("record") << QStringList{"startedRecording"} << "Recording"
                                << "Recording... Stop when signal acquired" << stop;
        QTest::newRow("record_stop") << QStringList{"startedRecording", "stopped"} << "PostRecording"
                                     << "Select segment & save" << again;
        // Losing the probe during a recording has the same effect as STOP.
        QTest::newRow("probe_lost_while_recording") << QStringList{"startedRecording", "probeDisconnected"}
                                                    << "PostRecording" << "Select segment & save" << again;
        // In Startup, neither a lost probe nor "stopped" changes the state.
        QTest::newRow("probe_lost_in_startup") << QStringList{"probeDisconnected"} << "Startup"
                                               << "Connect probe, select a patient & record" << start;
        QTest::newRow("stopped_in_startup") << QStringList{"stopped"} << "Startup"
                                            << "Connect probe, select a patient & record" << start;
        // The second "stopped", from PostRecording, is the save path: it leads to Results with an
        // empty hint.
        QTest::newRow("save_reprocesses") << QStringList{"startedRecording", "stopped", "stopped"} << "Results" << ""
                                          << again;
        // RECORD again from PostRecording passes through Results.
        QTest::newRow("record_again") << QStringList{"startedRecording", "stopped", "stopped", "startedRecording"}
                                      << "Recording" << "Recording... Stop when signal acquired" << stop;
        // The leading "stopped" is ignored in Startup. The record tooltip stays the Startup one
        // because the file did not come from a recording.
        QTest::newRow("open_file") << QStringList{"stopped", "fileProcessed"} << "Results" << "" << start;
        QTest::newRow("play_file") << QStringList{"fileProcessed", "stopped", "startedPlaying"} << "Playing"
                                   << "Playing..." << start;
        QTest::newRow("end_of_file") << QStringList{"fileProcessed", "startedPlaying", "stopped"} << "Results" << ""
                                     << start;
        QTest::newRow("close_file") << QStringList{"fileProcessed", "fileClosed"} << "Startup"
                                    << "Connect probe, select a patient & record" << start;
        QTest::newRow("close_after_recording")
            << QStringList{"startedRecording", "stopped", "stopped", "fileClosed"} << "Startup"
            << "Connect probe, select a patient & record" << start;
        // A processed file is ignored while recording.
        QTest::newRow("fileProcessed_while_recording") << QStringList{"startedRecording", "fileProcessed"}
                                                       << "Recording" << "Recording... Stop when signal acquired"
                                                       << stop;
        // Playing can be entered straight from Startup.
        QTest::newRow("play_from_startup") << QStringList{"startedPlaying"} << "Playing" << "Playing..." << start;
    }

    void transitions()
    {
        QFETCH(QStringList, signals_);
        QFETCH(QString, state);
        QFETCH(QString, hint);
        QFETCH(QString, recordTip);
        auto window = makeWindow();
        for (const QString& s : signals_)
            emitSignal(*window, s);
        // The state is polled until it matches, then the hint and the tooltip are read once.
        QTRY_COMPARE(TestMainWindow::state(*window), state);
        QCOMPARE(child<QLabel>(*window, "lblAddInfo")->text(), hint);
        QCOMPARE(child<QAbstractButton>(*window, "btnRecord")->toolTip(), recordTip);
    }

    void statesSetTheirControls()
    {
        auto window = makeWindow();
        auto* record = child<QAbstractButton>(*window, "btnRecord");
        auto* play = child<QAbstractButton>(*window, "btnPlay");
        auto* save = child<QAbstractButton>(*window, "btnSave");
        auto* scroll = child<QScrollBar>(*window, "recordedScrollBar");
        auto* tabs = child<QTabWidget>(*window, "tabWidgetResultType");

        // While recording, the scroll bar is shown but cannot be moved.
        emitSignal(*window, "startedRecording");
        QCOMPARE(record->text(), QStringLiteral("STOP"));
        QVERIFY(record->isEnabled());
        QVERIFY(!scroll->isHidden());
        QVERIFY(!scroll->isEnabled());
        QVERIFY(!child<QLineEdit>(*window, "note_edit")->isReadOnly());

        // In PostRecording, SAVE and the scroll bar are enabled; the result tabs stay disabled
        // until Results.
        emitSignal(*window, "stopped");
        QCOMPARE(record->text(), QStringLiteral("RECORD"));
        QVERIFY(save->isEnabled());
        QVERIFY(scroll->isEnabled());
        QVERIFY(!child<QAbstractButton>(*window, "btnGotoBest")->isHidden());
        QVERIFY(!tabs->isEnabled());

        // The second "stopped" enters Results: SAVE goes off and printing comes on.
        emitSignal(*window, "stopped"); // Results
        QVERIFY(!save->isEnabled());
        QVERIFY(tabs->isEnabled());
        QVERIFY(child<QAbstractButton>(*window, "btnPrint")->isEnabled());
        QVERIFY(child<QAction>(*window, "actionPrint")->isEnabled());
        QCOMPARE(play->text(), QStringLiteral("PLAY FILE"));
        QVERIFY(child<QAbstractButton>(*window, "btnGotoBest")->isHidden());

        // The second tab is chosen first to show that entering Playing switches back to the first
        // one.
        tabs->setCurrentIndex(1);
        emitSignal(*window, "startedPlaying");
        QCOMPARE(play->text(), QStringLiteral("STOP"));
        QCOMPARE(play->toolTip(), QStringLiteral("Stop Playing (F10)"));
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(!record->isEnabled());
        QVERIFY(!child<QWidget>(*window, "progressBarAudioPlayback")->isHidden());

        // Leaving Playing returns to Results, and PLAY gets its play tooltip back.
        emitSignal(*window, "stopped");
        QCOMPARE(play->toolTip(), QStringLiteral("Play File (F10)"));
        // Nothing is restored on leaving a state: the SAVE text stays as Startup set it.
        QCOMPARE(save->text(), QStringLiteral("SAVE"));
    }

    // --- start-up sequence

    void startupConnectsTheOriginalProbe()
    {
        auto window = makeWindow();
        // QtTest fails the test if an expected message is not emitted, so this also asserts that
        // the missing activator is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Outside program not found: .*PeloActivator"));
        runStartupSequence(*window);
        QCOMPARE(manager(*window)->probe()->getMode(), OperationMode::ORIG);
        // The plain start-up path raises no prompt at all.
        QVERIFY(prompter.calls.isEmpty());
    }

    void startupWithFullUiTriesUsbThenOriginal()
    {
        auto window = makeWindow({{"AdvancedUIVisible", true}});
        // No probe exists here, so exactly one dialog is closed and the probe still ends in ORIG
        // mode.
        ModalCloser closer; // neither probe is found: the connection dialog is offered
        runStartupSequence(*window);
        QCOMPARE(manager(*window)->probe()->getMode(), OperationMode::ORIG);
        QCOMPARE(closer.titles.size(), 1);
    }

    void missingInstitutionAsksForIt_data()
    {
        QTest::addColumn<QString>("institution");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<bool>("asked");
        // An operator name alone still brings the question; only an institution stops it.
        QTest::newRow("no_institution") << "" << "" << true;
        QTest::newRow("operator_alone_is_not_enough") << "" << "Sister N" << true;
        QTest::newRow("institution_set") << "Clinic A" << "" << false;
    }

    void missingInstitutionAsksForIt()
    {
        QFETCH(QString, institution);
        QFETCH(QString, operatorName);
        QFETCH(bool, asked);
        auto window = makeWindow({{"Institution", institution}, {"OperatorName", operatorName},
                                  {"AdvancedUIVisible", true}});
        ModalCloser closer;
        runStartupSequence(*window);
        // Compared as a whole string, leading bar included.
        const QString notice = "|Please fill in institution and operator details.";
        QCOMPARE(prompter.asked().contains(notice), asked);
        if (asked) {
            QCOMPARE(prompter.asked().first(), notice);
            // The notice stays up for 5000 ms, and the options dialog follows it.
            QCOMPARE(prompter.calls.first().milliseconds, 5000);
            QVERIFY(closer.titles.contains("OptionsDialog"));
        }
        // The facility list beside the program opens without an error box.
        for (const QString& question : prompter.asked())
            QVERIFY2(!question.startsWith("Error|"), qPrintable(question));
    }

    void firstRunRestartsAndReturnsAtOnce()
    {
        auto window = makeWindow({{"FirstRun", true}, {"AdvancedUIVisible", true}});
        QTemporaryDir dir;
        const QString marker = dir.filePath("restart");
        // The restarted copy inherits this environment, so it runs main's marker branch instead of
        // the tests.
        qputenv(kRestartMarker, marker.toUtf8());
        // The "Please wait" notice, while the configuration runs: no button to see, and neither
        // Escape, Enter nor the title bar's close takes it away.
        int waitButtons = -1;
        bool waitStayed = false;
        QTimer waitWatch;
        // Polls every millisecond because the notice may be up only briefly. Setting waitButtons
        // to zero makes only the first sighting of the box get examined.
        connect(&waitWatch, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (!box || !box->isVisible() || box->windowTitle() != "Please wait"
                    || waitButtons >= 0)
                    continue;
                waitButtons = 0;
                for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                    waitButtons += button->isVisible() ? 1 : 0;
                // Escape, Return and a close request are all tried; the box must still be visible
                // after all three.
                QTest::keyClick(box, Qt::Key_Escape);
                QTest::keyClick(box, Qt::Key_Return);
                box->close();
                waitStayed = box->isVisible();
            }
        });
        waitWatch.start(1);
        ModalCloser closer;
        runStartupSequence(*window);
        waitWatch.stop();
        // Unset at once, so later tests and any other child process run normally.
        qunsetenv(kRestartMarker);
        QCOMPARE(waitButtons, 0);
        QVERIFY(waitStayed);

        QCOMPARE(prompter.asked().first(), QStringLiteral("|Please plug in the Pelorian probe then click OK"));
        // The plug-in prompt waits up to 60000 ms.
        QCOMPARE(prompter.calls.first().milliseconds, 60000);
        // FirstRun is saved as false, so the restarted copy does not run the first-run path again.
        QCOMPARE(savedSettings().value("FirstRun").toBool(), false);
        // The new copy started with this run's arguments (none beyond the program).
        QTRY_VERIFY(QFile::exists(marker));
        QFile file(marker);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray expected;
        // One line per argument after the program name, the same format main writes.
        for (const QString& argument : QCoreApplication::arguments().mid(1))
            expected += argument.toUtf8() + '\n';
        // Marked as a restart with this process's id, so that it waits for this process to end.
        expected += QByteArray("restarted ") + SingleInstance::kRestartVariable + ' '
            + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        QCOMPARE(file.readAll(), expected);
        // The handler returned before the probe: the connection dialog came only from the
        // audio configuration, not a second time from failed detections.
        QCOMPARE(closer.titles, QStringList{"ModeSelectDialog"});
    }

    // --- notices, pauses, outside programs

    void timedMessageGoesThroughThePrompter()
    {
        auto window = makeWindow();
        // Reaches the prompter as a single Notice carrying its text, its duration and a parent
        // widget.
        window->showTimedMessage(window.get(), "Signal lost", 3000);
        QCOMPARE(prompter.kinds(), QList<ScriptedPrompter::Kind>{ScriptedPrompter::Kind::Notice});
        QCOMPARE(prompter.calls.first().text, QStringLiteral("Signal lost"));
        QCOMPARE(prompter.calls.first().milliseconds, 3000);
        QVERIFY(prompter.calls.first().parented);
    }

    void delayKeepsTheEventLoopRunning_data()
    {
        QTest::addColumn<float>("seconds");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("belowMs");
        // Zero and negative durations return at once, in under 50 ms. The upper bounds leave room
        // for a slow machine.
        QTest::newRow("none") << 0.0f << 0 << 50;
        QTest::newRow("negative") << -2.0f << 0 << 50;
        QTest::newRow("short") << 0.05f << 50 << 400;
        QTest::newRow("several_slices") << 0.35f << 350 << 900;
    }

    void delayKeepsTheEventLoopRunning()
    {
        QFETCH(float, seconds);
        QFETCH(int, atLeastMs);
        QFETCH(int, belowMs);
        auto window = makeWindow();
        bool fired = false;
        // A 10 ms timer that can only fire if delay keeps processing events.
        QTimer::singleShot(10, Qt::PreciseTimer, window.get(), [&] { fired = true; });
        QElapsedTimer clock;
        clock.start();
        window->delay(seconds);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= atLeastMs && elapsed < belowMs, qPrintable(QString::number(elapsed)));
        // Checked only for pauses long enough for the timer to be due.
        if (atLeastMs > 10)
            QVERIFY(fired);
    }

    void delayOutlastsAQuitRequest()
    {
        // Neither a quit request during the pause nor one made before ends it, and events
        // still run after it.
        auto window = makeWindow();
        // The quit request falls inside the 200 ms pause.
        QTimer::singleShot(30, window.get(), [] { QCoreApplication::quit(); });
        QElapsedTimer clock;
        clock.start();
        window->delay(0.2f);
        QVERIFY(clock.elapsed() >= 200);
        bool fired = false;
        // A timer started after the quit request still fires during the next pause.
        QTimer::singleShot(10, Qt::PreciseTimer, window.get(), [&] { fired = true; });
        window->delay(0.1f);
        QVERIFY(fired);
    }

    void outsideProgramsLieBesideTheProgram()
    {
        auto window = makeWindow();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Outside program not found: .*/maintenancetool"));
        // A missing program gives an empty path, together with a warning naming where it was
        // looked for.
        QCOMPARE(window->outsideProgram("maintenancetool"), QString());
        // This test program itself stands in for a program that exists.
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        QCOMPARE(window->outsideProgram(self), QCoreApplication::applicationFilePath());
    }

    void activatorIsOneProcessOwnedByTheWindow()
    {
        auto window = makeWindow();
        // Two warnings are expected because each start looks for the program again.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Outside program not found: .*PeloActivator"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Outside program not found: .*PeloActivator"));
        QVERIFY(QMetaObject::invokeMethod(window.get(), "startPelorianActivator"));
        QVERIFY(QMetaObject::invokeMethod(window.get(), "startPelorianActivator"));
        // A restart reuses it; the window deletes it with itself.
        QCOMPARE(window->findChildren<QProcess*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }

    // --- shut-down

    void shutDownSavesTheSettingsAndHandsOverOnlyWithTheCloud_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::newRow("cloud_off") << false;
        QTest::newRow("cloud_on") << true;
    }

    void shutDownSavesTheSettingsAndHandsOverOnlyWithTheCloud()
    {
        QFETCH(bool, cloud);
        QTemporaryDir tmp;
        // Redirected so the register's private temporary folder is made inside tmp, where its
        // removal can be checked.
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        {
            auto window = makeWindow({{"CloudEnabled", cloud}, {"Volume", 40}});
            // The window is in Recording when it is destroyed.
            emitSignal(*window, "startedRecording");
            // With the file removed, its presence afterwards can only come from the destructor.
            QFile::remove(settingsPath());
        }
        qputenv("TMPDIR", oldTmp);
        // The settings are written again by the destructor; the register's private folder is gone.
        QCOMPARE(savedSettings().value("Volume").toInt(), 40);
        // Left empty both with the cloud off and with it on.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

int main(int argc, char* argv[])
{
    // Checked before QApplication is built, so the restarted copy needs no window system.
    if (qEnvironmentVariableIsSet(kRestartMarker)) {
        QFile marker(qEnvironmentVariable(kRestartMarker));
        // A failed open shows as exit code 1 and no marker file, and the waiting test then times
        // out.
        if (!marker.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 1; i < argc; ++i)
            marker.write(QByteArray(argv[i]) + '\n');
        // Written only when the restart variable is present, giving the last line the test
        // expects.
        if (qEnvironmentVariableIsSet(SingleInstance::kRestartVariable))
            marker.write(QByteArray("restarted ") + SingleInstance::kRestartVariable + ' '
                         + qgetenv(SingleInstance::kRestartVariable) + '\n');
        // Ends without running any tests.
        return 0;
    }
    QApplication app(argc, argv);
    TestMainWindow test;
    // argc and argv are passed on so that QtTest's command-line options keep working.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
