/*
 * Keeps the process's default Qt SQL connection to an SQLCipher-encrypted SQLite file, together
 * with the state for opening it again. Every query goes through db(), which first tries
 * reopenIfClosed: after a failed open it waits kReopenPauseMs, then opens the remembered path and
 * reruns the upgrade scripts last handed to upgrade. Upgrades compare the file's version with each
 * script's key and apply the newer ones in ascending order, one transaction per version, after a
 * single backup copy. Reads go through select and execRead, which leave m_lastReadError empty on
 * success, so an empty row can be told apart from a failed read. Patient writes are passed to the
 * writer helpers with their error mappings and change signals.
 */
#include "database/dopplerdatabase.h"

#include "database/internal/databasekey.h"
#include "database/internal/writerprocedure.h"
#include "database/writetransaction.h"
#include "platform/privatefiles/privatefiles.h"
#include "platform/sqlcipher/sqlcipherdriver.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>


// SQLite's in-memory name: open counts it as existing, and it gets no file permissions and no
// backup.
const QString DopplerDatabase::kInMemory = QStringLiteral(":memory:");

namespace {

const QString kUserName = QStringLiteral("nolu");
// kCreateKeyOption is appended to these only for a file that does not exist yet (see open).
const QString kConnectOptions =
    QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; SQLCIPHER_LEGACY=1; SQLCIPHER_LEGACY_PAGE_SIZE=4096");
const QString kCreateKeyOption = QStringLiteral("; QSQLITE_CREATE_KEY");

// All instances share this single named connection, which the destructor removes.
QString defaultConnectionName()
{
    return QString::fromLatin1(QSqlDatabase::defaultConnection);
}

// {2, 1, 0} gives "2.1.0".
QString versionText(const DatabaseVersion& version)
{
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
}

// Errors a version step may meet when its change is already in the file (a file upgraded
// by hand, or one whose version table was lost): the step goes on.
bool isAlreadyApplied(const QString& error)
{
    // Matched against SQLite's own error text, anywhere in the message.
    return error.contains(QLatin1String("already exists")) || error.contains(QLatin1String("duplicate column name"));
}

} // namespace

// Lexicographic on major, then minor, then patch: 1.9.9 < 2.0.0. As the QMap key order, it makes
// upgrade walk the scripts from oldest to newest.
bool operator<(const DatabaseVersion& a, const DatabaseVersion& b)
{
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    return a.patch < b.patch;
}

bool operator==(const DatabaseVersion& a, const DatabaseVersion& b)
{
    return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
}

// Failure to open is not thrown: it is left in m_openError and m_sinceFailedOpen for openError and
// reopenIfClosed.
DopplerDatabase::DopplerDatabase(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    registerSqlCipherDriver();
    QSqlDatabase::addDatabase(QLatin1String(SqlCipherDriver::kDriverName));
    open(filePath);
}

DopplerDatabase::~DopplerDatabase()
{
    // The handle is a copy scoped to the block, so no QSqlDatabase copy from here is alive when
    // removeDatabase runs; Qt warns about removing a connection that is still in use.
    bool wasOpen = false;
    {
        QSqlDatabase handle = connection();
        wasOpen = handle.isOpen();
        if (wasOpen)
            handle.close();
    }
    if (wasOpen)
        QSqlDatabase::removeDatabase(defaultConnectionName());
}

bool DopplerDatabase::openAttempt(const QString& filePath, const QString& options)
{
    // Every attempt sets name, user, key and options again on the shared handle, so a path change
    // or a new options string takes effect.
    QSqlDatabase handle = connection();
    handle.setDatabaseName(filePath);
    handle.setUserName(kUserName);
    handle.setPassword(databaseKey());
    handle.setConnectOptions(options);
    const bool opened = handle.open();
    // The handle is given out to callers: it must not carry the key once it has been used.
    handle.setPassword(QString());
    if (!opened) {
        qInfo() << handle.lastError();
        // Kept for openError, which callers see while the connection stays closed.
        m_openError = errorText(handle.lastError());
        handle.close();
    }
    return opened;
}

