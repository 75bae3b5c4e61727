/*
 * Checks the message log: messageHandler is installed for the whole run and writes each message as
 * "hh:mm:ss: Type: text" into the file opened by openLogFile, named after the current date. Each
 * test opens logFile() into its own temporary folder and cleanup closes it afterwards, so no test
 * sees another's lines. The tests cover the line format, a blank line between runs on the same
 * day, owner-only permissions, the application-data fallback, warnings held from before the log
 * opens, and whole lines under many writing threads.
 */
#include "app/messagelog.h"

#include "signal/clock.h"
#include "tests/support/filemode.h"
#include "tests/support/pinneddate.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Uses QTEST_GUILESS_MAIN, as no widget is involved.
class TestMessageLog : public QObject
{
    Q_OBJECT

private:
    // Stands in for the user's data folder, so the application-data location falls inside it.
    QTemporaryDir m_home;

    QString logName() const
    {
        // Takes the name from currentDate, so a pinned date changes it as well.
        return QStringLiteral("pelorian_log_%1.txt").arg(currentDate().toString(QStringLiteral("yyyy_MM_dd")));
    }

    // Returns an empty list when the file cannot be opened; a file ending in a newline splits into
    // one more, empty, element.
    static QStringList linesOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    }

private slots:
    // Runs once before every test; each setting here lasts for the whole run.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Points the data location at the temporary folder, so AppDataLocation lies under m_home.
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
        QCoreApplication::setOrganizationName(QStringLiteral("NOLU"));
        QCoreApplication::setApplicationName(QStringLiteral("Pelorian_v1"));
        // From here on every qInfo and qDebug also goes through messageHandler into the log.
        qInstallMessageHandler(messageHandler);
    }

    // Runs after each test, failed ones too, so the next openLogFile starts on a closed file.
    void cleanup() { logFile().close(); }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // expected: the line after its "hh:mm:ss"
        QTest::newRow("debug") << int(QtDebugMsg) << "Updated settings file: x" << ": Debug: Updated settings file: x";
        QTest::newRow("info") << int(QtInfoMsg) << "App version:  1.14.0.250404" << ": Info: App version:  1.14.0.250404";
        QTest::newRow("warning") << int(QtWarningMsg) << "low battery" << ": Warning: low battery";
        QTest::newRow("critical") << int(QtCriticalMsg) << "no file" << ": Critical: no file";
        QTest::newRow("pattern_left_alone") << int(QtInfoMsg) << "%1 and %0 stay" << ": Info: %1 and %0 stay";
        // A type outside Qt's message types gets an empty label, which leaves ": : odd".
        QTest::newRow("unknown_type") << 99 << "odd" << ": : odd";
    }

    // Calls messageHandler directly with each row's type and then compares the line after its
    // eight-character time.
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(openLogFile(logFile(), dir.path()));
        // A default QMessageLogContext carries no file or line, so only type and text reach the
        // line.
        messageHandler(QtMsgType(type), QMessageLogContext(), message);
        logFile().close();

        const QStringList lines = linesOf(dir.filePath(logName()));
        QCOMPARE(lines.size(), 2); // the line and the empty rest after its newline
        const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
        // The first eight characters must be a valid 24-hour time.
        QVERIFY2(time.match(lines[0].left(8)).hasMatch(), qPrintable(lines[0]));
        QCOMPARE(lines[0].mid(8), expected);
    }

    void runsOfOneDayAreSeparated()
    {
        // Pins the date for this scope, so both runs write to the same day's file.
        const PinnedDate day(QDate(2025, 4, 4));
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("new/logs"));
        QVERIFY(openLogFile(logFile(), folder));
        qInfo("first run");
        logFile().close();
        // Opening the same day's file a second time appends, with a blank line before the new run.
        QVERIFY(openLogFile(logFile(), folder));
        qInfo("second run");
        logFile().close();

        const QString path = folder + QStringLiteral("/pelorian_log_2025_04_04.txt");
        QCOMPARE(logFile().fileName(), path);
        const QStringList lines = linesOf(path);
        // Five elements: the first run, two empty ones, the second run, and the empty rest after
        // the final newline.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].endsWith(QLatin1String("Info: first run")));
        QCOMPARE(lines[1], QString());
        QCOMPARE(lines[2], QString());
        QVERIFY(lines[3].endsWith(QLatin1String("Info: second run")));
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        QVERIFY(permissions.testFlag(QFileDevice::ReadOwner) && permissions.testFlag(QFileDevice::WriteOwner));
        // The mask 0x0077 covers the read, write and execute flags of group and others.
        QCOMPARE(int(permissions & 0x0077), 0); // nothing for group and others
        // Both folders the log made are its owner's alone.
        QCOMPARE(fileMode(folder), QStringLiteral("0700"));
        QCOMPARE(fileMode(dir.filePath(QStringLiteral("new"))), QStringLiteral("0700"));
    }

    void emptyDirectoryMeansApplicationData()
    {
        // An empty folder makes the log go to the application-data location.
        QVERIFY(openLogFile(logFile(), QString()));
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // True only because initTestCase pointed the data location inside m_home.
        QVERIFY(expected.startsWith(m_home.path()));
        QCOMPARE(QFileInfo(logFile()).absolutePath(), expected);
    }

    void closedFileTakesNothing()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("closed.txt")));
        // The file was never opened, so writing creates nothing.
        writeLogLine(file, QStringLiteral("lost"));
        QVERIFY(!file.exists());
        // A folder where the file should be: nothing opens, nothing is reported.
        QVERIFY(QDir(dir.path()).mkpath(logName()));
        // A folder already holds the log file's name, so opening fails and returns false.
        QVERIFY(!openLogFile(logFile(), dir.path()));
        // Logging with no open file must neither crash nor fail.
        qInfo("still fine");
    }

    void earlyWarningsReachTheLog()
    {
        QTemporaryDir dir;
        // Issued before any log is open, so the warning is kept until the log can take it.
        warnAndRepeatInLog(QStringLiteral("settings kept as settings.json.bad"));
        QVERIFY(openLogFile(logFile(), dir.path()));
        // The second call writes nothing, so the file has one line and the empty rest.
        repeatEarlyWarnings();
        repeatEarlyWarnings(); // only once
        logFile().close();
        const QStringList lines = linesOf(dir.filePath(logName()));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith(QLatin1String("Warning: settings kept as settings.json.bad")));
    }

    void manyThreadsWriteWholeLines()
    {
        QTemporaryDir dir;
        QVERIFY(openLogFile(logFile(), dir.path()));
        // 8 threads times 200 lines give 1600 lines to check.
        constexpr int threads = 8;
        constexpr int linesPerThread = 200;
        // The 300-character padding makes each line long, so any line split or mixed by another
        // thread fails the match.
        const QString padding(300, QLatin1Char('x'));
        // The same lines go to standard output; keep them out of the test's report.
        std::fflush(stdout);
        // Saves standard output and sends it to /dev/null until the threads finish; the flushes
        // before and after keep buffered text on the right target.
        const int savedStdout = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        std::vector<std::unique_ptr<QThread>> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back(QThread::create([t, &padding] {
                for (int i = 0; i < linesPerThread; ++i)
                    qDebug().noquote() << QStringLiteral("thread %1 line %2 %3 end").arg(t).arg(i).arg(padding);
            }));
            workers.back()->start();
        }
        // wait runs before the && on purpose, so every thread is waited for even after one has
        // timed out.
        bool finished = true;
        for (auto& worker : workers)
            finished = worker->wait(20000) && finished;
        std::fflush(stdout);
        ::dup2(savedStdout, STDOUT_FILENO);
        ::close(savedStdout);
        ::close(null);
        QVERIFY(finished);
        logFile().close();

        QStringList lines = linesOf(dir.filePath(logName()));
        // The final empty element after the last newline is dropped before counting.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), threads * linesPerThread);
        // Each line must be whole: the time, the Debug label, the thread number, its line number,
        // the 300 x's and "end".
        const QRegularExpression whole(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d: Debug: thread (\\d) line (\\d+) x{300} end$"));
        // Holds the next line number each thread must show.
        std::vector<int> next(threads, 0);
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = whole.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line.left(80)));
            const int thread = match.captured(1).toInt();
            QCOMPARE(match.captured(2).toInt(), next[size_t(thread)]++); // each thread's lines in order
        }
    }
};

QTEST_GUILESS_MAIN(TestMessageLog)
#include "tst_messagelog.moc"
