#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

/// The program's log: every Qt message of any thread becomes one line
/// "hh:mm:ss: <Type>: <text>" on standard output and, once it is open, in the day's log file.

/// The process-wide log file; closed at process exit. Only the message handler writes to it.
QFile& logFile();

/// Installed with qInstallMessageHandler before anything else. Any thread; it holds one
/// process-wide lock while it writes a line, so lines of different threads never interleave.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

/// Opens `file` for appending as "pelorian_log_<yyyy_MM_dd>.txt" in `directory` (the
/// writable application data location when empty), creating missing folders. The file is
/// readable by its owner only: it holds patient folder numbers. A file that already held a
/// run of the day gets two empty lines first. Failures are silent: logging then goes to
/// standard output only. Returns whether the file is open.
bool openLogFile(QFile& file, QString directory);

/// Writes `line` and a newline through a text stream when `file` is open; does nothing
/// otherwise. Not locked: the message handler calls it under the log lock.
void writeLogLine(QFile& file, const QString& line);

/// Logs `message` as a warning now and keeps it for repeatEarlyWarnings(), for warnings
/// given before the log file opens that must not be lost from it (a damaged settings file).
void warnAndRepeatInLog(const QString& message);

/// Logs every kept warning again and forgets them; called once the log file is open.
void repeatEarlyWarnings();
