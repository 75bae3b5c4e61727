/*
 * Routes every Qt message through one process-wide recursive lock to standard output and, when
 * open, to the day's log file. logFile() creates the file object on first use and registers its
 * closing at exit; openLogFile() names and opens it. Warnings given before that are kept by
 * warnAndRepeatInLog() so that repeatEarlyWarnings() can log them again once the file is open.
 */
#include "app/messagelog.h"

#include "platform/privatefiles/privatefiles.h"
#include "signal/clock.h"

#include <QDebug>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>
#include <QTime>

#include <cstdio>
#include <cstdlib>

namespace {

// Recursive, so that a message Qt itself logs while the log file is being opened cannot
// deadlock the opening thread. Never destroyed: threads may log during process exit.
QRecursiveMutex& logLock()
{
    static auto* lock = new QRecursiveMutex;
    return *lock;
}

QStringList& earlyWarnings()
{
    static QStringList warnings;
    return warnings;
}

void closeLogFile()
{
    // Taken so the file cannot be closed in the middle of a line another thread is writing.
    QMutexLocker locker(&logLock());
    logFile().close();
}

QString typeWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("Debug");
    case QtWarningMsg: return QStringLiteral("Warning");
    case QtCriticalMsg: return QStringLiteral("Critical");
    case QtFatalMsg: return QStringLiteral("Fatal");
    case QtInfoMsg: return QStringLiteral("Info");
    }
    // Reached only by a value outside the enum; the line then carries an empty type word.
    return QString();
}

} // namespace

QFile& logFile()
{
    // Never destroyed but closed at exit, so a message logged by a late destructor finds
    // a closed file instead of a destroyed one.
    static QFile* file = [] {
        auto* created = new QFile;
        std::atexit(closeLogFile);
        return created;
    }();
    return *file;
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(context);
    // The line is built before the lock is taken, keeping the locked part to the writes.
    QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    line += QLatin1String(": ") + typeWord(type) + QLatin1String(": ") + message;
    const QByteArray utf8 = line.toUtf8();

    QMutexLocker locker(&logLock());
    writeLogLine(logFile(), line);
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool openLogFile(QFile& file, QString directory)
{
    if (directory.isEmpty())
        directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString name = QStringLiteral("pelorian") + QStringLiteral("_log_%1.txt").arg(currentDate().toString(QStringLiteral("yyyy_MM_dd")));

    QMutexLocker locker(&logLock());
    makePrivateFolder(directory);
    file.setFileName(QDir(directory).filePath(name));
    // Checked before open(), which would create the file, so only an earlier run of the same day
    // gets the two blank lines.
    const bool existed = file.exists();
    // When preparePrivateFile fails, the file is left closed and false is returned.
    if (!preparePrivateFile(file.fileName())
        || !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    if (existed) {
        QTextStream stream(&file);
        stream << "\n\n";
    }
    return true;
}

void writeLogLine(QFile& file, const QString& line)
{
    if (!file.isOpen())
        return;
    QTextStream stream(&file);
    stream << line << '\n';
}

void warnAndRepeatInLog(const QString& message)
{
    qWarning().noquote() << message;
    QMutexLocker locker(&logLock());
    earlyWarnings().append(message);
}

void repeatEarlyWarnings()
{
    QStringList warnings;
    {
        QMutexLocker locker(&logLock());
        // Swapping empties the kept list under the lock. The warnings are then logged through
        // qWarning, not warnAndRepeatInLog, so they are not kept a second time.
        warnings.swap(earlyWarnings());
    }
    for (const QString& warning : warnings)
        qWarning().noquote() << warning;
}
