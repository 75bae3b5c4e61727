#pragma once

#include "database/peloriandatabaseexport.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <QVector>

QT_FORWARD_DECLARE_CLASS(QSqlError)
QT_FORWARD_DECLARE_CLASS(QSqlQuery)

/// Outcome of every add operation; `id` is the new row's id, kInvalidId on failure.
struct PELORIANDATABASE_EXPORT AddResult
{
    bool success = false;
    int id = 0;
    QString message;
};

/// Outcome of every update operation.
struct PELORIANDATABASE_EXPORT UpdateResult
{
    bool success = false;
    QString message;
};

/// Schema version of a database file; also the key of the upgrade scripts.
struct PELORIANDATABASE_EXPORT DatabaseVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;
};

PELORIANDATABASE_EXPORT bool operator<(const DatabaseVersion& a, const DatabaseVersion& b);
PELORIANDATABASE_EXPORT bool operator==(const DatabaseVersion& a, const DatabaseVersion& b);
inline bool operator!=(const DatabaseVersion& a, const DatabaseVersion& b) { return !(a == b); }
inline bool operator>(const DatabaseVersion& a, const DatabaseVersion& b) { return b < a; }
inline bool operator<=(const DatabaseVersion& a, const DatabaseVersion& b) { return !(b < a); }
inline bool operator>=(const DatabaseVersion& a, const DatabaseVersion& b) { return !(a < b); }

/// The encrypted examination database: one connection (Qt's default connection, driver
/// "SQLITECIPHER"), versioned schema, readers and change signals. The product classes
/// PelorianDatabase and KestruneDatabase add their writers and schema maps.
///
/// Not thread-safe: use an object only in the thread that created it (the GUI thread).
/// Nothing is thrown; failures come back as false, empty maps or AddResult/UpdateResult. An
/// empty map also comes back when a read failed: lastReadError() tells the two apart.
class PELORIANDATABASE_EXPORT DopplerDatabase : public QObject
{
    Q_OBJECT

public:
    /// The id that means "no row".
    static constexpr int kInvalidId = 0;
    /// File path of a database held in memory; backup() copies nothing for it.
    static const QString kInMemory;

    explicit DopplerDatabase(const QString& filePath, QObject* parent = nullptr);
    ~DopplerDatabase() override;

    /// Closes the current file and opens `filePath`; false (old path kept, connection
    /// closed) when it cannot be opened.
    bool changeDatabase(QString filePath);
    /// Plain copy of the database file to `targetPath`, created readable by the owner
    /// only; an existing target is never replaced.
    bool backup(QString targetPath);
    /// The library's connection, in its current state; callers run their own queries on it.
    QSqlDatabase database() const;
    void setVerbosity(int verbosity);
    int getType() const;

    /// Stored schema version (patch always 0); 0.0.0 when there is none, and when it could not
    /// be read (lastReadError() then says why).
    DatabaseVersion version();
    /// Runs every script above the stored version, each version as one WriteTransaction;
    /// false when the version could not be read or a step failed (that step is rolled back and
    /// not recorded).
    bool upgrade(QMap<DatabaseVersion, QString> scripts);

    QVariantMap getPatient(int id);
    QVariantMap getPatient(QString folder);
    QVariantMap getSession(int id);
    QVariantMap getSession(int patientId, QDate date);
    QVariantMap getAnySession(int patientId);
    int getSessionId(int patientId, QDate date);
    QVariantMap getResult(int id);
    QVariantMap getResult(const QString& filename);
    int getResultId(const QString& filename);
    QVector<QVariantMap> getAllResults(int id);
    /// Deletes that result row; true (and resultDeleted) also when no row had the id.
    bool deleteResult(int id);

    /// Why the last read of a getter or of version() failed (a busy or locked database, a
    /// missing table); empty when it ran, whether or not it found a row.
    QString lastReadError() const;
    /// The engine's own text of `error` ("database is locked"), or Qt's when the engine gave none:
    /// for the failures of the caller's own queries on database().
    static QString errorText(const QSqlError& error);

signals:
    void patientAdded();
    void patientUpdated();
    void resultAdded();
    void resultDeleted();

protected:
    QSqlDatabase db() const;
    /// Debug message, written only while the verbosity is at least 1.
    void logMessage(QString message) const;
    /// Writes the version row; false when the statement failed, with the reason in `error` when given.
    bool updateVersion(DatabaseVersion version, QString* error = nullptr);

    QVariantMap get(QString table, QVariantMap conditions);
    QVector<QVariantMap> getAll(QString table, QVariantMap conditions);
    bool executeQuery(QString statement);
    QString dateToString(QDate date) const;
    QString dateTimeToString(QDateTime dateTime) const;

    int m_type = 0;

private:
    bool open(const QString& filePath);
    bool openAttempt(const QString& filePath, const QString& options);
    bool runStatement(const QString& statement, QString* error);
    bool runUpgradeStep(const DatabaseVersion& version, const QString& script);
    bool select(const QString& table, const QVariantMap& conditions, QSqlQuery& query);
    QVariantMap rowOf(const QSqlQuery& query) const;

    QString m_filePath;
    int m_verbosity = 1;
    QString m_lastReadError;
};
