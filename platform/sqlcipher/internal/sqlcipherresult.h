#pragma once

#include <QPointer>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>
#include <QVector>

struct sqlite3_stmt;
class SqlCipherDriver;

/// One statement of an "SQLITECIPHER" connection. Rows are stepped lazily and kept, so a
/// query model can seek back and forth; a forward-only query keeps only the current row.
class SqlCipherResult : public QSqlResult
{
public:
    explicit SqlCipherResult(SqlCipherDriver* driver);
    ~SqlCipherResult() override;

    /// The driver is closing: release the statement and become inactive.
    void detachFromDriver();

    /// Qt's field type for a declared column type ("INTEGER", "REAL", "TEXT" ...).
    static QVariant::Type typeOfDeclaration(const QString& declaration);

protected:
    QVariant data(int field) override;
    bool isNull(int field) override;
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    bool exec() override;
    bool fetch(int index) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QVariant lastInsertId() const override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;

private:
    void finalize();
    void clearRows();
    bool execute(const QVector<QVariant>& values);
    void appendCurrentRow();
    bool stepRow();
    int knownRows() const;
    QVariant columnValue(int column) const;
    void setStatementError(const QString& driverText, int code);

    QPointer<SqlCipherDriver> m_driver;
    sqlite3_stmt* m_stmt = nullptr;
    int m_columns = 0;
    // Rows m_firstRow .. m_firstRow + m_rows.size() / m_columns - 1, flattened.
    QVector<QVariant> m_rows;
    int m_firstRow = 0;
    bool m_done = true;
    int m_rowsAffected = -1;
    QVariant m_lastInsertId;
    QSqlRecord m_record;
    bool m_insert = false;
    // QSqlQuery::exec() clears the last error before exec(), so a failed prepare is kept here.
    QSqlError m_prepareError;
};
