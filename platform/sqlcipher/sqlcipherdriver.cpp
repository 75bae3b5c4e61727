/*
 * Adapts the SQLCipher C API to Qt's SQL layer: open() parses the connect options, opens the file,
 * sets the key and cipher settings, and reads the schema to check them, while close() finalises
 * the statements of every listed result before releasing the connection. Statements themselves run
 * in SqlCipherResult objects made by createResult(), which record themselves in m_results. Errors
 * go through fail(), which pairs a driver text with SQLite's message and returns false so failures
 * can be returned in one expression.
 */
#include "platform/sqlcipher/sqlcipherdriver.h"

#include "platform/sqlcipher/internal/sqlcipheroptions.h"
#include "platform/sqlcipher/internal/sqlcipherresult.h"
#include "platform/privatefiles/privatefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>


const char* const SqlCipherDriver::kDriverName = "SQLITECIPHER";

namespace {

// Compared exactly, so only the name ":memory:" opens an in-memory database.
const QLatin1String kMemoryName(":memory:");

} // namespace

SqlCipherDriver::SqlCipherDriver(QObject* parent)
    : QSqlDriver(parent)
{
}

SqlCipherDriver::~SqlCipherDriver()
{
    close();
}

bool SqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case BLOB:
    case Unicode:
    case LowPrecisionNumbers:
    case SimpleLocking:
    case FinishQuery:
        return true;
    default:
        // Named placeholders are rewritten to "?" by Qt before they reach prepare().
        return false;
    }
}

bool SqlCipherDriver::fail(const QString& driverText, QSqlError::ErrorType type, int code)
{
    // The connection's own message is read while it is still open; otherwise only the generic text
    // for the code is available.
    const QString sqliteText = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                    : QString::fromUtf8(sqlite3_errstr(code));
    setLastError(QSqlError(driverText, sqliteText, type, QString::number(code)));
    return false;
}

bool SqlCipherDriver::runStatement(const char* sql, const QString& driverText,
                                   QSqlError::ErrorType type)
{
    // sqlite3_exec runs every statement in the text with no row callback, so any rows are
    // discarded.
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || fail(driverText, type, rc);
}

