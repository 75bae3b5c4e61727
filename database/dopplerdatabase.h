#pragma once

#include "database/peloriandatabaseexport.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <utility>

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
///
/// A file that could not be opened (another program held it locked) is opened again at the
/// next use, read or write, and given the scripts of the last upgrade() call; while it
/// still cannot be opened every use fails with the reason of that open ("database is locked").
/// The next attempt waits kReopenPauseMs after a failed one: one window action runs several
/// reads, and each attempt may wait out the busy timeout.
class PELORIANDATABASE_EXPORT DopplerDatabase : public QObject
{
    Q_OBJECT

public:
    /// The id that means "no row".
    static constexpr int kInvalidId = 0;
    /// File path of a database held in memory; backup() copies nothing for it.
    static const QString kInMemory;
    /// Least time between a failed open and the next attempt.
    static constexpr int kReopenPauseMs = 1000;

    explicit DopplerDatabase(const QString& filePath, QObject* parent = nullptr);
    ~DopplerDatabase() override;

    /// Closes the current file and opens `filePath`; false (old path kept, connection
    /// closed) when it cannot be opened.
    bool changeDatabase(QString filePath);
    /// Plain copy of the database file to `targetPath`, created readable by the owner
    /// only; an existing target is never replaced.
    bool backup(QString targetPath);
    /// The library's connection, opened again first when the last open failed (see above);
    /// callers run their own queries on it and run them through execRead().
    QSqlDatabase database();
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
    /// Why the connection is not open (the reason of the last failed open, or "database not
    /// open"); empty while it is open.
    QString openError() const;
    /// The engine's own text of `error` ("database is locked"), or Qt's when the engine gave none.
    static QString errorText(const QSqlError& error);
    /// Runs the caller's own read, made on database() (prepared and bound, or with `statement`);
    /// false when it failed, lastReadError() then says why, also for a connection that is not
    /// open, where Qt's own query gives no reason.
    bool execRead(QSqlQuery& query, const QString& statement = QString());

signals:
    void patientAdded();
    void patientUpdated();
    void resultAdded();
    void resultDeleted();

protected:
    /// The connection, opened again first when the last open failed.
    QSqlDatabase db();
    /// Debug message, written only while the verbosity is at least 1.
    void logMessage(QString message) const;
    /// Writes the version row; false when the statement failed, with the reason in `error` when
    /// given.
    bool updateVersion(DatabaseVersion version, QString* error = nullptr);

    /// Placeholders and values of a writer's statement.
    using Bindings = QVector<std::pair<const char*, QVariant>>;
    /// The add of a patient, whose columns differ by product: a patient needs a folder (a row
    /// without one could never be found again), a folder already taken is said, and the new row
    /// is found again by its folder. patientAdded on success.
    AddResult addPatientRow(const QString& folder, const char* insert, const Bindings& bindings);
    /// The update of a patient: refused when she is not stored, or with the read's reason when
    /// that could not be told. patientUpdated on success.
    UpdateResult updatePatientRow(int id, const char* update, const Bindings& bindings);

    QVariantMap get(QString table, QVariantMap conditions);
    QVector<QVariantMap> getAll(QString table, QVariantMap conditions);
    bool executeQuery(QString statement);
    QString dateToString(QDate date) const;
    QString dateTimeToString(QDateTime dateTime) const;

    int m_type = 0;

private:
    QSqlDatabase connection() const;
    /// Opens the file again when the connection is closed and the pause after the last failed
    /// attempt has passed; true when the connection is open.
    bool reopenIfClosed();
    bool open(const QString& filePath);
    bool openAttempt(const QString& filePath, const QString& options);
    bool runStatement(const QString& statement, QString* error);
    bool runUpgradeStep(const DatabaseVersion& version, const QString& script);
    bool select(const QString& table, const QVariantMap& conditions, QSqlQuery& query);
    QVariantMap rowOf(const QSqlQuery& query) const;

    QString m_filePath;
    int m_verbosity = 1;
    QString m_lastReadError;
    QString m_openError;
    QElapsedTimer m_sinceFailedOpen;
    QMap<DatabaseVersion, QString> m_upgradeScripts;
};