bool DopplerDatabase::open(const QString& filePath)
{
    // The in-memory name counts as existing, so it never gets the create-key option.
    const bool existed = filePath == kInMemory || QFileInfo::exists(filePath);
    // Only the attempt that may key a new file can open a missing one; an existing file that
    // one attempt could not open (held locked by another program) is not waited for twice.
    const bool opened = openAttempt(filePath,
                                    existed ? kConnectOptions : kConnectOptions + kCreateKeyOption);
    // It holds patients' data: readable by its owner only, whichever driver made it, also where
    // an earlier version or a change by hand left it open to others.
    if (filePath != kInMemory)
        restrictOwnFile(filePath);
    if (!opened) {
        // Starts the pause during which reopenIfClosed does not try again.
        m_sinceFailedOpen.start();
        return false;
    }
    m_openError.clear();
    // SQLite enforces foreign keys per connection, and only once asked to.
    executeQuery(QStringLiteral("PRAGMA foreign_keys = ON;"));
    return true;
}

// The old connection is closed first; on failure m_filePath keeps the old path, which is the one
// reopenIfClosed will try later.
bool DopplerDatabase::changeDatabase(QString filePath)
{
    connection().close();
    if (!open(filePath))
        return false;
    m_filePath = filePath;
    return true;
}

bool DopplerDatabase::backup(QString targetPath)
{
    // An in-memory database has no file to copy, and counts as backed up.
    if (m_filePath == kInMemory)
        return true;
    logMessage(QStringLiteral("Backing up datebase at %1 to %2").arg(m_filePath, targetPath));

    QFile source(m_filePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // An existing target is never replaced.
    QFile target;
    if (!createPrivateFile(target, targetPath))
        return false;
    bool copied = true;
    while (copied && !source.atEnd()) {
        // Up to 1 MiB (1,048,576 bytes) per read, so large files are never read whole into memory.
        const QByteArray block = source.read(1 << 20);
        // An empty read before the end means a read error; it stops the loop instead of spinning
        // on it.
        copied = !block.isEmpty() && target.write(block) == block.size();
    }
    copied = copied && target.flush() && source.error() == QFileDevice::NoError;
    target.close();
    // A partial copy is removed, so a target file left behind is always a complete copy.
    if (!copied)
        QFile::remove(targetPath);
    return copied;
}

QSqlDatabase DopplerDatabase::database()
{
    return db();
}

QSqlDatabase DopplerDatabase::db()
{
    reopenIfClosed();
    return connection();
}

QSqlDatabase DopplerDatabase::connection() const
{
    // The false argument returns the handle without opening it, so this never starts a connection.
    return QSqlDatabase::database(defaultConnectionName(), false);
}

bool DopplerDatabase::reopenIfClosed()
{
    // Returns false throughout the kReopenPauseMs that follow a failed open, so a missing or
    // locked file is not retried on every query.
    if (connection().isOpen())
        return true;
    if (m_sinceFailedOpen.isValid() && !m_sinceFailedOpen.hasExpired(kReopenPauseMs))
        return false;
    if (!open(m_filePath))
        return false;
    logMessage(QStringLiteral("Database %1 opened again").arg(m_filePath));
    // A file opened only now never had the schema steps its program asked for.
    if (!m_upgradeScripts.isEmpty())
        upgrade(m_upgradeScripts);
    return true;
}

QString DopplerDatabase::openError() const
{
    if (connection().isOpen())
        return QString();
    // Empty while open; otherwise the driver's last open error, or a generic text before any
    // attempt has failed.
    return m_openError.isEmpty() ? QStringLiteral("database not open") : m_openError;
}

void DopplerDatabase::setVerbosity(int verbosity)
{
    m_verbosity = verbosity;
}

int DopplerDatabase::getType() const
{
    return m_type;
}

void DopplerDatabase::logMessage(QString message) const
{
    if (m_verbosity >= 1)
        qDebug().noquote() << message;
}

// The patch is not read from the table and always comes back as 0; a table with no row yields
// DatabaseVersion() with no error.
DatabaseVersion DopplerDatabase::version()
{
    m_lastReadError.clear();
    const QSqlDatabase handle = db();
    if (!handle.isOpen()) {
        m_lastReadError = openError();
        return {};
    }
    QSqlQuery query(handle);
    if (query.exec(QStringLiteral("SELECT major_version, minor_version FROM version;"))) {
        if (query.next())
            return {query.value(0).toInt(), query.value(1).toInt(), 0};
        return {};
    }
    // A file without the version table holds no schema yet; any other failure is no answer.
    const QString error = errorText(query.lastError());
    // "no such table" at the start means a file with no schema yet: it reads as DatabaseVersion()
    // without an error, so upgrade applies every script.
    if (!error.startsWith(QLatin1String("no such table")))
        m_lastReadError = error;
    return {};
}

bool DopplerDatabase::upgrade(QMap<DatabaseVersion, QString> scripts)
{
    // Kept so that reopenIfClosed can apply the same scripts to a connection opened later.
    m_upgradeScripts = scripts;
    const DatabaseVersion current = version();
    // Read as 0.0.0, a file whose version could not be read would be given every script.
    if (!m_lastReadError.isEmpty()) {
        qWarning().noquote()
            << QStringLiteral("Database upgrade not started: the version could not be read: %1")
                   .arg(m_lastReadError);
        return false;
    }
    bool backedUp = false;
    for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) {
        // Keys at or below the current version are skipped: at 2.1.0, scripts keyed 2.0.0, 2.1.0
        // and 2.2.0 run only 2.2.0.
        if (!(current < it.key()))
            continue;
        // One backup before the first step that runs, and only for a file that already has a
        // version above DatabaseVersion(), named after it, for example sample.db.v2.1.0.backup.
        if (!backedUp) {
            backedUp = true;
            if (DatabaseVersion() < current)
                backup(m_filePath + QStringLiteral(".v%1.backup").arg(versionText(current)));
        }
        logMessage(QStringLiteral("Executing upgrade script for version %1").arg(versionText(it.key())));
        // The first failing step stops the run; steps committed before it stay in the file.
        if (!runUpgradeStep(it.key(), it.value()))
            return false;
    }
    return true;
}

