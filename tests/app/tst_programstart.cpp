/*
 * Runs the program's start-up sequence in child processes of this same executable and checks what
 * each child prints and leaves on disk: exit codes, window setup, log file lines, file modes and
 * the one-running-copy lock. main routes "--child" to startPelorian with StandInWindow and
 * otherwise runs the TestProgramStart slots. Each slot starts children through startChild,
 * choosing a scenario in TEST_SCENARIO and pointing HOME, XDG_DATA_HOME and TMPDIR into one
 * temporary directory. The child's window and box answerer print "REPORT key value" lines, which
 * finish separates from log lines and reported looks up by key. All slots share that directory, so
 * data, settings and lock left by one slot are seen by later ones.
 */
#include "app/programstart.h"

#include "app/appsettings.h"
#include "app/singleinstance.h"

#include "platform/privatefiles/privatefiles.h"
#include "signal/clock.h"
#include "signal/doublemap.h"
#include "tests/support/filemode.h"

#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <sys/types.h>
#include <unistd.h>

// The start-up sequence runs in a child process of this test (it owns the application
// object and the process-wide message handler); the child reports what it sees on stdout.
namespace {

// Turns each newline into a literal backslash-n so a report stays on one output line, since finish
// splits on '\n'; this is why fatalPath spells the box's line breaks as "\\n". The flush lets a
// parent that polls the output see the line while the child still runs, and keeps it when the
// crash scenario kills the process.
void report(QString line)
{
    line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("REPORT %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Style image folder captured by end from the style sheet; stays empty when the window constructor
// throws, so a box then reports "images exist 0".
QString g_imagesFolder;
// True only between a constructor that did not throw and the destructor; fatalPath expects it
// false when the fatal box appears.
bool g_windowAlive = false;
// Destructor sleep in milliseconds; zero except in a restart-scenario process, where end takes it
// from TEST_ENDING_MS.
unsigned long g_endingMs = 0;

// Answers every box (the fatal-error box, the notice that Pelorian runs already) the way a
// user would, after reporting it; from the start of each child's application object.
void answerBoxes()
{
    // Only children get this variable from startChild, so the test process itself starts no
    // answering timer.
    if (!qEnvironmentVariableIsSet("TEST_SCENARIO"))
        return;
    // Owned by qApp so it lasts the whole run; a timer still fires inside a modal box's own event
    // loop, so each box is seen within about 20 ms.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        // activeModalWidget is null without a modal, and qobject_cast gives null for other
        // widgets, so such ticks do nothing.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            report(QStringLiteral("box %1|%2").arg(box->windowTitle(), box->text()));
            report(QStringLiteral("at box window alive %1 images exist %2")
                       .arg(g_windowAlive)
                       .arg(!g_imagesFolder.isEmpty() && QDir(g_imagesFolder).exists()));
            // Palette colour while the box is up; fatalPath checks it is not #e0e0e0, the text
            // colour normalRun expects under the dark style.
            report(QStringLiteral("box palette %1").arg(QApplication::palette().color(QPalette::WindowText).name()));
            // Closes the box as an OK click would, so the child can go on to its exit.
            box->accept();
        }
    });
    timer->start(20);
}
// Runs answerBoxes each time an application object is built, so the answerer exists before any
// start-up box can appear.
Q_COREAPP_STARTUP_FUNCTION(answerBoxes)

// Stands in for the main window: the members main relies on, and a scripted end.
class StandInWindow : public QWidget
{
public:
    // Reports 1 when it received a default AppStyle (null name, invalid window colour). The
    // settings object is built here, so its first save happens before the log opens, which
    // normalRun finds on standard output only.
    StandInWindow(AppStyle style, QWidget* parent)
        : QWidget(parent)
        , m_style(std::move(style))
        , m_settings(std::make_unique<AppSettings>(QStringLiteral("settings.json")))
    {
        report(QStringLiteral("constructed with default style %1")
                   .arg(m_style.name.isNull() && !m_style.window.isValid()));
        // Thrown before g_windowAlive is set; fatalPath expects this error on standard output but
        // not in the log file.
        if (scenario() == "throw_in_constructor")
            throw std::runtime_error("database could not be opened");
        g_windowAlive = true;
    }

