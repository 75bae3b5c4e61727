#pragma once

#include "database/dopplerdatabase.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

// Helpers shared by the database tests.
namespace dbtest {

// The key every test file is encrypted with (through the run-time override).
inline const char* testKey()
{
    return "tstkeyab";
}

inline void useTestKey()
{
    qputenv("PELORIAN_DATABASE_KEY", testKey());
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// First column of the first row of `sql` on the library's connection, or an error text.
inline QVariant scalar(const QString& sql)
{
    QSqlQuery query(
        QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false));
    if (!query.exec(sql))
        return QStringLiteral("error: ") + query.lastError().text();
    return query.next() ? query.value(0) : QVariant();
}

/// Runs statements on the library's connection; false at the first failure.
inline bool execAll(const QStringList& statements)
{
    QSqlQuery query(
        QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false));
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

/// A second connection to the library's file, as another program holds it: `BEGIN IMMEDIATE`
/// takes the write lock, `BEGIN EXCLUSIVE` keeps readers out too. Needs useTestKey(); the
/// transaction ends with the connection.
class OtherConnection
{
public:
    OtherConnection()
    {
        m_db = QSqlDatabase::cloneDatabase(
            QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false),
            kName);
        m_db.setPassword(QString::fromLatin1(testKey()));
        m_db.open();
    }
    ~OtherConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kName);
    }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    bool exec(const QString& statement)
    {
        QSqlQuery query(m_db);
        if (query.exec(statement))
            return true;
        qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return false;
    }
    /// Ends the transaction the connection holds, if any.
    void release() { QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK")); }
    QSqlDatabase connection() const { return m_db; }

private:
    static inline const QString kName = QStringLiteral("other");
    QSqlDatabase m_db;
};

// What a writer answered: AddResult and UpdateResult in one shape (id -1 for updates), so one
// table of rows can hold both kinds of call.
struct Answer {
    bool success = false;
    int id = -1;
    QString message;
};

inline Answer answer(const AddResult& r)
{
    return {r.success, r.id, r.message};
}
inline Answer answer(const UpdateResult& r)
{
    return {r.success, -1, r.message};
}

inline bool haveCli()
{
    return !QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty();
}

/// Output of the sqlcipher tool running `script` (given on standard input) on `path`.
inline QString runCli(const QString& path, const QString& script)
{
    QProcess cli;
    cli.start(QStringLiteral("sqlcipher"), {path});
    if (!cli.waitForStarted(5000))
        return QStringLiteral("<sqlcipher did not start>");
    cli.write(script.toUtf8());
    cli.closeWriteChannel();
    cli.waitForFinished(30000);
    return QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
}

/// Collects every Qt message while alive.
class MessageCapture
{
public:
    MessageCapture()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }
    bool contains(const QString& text) const
    {
        for (const QString& message : s_messages)
            if (message.contains(text))
                return true;
        return false;
    }
    void clear() { s_messages.clear(); }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        s_messages.append(message);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace dbtest