bool SqlCipherDriver::applyCipherSettings(int legacyPageSize, bool legacy)
{
    // SQLCipher 3.x already uses the version-3 format by default; 4.x must be told.
    sqlite3_stmt* stmt = nullptr;
    QString version;
    if (sqlite3_prepare_v2(m_db, "PRAGMA cipher_version;", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (version.isEmpty()) {
        setLastError(QSqlError(tr("Error opening database"),
                               tr("the SQLite library linked has no encryption"),
                               QSqlError::ConnectionError));
        return false;
    }
    const QString errorText = tr("Unable to apply the cipher settings");
    if (legacy && version.section(QLatin1Char('.'), 0, 0).toInt() >= 4
        && !runStatement("PRAGMA cipher_compatibility = 3;", errorText, QSqlError::ConnectionError))
        return false;
    if (legacyPageSize > 0) {
        // Runs after the key is set and before open() reads the first page, which is when
        // SQLCipher applies these settings.
        const QByteArray pragma = "PRAGMA cipher_page_size = " + QByteArray::number(legacyPageSize) + ";";
        if (!runStatement(pragma.constData(), errorText, QSqlError::ConnectionError))
            return false;
    }
    return true;
}

bool SqlCipherDriver::open(const QString& db, const QString& /*user*/, const QString& password,
                           const QString& /*host*/, int /*port*/, const QString& options)
{
    // Reopening closes the previous connection first, which also finalises the statements of its
    // results.
    if (isOpen())
        close();

    const SqlCipherOptions opts = SqlCipherOptions::parse(options);
    for (const QString& name : opts.unknown)
        qWarning("SQLITECIPHER: unknown connect option %s ignored", qPrintable(name));

    const bool inMemory = db == kMemoryName;
    const QFileInfo file(db);
    const bool missing = !inMemory && !file.exists();
    bool createdHere = false;
    // createdHere records whether this call made the file, so a failure below removes only a file
    // it created and never one that already existed.
    if (opts.createKey && missing) {
        // Readable by its owner only from the start: it holds patients' data.
        QFile created;
        createdHere = createPrivateFile(created, db);
    }

    // Without SQLITE_OPEN_CREATE a missing file fails to open, so only createKey or ":memory:"
    // lead to a new database.
    int flags = SQLITE_OPEN_READWRITE;
    if (inMemory)
        flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(QFile::encodeName(db).constData(), &m_db, flags, nullptr);

    // sqlite3_open_v2 may return a handle even when it fails, so the handle is closed on every
    // failure; sqlite3_close on null does nothing. The result is passed through unchanged.
    const auto abandon = [&](bool result) {
        sqlite3_close(m_db);
        m_db = nullptr;
        if (createdHere)
            QFile::remove(db);
        setOpenError(true);
        return result;
    };
    if (rc != SQLITE_OK)
        return abandon(fail(tr("Error opening database"), QSqlError::ConnectionError, rc));

    if (opts.useCipher) {
        if (password.isEmpty()) {
            setLastError(QSqlError(tr("Error opening database"), tr("no key given for an encrypted database"),
                                   QSqlError::ConnectionError));
            return abandon(false);
        }
        QByteArray key = password.toUtf8();
        rc = sqlite3_key(m_db, key.constData(), key.size());
        // Overwrites the UTF-8 copy of the key once SQLite has it, so that buffer no longer holds
        // the password.
        key.fill('\0');
        if (rc != SQLITE_OK)
            return abandon(fail(tr("Error opening database"), QSqlError::ConnectionError, rc));
        if (!applyCipherSettings(opts.legacyPageSize, opts.legacy))
            return abandon(false);
    }
    // Set before the schema read below, so that read also waits for locks held elsewhere.
    sqlite3_busy_timeout(m_db, opts.busyTimeoutMs);

    // SQLCipher accepts any key until the first page is read: reading the schema makes a
    // wrong key (or a file that is not a database) fail here. An empty file reads as empty
    // and is keyed by its first write.
    if (!runStatement("SELECT count(*) FROM sqlite_master;", tr("Error opening database"),
                      QSqlError::ConnectionError))
        return abandon(false);

    setOpen(true);
    setOpenError(false);
    return true;
}

void SqlCipherDriver::close()
{
    if (!m_db)
        return;
    // Iterates a copy; each result finalises its statement and goes inactive, then the list is
    // cleared in one step.
    const QList<SqlCipherResult*> results = m_results;
    for (SqlCipherResult* result : results)
        result->detachFromDriver();
    m_results.clear();
    // sqlite3_close_v2 postpones the release of the connection while any statement on it is still
    // unfinalised.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult* SqlCipherDriver::createResult() const
{
    // Qt declares createResult() const, but the result stores a non-const driver so that prepare()
    // can add it to m_results.
    return new SqlCipherResult(const_cast<SqlCipherDriver*>(this));
}

bool SqlCipherDriver::beginTransaction()
{
    // When closed, false is returned without setting an error.
    return isOpen() && runStatement("BEGIN;", tr("Unable to begin transaction"), QSqlError::TransactionError);
}

bool SqlCipherDriver::commitTransaction()
{
    return isOpen() && runStatement("COMMIT;", tr("Unable to commit transaction"), QSqlError::TransactionError);
}

bool SqlCipherDriver::rollbackTransaction()
{
    return isOpen() && runStatement("ROLLBACK;", tr("Unable to roll back transaction"), QSqlError::TransactionError);
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
        return names;
    QString sql;
    // Tables leaves out SQLite's internal "sqlite_" tables, SystemTables reports only
    // sqlite_master, and every other type lists both tables and views.
    if (type == QSql::Tables)
        sql = QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    else if (type == QSql::Views)
        sql = QStringLiteral("SELECT name FROM sqlite_master WHERE type='view' ORDER BY name");
    else if (type == QSql::SystemTables)
        sql = QStringLiteral("SELECT 'sqlite_master'");
    else
        sql = QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') ORDER BY name");
    QSqlQuery query(createResult());
    // Forward-only, so only the current row of the name list is kept.
    query.setForwardOnly(true);
    if (query.exec(sql)) {
        while (query.next())
            names.append(query.value(0).toString());
    }
    return names;
}

QSqlRecord SqlCipherDriver::record(const QString& tableName) const
{
    QSqlRecord record;
    if (!isOpen())
        return record;
    QSqlQuery query(createResult());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1);").arg(escapeIdentifier(tableName, TableName))))
        return record;
    while (query.next()) {
        QSqlField field(query.value(1).toString(),
                        SqlCipherResult::typeOfDeclaration(query.value(2).toString()), tableName);
        field.setRequiredStatus(query.value(3).toInt() != 0 ? QSqlField::Required : QSqlField::Optional);
        // The default is the value SQLite reports for the column, as written in its declaration.
        field.setDefaultValue(query.value(4));
        record.append(field);
    }
    return record;
}

QString SqlCipherDriver::escapeIdentifier(const QString& identifier, IdentifierType) const
{
    QString escaped = identifier;
    // Embedded quotes are doubled, so my"t becomes "my""t"; every identifier type is quoted the
    // same way.
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

void registerSqlCipherDriver()
{
    // A function-local static runs its lambda only once, so repeated calls register the creator
    // only once.
    static const bool registered = [] {
        QSqlDatabase::registerSqlDriver(QLatin1String(SqlCipherDriver::kDriverName),
                                        new QSqlDriverCreator<SqlCipherDriver>);
        return true;
    }();
    Q_UNUSED(registered)
}