    // Clears the flag first, then prints "ending", which restartedCopyWaitsForTheOldOne polls for;
    // with g_endingMs zero the sleep returns at once.
    ~StandInWindow() override
    {
        g_windowAlive = false;
        // As the main window's shut-down exporting the register and waiting for its upload.
        if (g_endingMs > 0)
            report(QStringLiteral("ending"));
        QThread::msleep(g_endingMs);
    }

    // Empty in emptyLoggingDirectory, where the test expects the log inside the data folder.
    QString loggingDirectory() const { return qEnvironmentVariable("TEST_LOG_DIR"); }

    // The zero-delay timer makes end run only once the event loop is running, after start-up has
    // shown the window, so end reports visible 1.
    void initialise()
    {
        m_style = makeDarkStyle();
        QTimer::singleShot(0, this, [this] { end(); });
    }

    // Title is name, "_v" and the version given; normalRun expects the three-part window version
    // here, not the full application version.
    void setVersion(const QString& version) { setWindowTitle(QStringLiteral("Pelorian") + "_v" + version); }
    AppStyle style() const { return m_style; }

protected:
    // Throws while the window is being shown; fatalPath expects this one in the log file.
    void showEvent(QShowEvent* event) override
    {
        if (scenario() == "throw_on_show")
            throw std::logic_error("no screen to show on");
        QWidget::showEvent(event);
    }

private:
    // Read afresh each time, so the restart scenario's switch to "normal" changes all later
    // answers in that process.
    static QByteArray scenario() { return qgetenv("TEST_SCENARIO"); }

    // Prints the start-up results normalRun compares, then ends as the scenario says. Exit code 3
    // marks a run that got here, apart from 0 for a start turned away and 1 for a fatal error.
    void end()
    {
        report(QStringLiteral("title %1").arg(windowTitle()));
        report(QStringLiteral("visible %1").arg(isVisible()));
        report(QStringLiteral("application %1 %2 %3")
                   .arg(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                        QCoreApplication::applicationVersion()));
        // 1 when the id found by name equals the template id, i.e. one registration serves both.
        report(QStringLiteral("doubleMap %1").arg(QMetaType::type("doubleMap") == qMetaTypeId<doubleMap>()));
        report(QStringLiteral("text colour %1").arg(QApplication::palette().color(QPalette::Text).name()));
        // Any '@' left in the style sheet counts as an unreplaced placeholder.
        report(QStringLiteral("placeholders left %1").arg(styleSheet().contains(QLatin1Char('@'))));
        // Captures the folder part of the url(...) naming checkmark.png.
        const QRegularExpressionMatch image =
            QRegularExpression(QStringLiteral("url\\(([^)]*)/checkmark\\.png\\)")).match(styleSheet());
        g_imagesFolder = image.captured(1);
        report(QStringLiteral("images %1").arg(image.captured(1)));
        report(QStringLiteral("images exist %1").arg(QDir(image.captured(1)).exists()));

        // Both throws leave a timer slot and pass through the event loop; fatalPath expects the
        // int to surface as "Unknown".
        if (scenario() == "throw_std")
            throw std::runtime_error("boom from a timer");
        if (scenario() == "throw_int")
            throw 42;
        // SIGKILL skips destructors and exit handlers, so the lock file and the style image folder
        // stay; finish reports this as -2.
        if (scenario() == "crash")
            ::kill(::getpid(), SIGKILL); // leaves the running-copy lock behind
        // Keeps the window running, checking every 20 ms for the quit file startChild names; exits
        // with 3 once it exists.
        if (scenario() == "stay") {
            // Runs until the test makes the quit file.
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [] {
                if (QFile::exists(qEnvironmentVariable("TEST_QUIT_FILE")))
                    QCoreApplication::exit(3);
            });
            poll->start(20);
            return;
        }
        if (scenario() == "restart") {
            // As the first run ends: a copy is started, and this one ends a while later.
            qputenv("TEST_SCENARIO", "normal");
            // Only this old process gets the delay, stretching its destructor while it still holds
            // the lock.
            g_endingMs = qEnvironmentVariableIntValue("TEST_ENDING_MS");
            qunsetenv("TEST_ENDING_MS");
            // Prints 1 when startRestartedCopy returns true; restartedCopyWaitsForTheOldOne
            // expects 1.
            report(QStringLiteral("restart started %1").arg(SingleInstance::startRestartedCopy()));
            // Ends 200 ms after starting the copy, so the copy starts while this process, through
            // its destructor's sleep, still runs.
            QTimer::singleShot(200, [] { QCoreApplication::exit(3); });
            return;
        }
        QCoreApplication::exit(3);
    }

    // Default-constructed until initialise gives it the dark style.
    AppStyle m_style;
    std::unique_ptr<AppSettings> m_settings; // as the main window's, loaded before the log opens
};