bool DopplerDatabase::runUpgradeStep(const DatabaseVersion& version, const QString& script)
{
    // One transaction per version: a step is recorded only when all of it is in the file.
    WriteTransaction transaction(*this);
    bool done = transaction.isHeld();
    QString error = transaction.error();
    // Split on every ';', so a script may use semicolons only between statements; empty pieces,
    // such as after the last one, are skipped.
    const QStringList statements = script.split(QLatin1Char(';'));
    for (auto it = statements.cbegin(); done && it != statements.cend(); ++it) {
        const QString statement = it->trimmed();
        if (statement.isEmpty())
            continue;
        logMessage(statement.simplified());
        QString statementError;
        if (runStatement(statement, &statementError))
            continue;
        logMessage(QStringLiteral("Failed: %1").arg(statementError));
        // Already-applied errors are logged and passed over; any other error fails the whole step.
        if (!isAlreadyApplied(statementError)) {
            done = false;
            error = statementError;
        }
    }
    // The new version is written inside the same transaction, so it is committed only together
    // with its statements.
    done = done && updateVersion(version, &error);
    if (done && !transaction.commit()) {
        done = false;
        error = transaction.error();
    }
    if (!done) {
        transaction.rollback();
        qWarning().noquote() << QStringLiteral("Database upgrade to version %1 failed and was rolled back: %2")
                                    .arg(versionText(version), error);
    }
    return done;
}

