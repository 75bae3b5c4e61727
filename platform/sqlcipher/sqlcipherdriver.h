#pragma once

#include <QList>
#include <QSqlDriver>
#include <QSqlError>

struct sqlite3;
class SqlCipherResult;

/// Qt SQL driver over the SQLCipher C API, registered as "SQLITECIPHER".
///
/// Connect options, separated by ";": QSQLITE_USE_CIPHER=sqlcipher (key the file with the
/// connection's password, through the C API only), SQLCIPHER_LEGACY=1 (SQLCipher's
/// version-3 settings), SQLCIPHER_LEGACY_PAGE_SIZE=<bytes>, QSQLITE_CREATE_KEY (a missing
/// or empty file may be created and keyed; an existing file is never re-keyed or
/// recreated), QSQLITE_BUSY_TIMEOUT=<ms>. Opening reads the schema, so a wrong key fails
/// at open. Errors carry SQLite's own message as the database text.
///
/// Like every Qt SQL driver, one object is used only in the thread that opened it.
class SqlCipherDriver : public QSqlDriver
{
    Q_OBJECT

public:
    static const char* const kDriverName;

    explicit SqlCipherDriver(QObject* parent = nullptr);
    ~SqlCipherDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password,
              const QString& host, int port, const QString& options) override;
    void close() override;
    QSqlResult* createResult() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString& tableName) const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;

    /// The open SQLite connection, null while closed.
    sqlite3* connection() const { return m_db; }

private:
    friend class SqlCipherResult;

    bool fail(const QString& driverText, QSqlError::ErrorType type, int code);
    bool runStatement(const char* sql, const QString& driverText, QSqlError::ErrorType type);
    bool applyCipherSettings(int legacyPageSize, bool legacy);

    sqlite3* m_db = nullptr;
    // Results with a live statement; finalised on close so the connection can be released.
    mutable QList<SqlCipherResult*> m_results;
};

/// Makes "SQLITECIPHER" known to QSqlDatabase; call before the first connection is added.
/// Safe to call more than once.
void registerSqlCipherDriver();