// exitCode stays -1 when the child did not finish in time and was killed, and is -2 when it ended
// by a signal.
struct ChildRun
{
    int exitCode = -1;
    QStringList reports;
    QStringList logLines; // standard output lines that are not reports
};

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

private:
    // One directory for every slot; it is HOME, data and tmp of every child, so copies share data
    // folder and lock.
    QTemporaryDir m_dir;

    // Data folder under XDG_DATA_HOME, named after the organisation and application names
    // normalRun expects the child to report.
    QString appData() const { return m_dir.filePath(QStringLiteral("data/NOLU/Pelorian_v1")); }

    ChildRun runChild(const QByteArray& scenario, const QString& logDir)
    {
        QProcess child;
        startChild(child, scenario, logDir);
        return finish(child);
    }

    // Does not wait for the start. The offscreen platform lets widgets show without a display;
    // endingMs reaches only a restart-scenario child.
    void startChild(QProcess& child, const QByteArray& scenario, const QString& logDir,
                    int endingMs = 0)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEST_ENDING_MS"), QString::number(endingMs));
        env.insert(QStringLiteral("TEST_SCENARIO"), QString::fromLatin1(scenario));
        env.insert(QStringLiteral("TEST_LOG_DIR"), logDir);
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TEST_QUIT_FILE"), m_dir.filePath(QStringLiteral("quit")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    }

    /// A copy that stays until the quit file appears; with `waitForWindow`, returns once it shows
    /// its window.
    void startStayingCopy(QProcess& child, const QString& logDir, bool waitForWindow = true)
    {
        // Removes a quit file left from before, which would make the new copy exit right after
        // showing its window.
        QFile::remove(m_dir.filePath(QStringLiteral("quit")));
        startChild(child, "stay", logDir);
        // Accumulates output because each readAllStandardOutput drains the buffer; lines read here
        // are gone for a later finish. "REPORT title" is the first line end prints. A QTRY failure
        // returns only from this helper, so callers check currentTestFailed.
        QByteArray output;
        if (waitForWindow)
            QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("REPORT title"), 20000);
    }

    // Waits up to 30 s; on timeout kills the child and returns exitCode -1 with nothing read.
    // REPORT lines lose their seven-character prefix; other non-empty lines are the child's log
    // output.
    static ChildRun finish(QProcess& child)
    {
        ChildRun run;
        if (!child.waitForFinished(30000)) {
            child.kill();
            child.waitForFinished();
            return run;
        }
        run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("REPORT ")))
                run.reports << line.mid(7);
            else if (!line.isEmpty())
                run.logLines << line;
        }
        return run;
    }

    // First report starting with key and a space. Order matters: "images" also matches "images
    // exist 1", and "box" matches "box palette", but end and answerBoxes print the shorter key
    // first. Gives "<not reported>" when absent.
    static QString reported(const ChildRun& run, const QString& key)
    {
        for (const QString& line : run.reports)
            if (line.startsWith(key + QLatin1Char(' ')))
                return line.mid(key.size() + 1);
        return QStringLiteral("<not reported>");
    }

    // Empty list when the file cannot be opened. Drops only the empty element after the final
    // newline, so "a\n\nb\n" gives three lines with one empty; secondRunOfTheDay counts these.
    static QStringList fileLines(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Daily log name from currentDate in yyyy_MM_dd; two runs on one day share the file.
    QString logPath(const QString& logDir) const
    {
        return QDir(logDir).filePath(
            QStringLiteral("pelorian_log_%1.txt").arg(currentDate().toString(QStringLiteral("yyyy_MM_dd"))));
    }

private slots:
    // TMPDIR points at tmp, so it must exist before any child writes style images there.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("tmp")));
    }

    // Registering twice gives the same id; the map held in a QVariant converts to QVariantMap and
    // iterates by key, so key 800.0 yields 0.25.
    void registersDoubleMapOnce()
    {
        const int id = registerDoubleMapMetaType();
        QCOMPARE(registerDoubleMapMetaType(), id);
        QCOMPARE(QMetaType::type("doubleMap"), id);
        const QVariant held = QVariant::fromValue(doubleMap{{1200.0, 0.5}, {800.0, 0.25}});
        QVERIFY(held.canConvert<QVariantMap>());
        QAssociativeIterable peaks = held.value<QAssociativeIterable>();
        QCOMPARE(peaks.size(), 2);
        QCOMPARE(peaks.value(800.0).toDouble(), 0.25);
    }

    void versions()
    {
        QCOMPARE(appVersion(), QStringLiteral("1.14.0.250404"));
        QCOMPARE(windowVersion(), QStringLiteral("1.14.0"));
    }

    // Checks a full normal start: reports, log file contents and the modes of everything made
    // under the data folder.
    void normalRun()
    {
        const QString logDir = m_dir.filePath(QStringLiteral("logs/normal"));
        const ChildRun run = runChild("normal", logDir);
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(reported(run, "constructed with default style"), QStringLiteral("1"));
        QCOMPARE(reported(run, "title"), QStringLiteral("Pelorian_v1.14.0"));
        QCOMPARE(reported(run, "visible"), QStringLiteral("1"));
        QCOMPARE(reported(run, "application"), QStringLiteral("NOLU Pelorian_v1 1.14.0.250404"));
        QCOMPARE(reported(run, "doubleMap"), QStringLiteral("1"));
        QCOMPARE(reported(run, "text colour"), QStringLiteral("#e0e0e0"));
        QCOMPARE(reported(run, "placeholders left"), QStringLiteral("0"));
        QCOMPARE(reported(run, "images exist"), QStringLiteral("1"));
        const QString images = reported(run, "images");
        // The style image folder is under TMPDIR while the child runs and gone after it exits.
        QVERIFY2(images.startsWith(m_dir.filePath(QStringLiteral("tmp/"))), qPrintable(images));
        QVERIFY(!QDir(images).exists());

        // The version, the start-up time, and the settings saved by the window's destructor.
        const QStringList lines = fileLines(logPath(logDir));
        // Three lines: version, start-up time, and the settings save from the window's destructor.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: Info: App version:  1\\.14\\.0\\.250404$"))
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d): Info: App started up at (\\d\\d:\\d\\d:\\d\\d) on %1$")
                         .arg(QRegularExpression::escape(currentDate().toString(QStringLiteral("dd/MM/yyyy")))))
                     .match(lines[1])
                     .hasMatch(),
                 qPrintable(lines[1]));
        // The version line appears both in the file and on standard output.
        QVERIFY(run.logLines.contains(lines[0]));
        const auto settingsSaved = [](const QString& line) {
            return line.contains(QLatin1String(": Debug: Updated settings file:"));
        };
        // The first load saved the file before the log opened: on standard output only.
        const auto versionLine = std::find(run.logLines.begin(), run.logLines.end(), lines[0]);
        // Searches only the lines printed before the version line, i.e. before the log file
        // opened.
        QVERIFY(std::any_of(run.logLines.begin(), versionLine, settingsSaved));
        QVERIFY(settingsSaved(lines[2]));

        // The data folder and its parents were made owner-only before anything was put in them.
        for (const QString& folder : {QStringLiteral("data"), QStringLiteral("data/NOLU"),
                                      QStringLiteral("data/NOLU/Pelorian_v1")})
            QCOMPARE(fileMode(m_dir.filePath(folder)), QStringLiteral("0700"));
        QCOMPARE(fileMode(appData() + QStringLiteral("/settings.json")), QStringLiteral("0600"));
        QCOMPARE(fileMode(logPath(logDir)), QStringLiteral("0600"));
    }

    // Writes truncated JSON; the test expects the file moved to settings.json.bad and a warning as
    // the log's first line, so four lines in all.
    void damagedSettingsWarningReachesTheLog()
    {
        const QString appData = m_dir.filePath(QStringLiteral("data/NOLU/Pelorian_v1"));
        QVERIFY(QDir().mkpath(appData));
        QFile settings(appData + QStringLiteral("/settings.json"));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("{\"FirstRun\": fal");
        settings.close();

        const QString logDir = m_dir.filePath(QStringLiteral("logs/damaged"));
        QCOMPARE(runChild("normal", logDir).exitCode, 3);
        const QStringList lines = fileLines(logPath(logDir));
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[0].contains(QLatin1String(": Warning: ")) && lines[0].contains(QLatin1String("settings.json.bad")),
                 qPrintable(lines[0]));
        QVERIFY(QFile::exists(appData + QStringLiteral("/settings.json.bad")));
    }

    // Appending a second run gives 3 lines, 2 empty separators, then 3 more: 8, with the new
    // version line at index 5.
    void secondRunOfTheDay()
    {
        const QString logDir = m_dir.filePath(QStringLiteral("logs/twice"));
        QCOMPARE(runChild("normal", logDir).exitCode, 3);
        QCOMPARE(runChild("normal", logDir).exitCode, 3);
        const QStringList lines = fileLines(logPath(logDir));
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[3], QString());
        QCOMPARE(lines[4], QString());
        QVERIFY(lines[5].contains(QLatin1String("App version:")));
    }

    // With no logging directory the log is expected in the data folder, with the usual three
    // lines.
    void emptyLoggingDirectory()
    {
        QCOMPARE(runChild("normal", QString()).exitCode, 3);
        QCOMPARE(fileLines(logPath(m_dir.filePath(QStringLiteral("data/NOLU/Pelorian_v1")))).size(), 3);
    }

    void fatalPath_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("message");
        // False only for the constructor throw, which happens before the log opens.
        QTest::addColumn<bool>("logged"); // the log file was open when it happened
        QTest::newRow("standard_exception_in_event_handler") << QByteArray("throw_std") << "boom from a timer" << true;
        QTest::newRow("integer_in_event_handler") << QByteArray("throw_int") << "Unknown" << true;
        QTest::newRow("exception_in_show_event") << QByteArray("throw_on_show") << "no screen to show on" << true;
        QTest::newRow("exception_in_window_constructor")
            << QByteArray("throw_in_constructor") << "database could not be opened" << false;
    }

    // Every fatal path should exit 1, show the error box once the window and style images are
    // gone, and log the message on standard output always but in the file only when it was open.
    void fatalPath()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, message);
        QFETCH(bool, logged);
        const QString logDir = m_dir.filePath(QStringLiteral("logs/") + QString::fromLatin1(scenario));
        const ChildRun run = runChild(scenario, logDir);
        QCOMPARE(run.exitCode, 1);

        const QString box = QStringLiteral("Error!!|Sorry, but something went wrong in the application.\\n"
                                           "Please contact the administrator.\\n\\nError message: ")
            + message;
        QCOMPARE(reported(run, "box"), box);
        // The box is drawn with the standard palette, not the dark style's light text.
        QCOMPARE(reported(run, "box palette") == QStringLiteral("#e0e0e0"), false);
        QCOMPARE(reported(run, "at box"), QStringLiteral("window alive 0 images exist 0"));
        const QString critical = QStringLiteral("Critical: Exception caught in main: ") + message;
        QVERIFY2(std::any_of(run.logLines.begin(), run.logLines.end(),
                             [&](const QString& line) { return line.endsWith(critical); }),
                 qPrintable(run.logLines.join('\n')));
        const QStringList inFile = fileLines(logPath(logDir));
        const bool inLog = std::any_of(inFile.begin(), inFile.end(),
                                       [&](const QString& line) { return line.endsWith(critical); });
        QVERIFY2(inLog == logged, qPrintable(inFile.join('\n')));
        // No pelorian-style-* folder may remain in TMPDIR after a fatal error.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("tmp"))).entryList({"pelorian-style-*"}, QDir::AllEntries),
                 QStringList());
    }

    // --- one running copy

    void secondStartShowsTheRunningWindow()
    {
        // A second start should exit 0 without building a window, after the running copy answered
        // and came to the front.
        const QString logDir = m_dir.filePath(QStringLiteral("logs/second"));
        QProcess first;
        startStayingCopy(first, logDir);
        // A failure inside startStayingCopy ends only that helper, so the test must stop here
        // itself.
        if (QTest::currentTestFailed())
            return;

        const ChildRun second = runChild("normal", logDir);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(reported(second, "constructed with default style"),
                 QStringLiteral("<not reported>"));
        QVERIFY(second.logLines.join('\n').contains(QLatin1String("Pelorian is already running.")));
        // The running copy answered, so no box was needed.
        QCOMPARE(reported(second, "box"), QStringLiteral("<not reported>"));

        QFile quit(m_dir.filePath(QStringLiteral("quit")));
        QVERIFY(quit.open(QIODevice::WriteOnly));
        quit.close();
        const ChildRun firstRun = finish(first);
        QCOMPARE(firstRun.exitCode, 3);
        QVERIFY(firstRun.logLines.join('\n').contains(
            QLatin1String("A second start brought the window to the front.")));
        QFile::remove(quit.fileName());
        // Once the first has ended, a start runs again.
        QCOMPARE(runChild("normal", logDir).exitCode, 3);
    }

    // The lock is held by this live process, so the child cannot treat it as left by a crash; with
    // no answer it is expected to show the box.
    void copyThatDoesNotAnswerIsReported()
    {
        // The lock is held by a live process that does not listen (this test).
        QVERIFY(QDir().mkpath(appData()));
        QLockFile held(appData() + QStringLiteral("/pelorian.lock"));
        QVERIFY(held.tryLock(0));
        const ChildRun run = runChild("normal", m_dir.filePath(QStringLiteral("logs/unanswered")));
        // Released only after the child finished, so the lock was held for its whole run.
        held.unlock();
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(reported(run, "constructed with default style"), QStringLiteral("<not reported>"));
        QCOMPARE(reported(run, "box"), QStringLiteral("Pelorian|Pelorian is already running."));
    }

    // The killed child leaves its lock; the next run should start anyway and remove the lock on a
    // normal exit.
    void lockOfACrashedCopyDoesNotBlock()
    {
        const QString logDir = m_dir.filePath(QStringLiteral("logs/crash"));
        const ChildRun crashed = runChild("crash", logDir);
        QCOMPARE(crashed.exitCode, -2);
        QVERIFY(QFile::exists(appData() + QStringLiteral("/pelorian.lock")));
        const ChildRun next = runChild("normal", logDir);
        QCOMPARE(next.exitCode, 3);
        QCOMPARE(reported(next, "visible"), QStringLiteral("1"));
        QVERIFY(!QFile::exists(appData() + QStringLiteral("/pelorian.lock")));
    }

    // The old copy's ending (its register export and upload) may take long: the restarted copy
    // waits for as long as it runs, and a start by hand in the meantime is turned away.
    void restartedCopyWaitsForTheOldOne_data()
    {
        QTest::addColumn<int>("endingMs");
        QTest::addColumn<bool>("startByHand");
        QTest::newRow("short_ending") << 1500 << false;
        // 22000 ms outlasts twenty seconds; only this row also starts a copy by hand, which must
        // be turned away.
        QTest::newRow("ending_longer_than_twenty_seconds") << 22000 << true;
    }

    void restartedCopyWaitsForTheOldOne()
    {
        QFETCH(int, endingMs);
        QFETCH(bool, startByHand);
        const QString logDir = m_dir.filePath(QStringLiteral("logs/restart_")
                                              + QTest::currentDataTag());
        QProcess old;
        startChild(old, "restart", logDir, endingMs);
        QByteArray oldOutput;
        // Waits until the old copy's destructor has begun, so it is ending and still holds the
        // lock.
        QTRY_VERIFY_WITH_TIMEOUT(
            (oldOutput += old.readAllStandardOutput()).contains("REPORT ending"), 20000);
        if (startByHand) {
            const ChildRun byHand = runChild("normal", logDir);
            QCOMPARE(byHand.exitCode, 0);
            QCOMPARE(reported(byHand, "box"),
                     QStringLiteral("Pelorian|Pelorian is already running."));
        }
        // The reports read while it ran, and the rest.
        ChildRun first = finish(old);
        for (const QByteArray& line : oldOutput.split('\n'))
            if (line.startsWith("REPORT "))
                first.reports << QString::fromUtf8(line.mid(7));
        QCOMPARE(first.exitCode, 3);
        QCOMPARE(reported(first, "restart started"), QStringLiteral("1"));
        // The new copy was not turned away: it ran after the old one, into the same log file
        // (the old run's three lines, two empty lines, then the new run's three).
        QTRY_COMPARE_WITH_TIMEOUT(fileLines(logPath(logDir)).size(), 8, 20000);
        const QStringList lines = fileLines(logPath(logDir));
        QVERIFY(lines[2].contains(QLatin1String("Updated settings file:")));
        QVERIFY(lines[5].contains(QLatin1String("App version:")));
        QVERIFY(!lines.join('\n').contains(QLatin1String("already running")));
    }

    // --- what an earlier version, a change by hand or another user left

    // The data folder, the settings, the lock and the log are owner-only from the start, also
    // where they were left readable by all (the lock by a copy that crashed).
    void widenedFilesAreOwnerOnlyAtStart()
    {
        const QString logDir = m_dir.filePath(QStringLiteral("logs/widened"));
        QCOMPARE(runChild("crash", logDir).exitCode, -2);
        const QString lock = appData() + QStringLiteral("/pelorian.lock");
        QVERIFY(QFile::exists(lock));
        // In Qt's flags 0x7755 adds read and execute for group and others; 0x6644 below adds read.
        QVERIFY(QFile::setPermissions(appData(), QFile::Permissions(0x7755)));
        for (const QString& file :
             {appData() + QStringLiteral("/settings.json"), lock, logPath(logDir)})
            QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x6644)));

        QProcess running;
        // Modes are checked while this copy runs, so the start itself must have narrowed them.
        startStayingCopy(running, logDir);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fileMode(appData()), QStringLiteral("0700"));
        for (const QString& file :
             {appData() + QStringLiteral("/settings.json"), lock, logPath(logDir)})
            QCOMPARE(fileMode(file), QStringLiteral("0600"));
        QFile quit(m_dir.filePath(QStringLiteral("quit")));
        QVERIFY(quit.open(QIODevice::WriteOnly));
        quit.close();
        QCOMPARE(finish(running).exitCode, 3);
        QFile::remove(quit.fileName());
    }

    // Whatever another user left in the data folder, a second start of the same user never runs
    // beside the first: their lock file in a folder open to all is replaced by the first copy's
    // own; a folder of theirs lets no copy start, and the user is told why.
    void whatAnotherUserLeftNeverLetsTwoCopiesRun_data()
    {
        QTest::addColumn<bool>("othersFolder");
        QTest::addColumn<bool>("firstRuns");
        QTest::newRow("others_lock_in_folder_open_to_all") << false << true;
        QTest::newRow("folder_of_another_user") << true << false;
    }

    void whatAnotherUserLeftNeverLetsTwoCopiesRun()
    {
        QFETCH(bool, othersFolder);
        QFETCH(bool, firstRuns);
        // chown to another user needs root, so the test is skipped otherwise.
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        constexpr unsigned kNobody = 65534;
        const auto giveToAnotherUser = [](const QString& path) {
            return ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
        };
        // Removes what earlier slots left, so only the planted lock is in the folder.
        QVERIFY(QDir(appData()).removeRecursively());
        QVERIFY(QDir().mkpath(appData()));
        const QString lock = appData() + QStringLiteral("/pelorian.lock");
        // Held by a process that runs (this test), so that it never looks left by a crash.
        QLockFile planted(lock);
        // Held by this live process, so it never looks like a crashed copy's lock.
        QVERIFY(planted.tryLock(0));
        QVERIFY(giveToAnotherUser(lock));
        // 0x7777 in Qt's flags makes the folder readable, writable and listable by all.
        QVERIFY(QFile::setPermissions(appData(), QFile::Permissions(0x7777)));
        if (othersFolder)
            QVERIFY(giveToAnotherUser(appData()));

        const QString logDir = m_dir.filePath(QStringLiteral("logs/others_")
                                              + QTest::currentDataTag());
        QProcess first;
        // When the folder belongs to another user the first copy is expected to refuse, so there
        // is no window to wait for.
        startStayingCopy(first, logDir, firstRuns);
        if (QTest::currentTestFailed())
            return;
        const ChildRun second = runChild("normal", logDir);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(reported(second, "constructed with default style"),
                 QStringLiteral("<not reported>"));
        if (firstRuns) {
            QVERIFY(
                second.logLines.join('\n').contains(QLatin1String("Pelorian is already running.")));
            // The running copy narrowed the folder to 0700 and replaced the planted lock with one
            // of its own.
            QCOMPARE(fileMode(appData()), QStringLiteral("0700"));
            QVERIFY(isOwnFile(diskEntry(lock), currentUserId()));
            QFile quit(m_dir.filePath(QStringLiteral("quit")));
            QVERIFY(quit.open(QIODevice::WriteOnly));
            quit.close();
            QCOMPARE(finish(first).exitCode, 3);
            QFile::remove(quit.fileName());
        } else {
            // The refused copy exits 0 like a second start, and both show the same box naming the
            // folder.
            const ChildRun refused = finish(first);
            QCOMPARE(refused.exitCode, 0);
            for (const ChildRun& run : {refused, second}) {
                QCOMPARE(reported(run, "constructed with default style"),
                         QStringLiteral("<not reported>"));
                QCOMPARE(reported(run, "box"),
                         QStringLiteral("Pelorian|Pelorian cannot start: it cannot make sure that "
                                        "it runs only once, because its folder %1 is not yours "
                                        "alone or holds a lock file of another user.\\nPlease "
                                        "ask the administrator to give this folder to your user "
                                        "only.")
                             .arg(appData()));
            }
            // A folder of another user is left with its 0777 mode.
            QCOMPARE(fileMode(appData()), QStringLiteral("0777"));
        }
        QVERIFY(QDir(appData()).removeRecursively());
    }
};

// Exactly one argument, "--child", marks a child started by startChild; the test process otherwise
// runs the slots under a plain QCoreApplication.
int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--child") == 0)
        return startPelorian<StandInWindow>(argc, argv);
    QCoreApplication application(argc, argv);
    TestProgramStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programstart.moc"