bool DopplerDatabase::updateVersion(DatabaseVersion version, QString* error)
{
    QString reason;
    QSqlQuery query(db());
    // The version table is read as a single row: only rowid 1 is updated, and zero rows affected
    // counts as a failure.
    query.prepare(QStringLiteral("UPDATE version SET   major_version=:major_version,   minor_version=:minor_version,   "
                                 "patch=:patch WHERE rowid=1;"));
    query.bindValue(QStringLiteral(":major_version"), version.major);
    query.bindValue(QStringLiteral(":minor_version"), version.minor);
    query.bindValue(QStringLiteral(":patch"), version.patch);
    if (!query.exec())
        reason = query.lastError().text();
    else if (query.numRowsAffected() != 1)
        reason = QStringLiteral("the version table has no first row");
    if (!reason.isEmpty()) {
        logMessage(QStringLiteral("Failed to update version: %1").arg(reason));
        if (error)
            *error = reason;
        return false;
    }
    logMessage(QStringLiteral("App database successfully upgraded to version %1").arg(versionText(version)));
    return true;
}

// Field name to value; if two columns share a name, the later one overwrites the earlier in the
// map.
QVariantMap DopplerDatabase::rowOf(const QSqlQuery& query) const
{
    QVariantMap row;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), query.value(i));
    return row;
}

QString DopplerDatabase::lastReadError() const
{
    return m_lastReadError;
}

QString DopplerDatabase::errorText(const QSqlError& error)
{
    // The driver's own text when there is one, for example "no such table: version", which version
    // checks for by prefix.
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

AddResult DopplerDatabase::addPatientRow(const QString& folder, const char* insert, const Bindings& bindings)
{
    static const char* const kPatientNotRead = "Failed to retrieve ID of patient after adding";
    // An empty folder is rejected before anything is written, since the new id is read back by
    // folder.
    if (folder.isEmpty())
        return {false, kInvalidId, QString::fromLatin1(kPatientNotRead)};
    const auto outcome = writer::run(
        *this, insert, bindings,
        {{"UNIQUE constraint failed: patient.folder", "Patient with same folder name already exists"}});
    return writer::finishAdd(
        outcome, [&] { return getPatient(folder); }, kPatientNotRead, "Patient added successfully",
        [this] { emit patientAdded(); });
}

UpdateResult DopplerDatabase::updatePatientRow(int id, const char* update, const Bindings& bindings)
{
    // An empty row can mean a failed read as well as a missing patient; m_lastReadError tells them
    // apart.
    if (getPatient(id).isEmpty()) {
        if (!m_lastReadError.isEmpty())
            return {false, m_lastReadError};
        return {false, QStringLiteral("Patient does not exist")};
    }
    const auto outcome = writer::run(
        *this, update, bindings,
        {{"UNIQUE constraint failed: patient.folder", "Patient with same folder name already exist"}});
    return writer::finishUpdate(outcome, "Patient updated successfully", [this] { emit patientUpdated(); });
}

QVariantMap DopplerDatabase::get(QString table, QVariantMap conditions)
{
    QSqlQuery query(db());
    // Only the first matching row is returned; both a failed read and a match-free one give an
    // empty map.
    if (!select(table, conditions, query) || !query.next())
        return {};
    return rowOf(query);
}

QVector<QVariantMap> DopplerDatabase::getAll(QString table, QVariantMap conditions)
{
    QSqlQuery query(db());
    // A failed read gives a vector holding one empty map, while a read with no matching rows gives
    // an empty vector.
    if (!select(table, conditions, query))
        return {QVariantMap()};
    QVector<QVariantMap> rows;
    while (query.next())
        rows.append(rowOf(query));
    return rows;
}

bool DopplerDatabase::select(const QString& table, const QVariantMap& conditions, QSqlQuery& query)
{
    // Column names come from this library only; every value is bound.
    QStringList terms;
    for (auto it = conditions.cbegin(); it != conditions.cend(); ++it)
        terms.append(QStringLiteral("%1=:%1").arg(it.key()));
    // Prepared only on an open connection: Qt warns of every statement prepared on a closed one.
    if (db().isOpen()) {
        query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2;")
                          .arg(table, terms.join(QLatin1String(" AND "))));
        for (auto it = conditions.cbegin(); it != conditions.cend(); ++it)
            query.bindValue(QLatin1Char(':') + it.key(), it.value());
    }
    if (execRead(query))
        return true;
    logMessage(QStringLiteral("Failed to get %1: %2").arg(table, m_lastReadError));
    return false;
}

