/*
 * Reads a workbook through a separate Python process and exposes the JSON that the process
 * returns. Each constructor writes one compact JSON request line with the path and the styles
 * flag, then reads one JSON reply line into `root`. All accessors only walk `root`. The process is
 * started on the first construction and shared by all instances until finishReading() closes it,
 * after which the next construction starts a new one.
 */
#pragma once

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QtTest>

/// A register workbook as an independent reader (openpyxl) sees it. One reader process
/// serves the whole test run (starting Python and openpyxl costs more than most reads);
/// call finishReading() once at the end of the run.
class RegisterWorkbookReader
{
public:
    /// Reads `path`; isValid() is false when the reader could not open it. Without
    /// `withStyles` only values and types are read (fast on large workbooks).
    explicit RegisterWorkbookReader(const QString& path, bool withStyles = true)
    {
        QProcess* reader = process();
        const QJsonObject request{{"path", path}, {"styles", withStyles}};
        // Compact JSON holds no newline, so the trailing '\n' ends exactly one request.
        reader->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        const QDeadlineTimer deadline(60000);
        // The 60 s deadline covers the whole wait, and the loop also stops if the process exits.
        while (!reader->canReadLine() && reader->state() == QProcess::Running && !deadline.hasExpired())
            reader->waitForReadyRead(int(deadline.remainingTime()));
        // When no line arrived, readLine returns nothing, fromJson fails and `root` stays empty,
        // which makes isValid() false.
        root = QJsonDocument::fromJson(reader->readLine()).object();
        // With no reply, the error text comes from the process's stderr; otherwise it is the
        // reply's "error" field, which is empty when that field is absent.
        error = root.isEmpty() ? QString::fromUtf8(reader->readAllStandardError()) : root.value("error").toString();
    }

    static void finishReading()
    {
        // The reference to the shared pointer lets the reset below take effect for every later
        // construction.
        QProcess*& reader = sharedProcess();
        if (!reader)
            return;
        // Closing stdin ends the script's input, and it gets up to 10 s to exit before the
        // QProcess object is deleted.
        reader->closeWriteChannel();
        reader->waitForFinished(10000);
        delete reader;
        reader = nullptr;
    }

    bool isValid() const { return !root.isEmpty() && !root.contains("error"); }
    QStringList sheets() const { return strings(root.value("sheets").toArray()); }
    QString active() const { return root.value("active").toString(); }
    QString property(const QString& key) const { return root.value("properties").toObject().value(key).toString(); }
    QJsonObject sheet(const QString& name) const { return root.value("book").toObject().value(name).toObject(); }
    QStringList merged(const QString& name) const { return strings(sheet(name).value("merged").toArray()); }
    int maxRow(const QString& name) const { return sheet(name).value("maxRow").toInt(); }
    double width(const QString& name, int column) const
    {
        return sheet(name).value("widths").toObject().value(QString::number(column)).toDouble();
    }
    double height(const QString& name, int row) const
    {
        return sheet(name).value("heights").toObject().value(QString::number(row)).toDouble();
    }
    QJsonObject cell(const QString& name, const QString& ref) const
    {
        return sheet(name).value("cells").toObject().value(ref).toObject();
    }
    QVariant value(const QString& name, const QString& ref) const { return cell(name, ref).value("value").toVariant(); }
    QString text(const QString& name, const QString& ref) const { return value(name, ref).toString(); }
    QString type(const QString& name, const QString& ref) const
    {
        const QJsonObject c = cell(name, ref);
        // "empty" marks a cell that is missing from the reply, so it can be told apart from a cell
        // that has a type.
        return c.isEmpty() ? QStringLiteral("empty") : c.value("type").toString();
    }

    QString error;

private:
    static QProcess*& sharedProcess()
    {
        // A function-local static gives one pointer for every instance and for the static
        // finishReading().
        static QProcess* reader = nullptr;
        return reader;
    }

    static QProcess* process()
    {
        QProcess*& reader = sharedProcess();
        if (!reader) {
            // The environment variable, when set, takes precedence over the source directory fixed
            // at build time.
            const QString source =
                qEnvironmentVariable("PELORIAN_SOURCE_DIR", QStringLiteral(PELORIAN_TEST_SOURCE_DIR));
            reader = new QProcess;
            reader->start(QStringLiteral("/usr/bin/python3"), {source + QStringLiteral("/tests/records/readworkbook.py")});
            reader->waitForStarted(30000);
        }
        return reader;
    }

    static QStringList strings(const QJsonArray& array)
    {
        QStringList list;
        for (const QJsonValue& v : array)
            list << v.toString();
        return list;
    }

    QJsonObject root;
};