bool DopplerDatabase::execRead(QSqlQuery& query, const QString& statement)
{
    m_lastReadError.clear();
    if (!db().isOpen()) {
        m_lastReadError = openError();
        return false;
    }
    // With no statement the query's prepared text runs; otherwise the statement given.
    if (statement.isEmpty() ? query.exec() : query.exec(statement))
        return true;
    m_lastReadError = errorText(query.lastError());
    // A query made on the handle before the connection was opened again runs nowhere.
    if (m_lastReadError.isEmpty())
        m_lastReadError = QStringLiteral("the query was made before the database was open");
    return false;
}

// error must not be null: it is written without a check on each failure.
bool DopplerDatabase::runStatement(const QString& statement, QString* error)
{
    const QSqlDatabase handle = db();
    if (!handle.isOpen()) {
        *error = openError();
        return false;
    }
    QSqlQuery query(handle);
    if (query.exec(statement))
        return true;
    *error = query.lastError().text();
    return false;
}

bool DopplerDatabase::executeQuery(QString statement)
{
    QString error;
    if (runStatement(statement, &error))
        return true;
    logMessage(QStringLiteral("Failed: %1").arg(error));
    return false;
}

// ISO dates, so text comparisons in SQL order them by date.
QString DopplerDatabase::dateToString(QDate date) const
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DopplerDatabase::dateTimeToString(QDateTime dateTime) const
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariantMap DopplerDatabase::getPatient(int id)
{
    return get(QStringLiteral("patient"), {{QStringLiteral("id"), id}});
}

QVariantMap DopplerDatabase::getPatient(QString folder)
{
    return get(QStringLiteral("patient"), {{QStringLiteral("folder"), folder}});
}

QVariantMap DopplerDatabase::getSession(int id)
{
    return get(QStringLiteral("session"), {{QStringLiteral("id"), id}});
}

QVariantMap DopplerDatabase::getSession(int patientId, QDate date)
{
    return get(QStringLiteral("session"), {{QStringLiteral("date"), date}, {QStringLiteral("patient_id"), patientId}});
}

QVariantMap DopplerDatabase::getAnySession(int patientId)
{
    // Takes the first session SQLite returns for the patient; no order is asked for.
    return get(QStringLiteral("session"), {{QStringLiteral("patient_id"), patientId}});
}

int DopplerDatabase::getSessionId(int patientId, QDate date)
{
    // 0 when no session matches, since the missing value converts to 0.
    return getSession(patientId, date).value(QStringLiteral("id")).toInt();
}

QVariantMap DopplerDatabase::getResult(int id)
{
    return get(QStringLiteral("result"), {{QStringLiteral("id"), id}});
}

QVariantMap DopplerDatabase::getResult(const QString& filename)
{
    return get(QStringLiteral("result"), {{QStringLiteral("filename"), filename}});
}

int DopplerDatabase::getResultId(const QString& filename)
{
    return getResult(filename).value(QStringLiteral("id")).toInt();
}

QVector<QVariantMap> DopplerDatabase::getAllResults(int id)
{
    return getAll(QStringLiteral("result"), {{QStringLiteral("id"), id}});
}

bool DopplerDatabase::deleteResult(int id)
{
    const QSqlDatabase handle = db();
    if (!handle.isOpen()) {
        qWarning() << openError();
        return false;
    }
    QSqlQuery query(handle);
    query.prepare(QStringLiteral("DELETE FROM result WHERE id=:id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec()) {
        qWarning() << query.lastError().text();
        return false;
    }
    // Emitted after any successful DELETE, also when no row had that id.
    emit resultDeleted();
    return true;
}
