/*
 * Runs one SQLite statement for Qt's SQL layer: prepare() compiles the text and describes its
 * columns, exec() binds the values and steps the first row, and fetch() steps further rows on
 * demand into a flat buffer that data() reads. A result that holds a compiled statement is listed
 * in its driver's m_results, so closing the driver can finalise it before the connection goes.
 * Rows are kept in m_rows as m_columns values each, starting at row m_firstRow; a forward-only
 * query drops the earlier rows as it steps. m_done says that no more rows may be stepped.
 */
#include "platform/sqlcipher/internal/sqlcipherresult.h"

#include "platform/sqlcipher/sqlcipherdriver.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QTime>

#include <sqlite3.h>

namespace {

bool isInsert(const QString& sql)
{
    // Leading blanks are trimmed and eight characters are enough for either keyword, so "  insert
    // into t" gives "INSERT I" and counts.
    const QString head = sql.trimmed().left(8).toUpper();
    return head.startsWith(QLatin1String("INSERT")) || head.startsWith(QLatin1String("REPLACE"));
}

QByteArray timeText(const QTime& time)
{
    // Milliseconds are written only when non-zero, so a time reads "09:05:00" or "09:05:00.250".
    return time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss")).toUtf8();
}

int bindOne(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    // Checked first, so a null value of any type binds SQL NULL.
    if (value.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local array is
        // gone once this function returns.
        return sqlite3_bind_blob(stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Bool and every integer type are bound as a 64-bit integer, so true is stored as 1.
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    default:
        break;
    }
    // Dates and times are stored as the texts the rest of the program compares against.
    QByteArray text;
    switch (value.userType()) {
    case QMetaType::QDate:
        text = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        break;
    case QMetaType::QTime:
        text = timeText(value.toTime());
        break;
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // Gives "yyyy-MM-ddTHH:mm:ss" with optional milliseconds; no offset or time zone is
        // written.
        text = dateTime.date().toString(QStringLiteral("yyyy-MM-dd")).toUtf8() + 'T' + timeText(dateTime.time());
        break;
    }
    default:
        // Any other type is bound as its string form in UTF-8.
        text = value.toString().toUtf8();
        break;
    }
    return sqlite3_bind_text(stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT);
}

} // namespace

SqlCipherResult::SqlCipherResult(SqlCipherDriver* driver)
    : QSqlResult(driver)
    , m_driver(driver)
{
}

SqlCipherResult::~SqlCipherResult()
{
    finalize();
}

QVariant::Type SqlCipherResult::typeOfDeclaration(const QString& declaration)
{
    // The order of the tests decides mixed names: "BIGINT" gives Int, "DOUBLE PRECISION" gives
    // Double, "BOOLEAN" gives Bool since it holds no "INT", and "VARCHAR(20)" or an empty
    // declaration gives String.
    const QString type = declaration.toUpper();
    if (type.contains(QLatin1String("INT")))
        return QVariant::Int;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA"))
        || type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUMERIC")))
        return QVariant::Double;
    if (type.contains(QLatin1String("BLOB")))
        return QVariant::ByteArray;
    if (type.contains(QLatin1String("BOOL")))
        return QVariant::Bool;
    return QVariant::String;
}

void SqlCipherResult::detachFromDriver()
{
    // The driver's list is not touched here because close() clears that list itself after this
    // call; m_stmt set to null also makes the later finalize() from the destructor do nothing.
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    clearRows();
    m_columns = 0;
    setActive(false);
    setAt(QSql::BeforeFirstRow);
}

void SqlCipherResult::finalize()
{
    if (!m_stmt)
        return;
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    // m_driver is a QPointer, so it is null once the driver is destroyed and no list remains to
    // update.
    if (m_driver)
        m_driver->m_results.removeOne(this);
}

void SqlCipherResult::clearRows()
{
    m_rows.clear();
    m_firstRow = 0;
    m_done = true;
}

void SqlCipherResult::setStatementError(const QString& driverText, int code)
{
    sqlite3* db = m_driver ? m_driver->connection() : nullptr;
    // With an open connection SQLite's message for its last error is used; without one only the
    // generic text for the code is available.
    const QString sqliteText = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    setLastError(QSqlError(driverText, sqliteText, QSqlError::StatementError, QString::number(code)));
}

bool SqlCipherResult::prepare(const QString& query)
{
    // Drops the previous statement and every row and column of the earlier query, so a failed
    // prepare leaves the result inactive and empty.
    finalize();
    clearRows();
    m_columns = 0;
    m_record.clear();
    m_prepareError = QSqlError();
    setActive(false);
    setAt(QSql::BeforeFirstRow);

    sqlite3* db = m_driver ? m_driver->connection() : nullptr;
    if (!db) {
        m_prepareError = QSqlError(QStringLiteral("Unable to prepare statement"),
                                   QStringLiteral("database not open"), QSqlError::ConnectionError);
        setLastError(m_prepareError);
        return false;
    }
    const QByteArray sql = query.toUtf8();
    const char* tail = nullptr;
    // The whole text is passed with its length; tail is left pointing after the first statement.
    const int rc = sqlite3_prepare_v2(db, sql.constData(), sql.size(), &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        setStatementError(QStringLiteral("Unable to prepare statement"), rc);
        m_prepareError = lastError();
        finalize();
        return false;
    }
    // One statement per query: text after it would otherwise be dropped without a word.
    const QByteArray rest = tail ? QByteArray(tail).trimmed() : QByteArray();
    // "SELECT 1;" leaves an empty tail and is accepted, "SELECT 1; SELECT 2" leaves "SELECT 2" and
    // is refused, and text holding only blanks or comments compiles to no statement at all.
    if (!m_stmt || !rest.isEmpty()) {
        m_prepareError = QSqlError(QStringLiteral("Unable to prepare statement"),
                                   m_stmt ? QStringLiteral("Unable to execute multiple statements at a time")
                                          : QStringLiteral("No statement in the query"),
                                   QSqlError::StatementError);
        setLastError(m_prepareError);
        finalize();
        return false;
    }
    // Registered only after a successful compile, matching finalize(), which removes the entry
    // when it releases the statement.
    m_driver->m_results.append(this);
    m_columns = sqlite3_column_count(m_stmt);
    for (int column = 0; column < m_columns; ++column) {
        // An expression column such as count(*) has no declared type, so it becomes "" and is
        // typed as String.
        const char* declared = sqlite3_column_decltype(m_stmt, column);
        m_record.append(QSqlField(QString::fromUtf8(sqlite3_column_name(m_stmt, column)),
                                  typeOfDeclaration(QString::fromUtf8(declared ? declared : ""))));
    }
    m_insert = isInsert(query);
    return true;
}

bool SqlCipherResult::reset(const QString& query)
{
    // Binds no values, so a query holding a "?" fails with the parameter count mismatch.
    return prepare(query) && execute(QVector<QVariant>());
}

bool SqlCipherResult::exec()
{
    return execute(boundValues());
}

bool SqlCipherResult::execute(const QVector<QVariant>& values)
{
    clearRows();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_rowsAffected = -1;
    m_lastInsertId = QVariant();
    if (!m_stmt) {
        // A failed prepare is reported again here because Qt has cleared the last error before
        // calling exec().
        setLastError(m_prepareError.isValid() ? m_prepareError
                                              : QSqlError(QStringLiteral("Unable to execute statement"),
                                                          QStringLiteral("no statement prepared"),
                                                          QSqlError::StatementError));
        return false;
    }
    // Rewinds a statement that may still be part-way through the rows of an earlier run and drops
    // its old bindings before the new ones.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);

    const int parameters = sqlite3_bind_parameter_count(m_stmt);
    // The count must match exactly; values are then bound in order to SQLite's 1-based positions.
    if (parameters != values.size()) {
        setLastError(QSqlError(QStringLiteral("Unable to bind parameters"),
                               QStringLiteral("Parameter count mismatch"), QSqlError::StatementError));
        return false;
    }
    for (int i = 0; i < parameters; ++i) {
        const int rc = bindOne(m_stmt, i + 1, values.at(i));
        if (rc != SQLITE_OK) {
            setStatementError(QStringLiteral("Unable to bind parameters"), rc);
            return false;
        }
    }

    sqlite3* db = m_driver->connection();
    const int rc = sqlite3_step(m_stmt);
    // The first row is stepped here, so a statement that fails on reading reports the error from
    // exec(), and m_done is cleared so fetch() may step on.
    if (rc == SQLITE_ROW) {
        m_done = false;
        appendCurrentRow();
    } else if (rc == SQLITE_DONE) {
        m_rowsAffected = sqlite3_changes(db);
        // sqlite3_last_insert_rowid reports the connection's most recent insert, so it is read
        // only after an INSERT or REPLACE that changed rows; any other statement leaves the id
        // null.
        if (m_insert && m_rowsAffected > 0)
            m_lastInsertId = qlonglong(sqlite3_last_insert_rowid(db));
        // Resetting a finished statement leaves it ready to run again.
        sqlite3_reset(m_stmt);
    } else {
        setStatementError(QStringLiteral("Unable to execute statement"), rc);
        sqlite3_reset(m_stmt);
        return false;
    }
    // Any statement that returns columns counts as a select, even when it yields no rows.
    setSelect(m_columns > 0);
    setActive(true);
    return true;
}

void SqlCipherResult::appendCurrentRow()
{
    // A forward-only query keeps one row: with 3 columns and 3 stored values at m_firstRow 4, the
    // row is dropped and m_firstRow becomes 5 before the new row is appended.
    if (isForwardOnly() && !m_rows.isEmpty()) {
        m_firstRow += m_rows.size() / m_columns;
        m_rows.clear();
    }
    for (int column = 0; column < m_columns; ++column)
        m_rows.append(columnValue(column));
}

bool SqlCipherResult::stepRow()
{
    // Once the end is reached the statement has been reset, and stepping it again would restart it
    // from its first row, which m_done prevents.
    if (m_done || !m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        appendCurrentRow();
        return true;
    }
    m_done = true;
    // SQLITE_DONE is the normal end; any other code also ends the rows but records an error.
    if (rc != SQLITE_DONE)
        setStatementError(QStringLiteral("Unable to fetch row"), rc);
    sqlite3_reset(m_stmt);
    return false;
}

int SqlCipherResult::knownRows() const
{
    // Counts every row stepped so far, including rows a forward-only query has dropped: m_firstRow
    // 5 with 3 values of 3 columns gives 6.
    return m_columns > 0 ? m_firstRow + m_rows.size() / m_columns : 0;
}

QVariant SqlCipherResult::columnValue(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: {
        // Whole numbers stay whole: LowPrecisionDouble is Qt's default policy, and ids,
        // codes and flags read back as doubles would show as "1e+06" in views.
        const qint64 value = sqlite3_column_int64(m_stmt, column);
        // Only LowPrecisionInt32 narrows the integer to int; every other policy returns qlonglong.
        return numericalPrecisionPolicy() == QSql::LowPrecisionInt32 ? QVariant(int(value)) : QVariant(qlonglong(value));
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(m_stmt, column);
        switch (numericalPrecisionPolicy()) {
        case QSql::LowPrecisionInt32:
            // The Int32 and Int64 policies cut the fraction toward zero, so 2.7 becomes 2.
            return int(value);
        case QSql::LowPrecisionInt64:
            return qlonglong(value);
        default:
            return value;
        }
    }
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    case SQLITE_NULL:
        // A null text shows as empty in views, where a null number would show as 0.
        return QVariant(QVariant::String);
    default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        const int bytes = sqlite3_column_bytes(m_stmt, column);
        // An empty text gives a non-null empty string, unlike the null string returned for SQL
        // NULL.
        return bytes > 0 ? QString::fromUtf8(text, bytes) : QString(QLatin1String(""));
    }
    }
}

QVariant SqlCipherResult::data(int field)
{
    // at() counts from the first row ever stepped, so m_firstRow is subtracted to index the kept
    // rows; a row dropped by a forward-only query is out of range and gives an invalid value.
    const int row = at() - m_firstRow;
    if (row < 0 || field < 0 || field >= m_columns || (row + 1) * m_columns > m_rows.size())
        return QVariant();
    return m_rows.at(row * m_columns + field);
}

bool SqlCipherResult::isNull(int field)
{
    return data(field).isNull();
}

bool SqlCipherResult::fetch(int index)
{
    // Rows before m_firstRow are gone for a forward-only query, so seeking back to them fails.
    if (index < m_firstRow || !isActive() || m_columns == 0)
        return false;
    // Steps one row at a time until the wanted row is kept or the statement ends: fetch(9) with 3
    // rows known steps up to 7 more rows.
    while (index >= knownRows() && stepRow()) {
    }
    if (index >= knownRows())
        return false;
    setAt(index);
    return true;
}

bool SqlCipherResult::fetchFirst()
{
    return fetch(0);
}

bool SqlCipherResult::fetchLast()
{
    if (!isActive() || m_columns == 0)
        return false;
    // Steps to the end of the statement, after which the last known row is the last row.
    while (stepRow()) {
    }
    return knownRows() > 0 && fetch(knownRows() - 1);
}

int SqlCipherResult::size()
{
    // The row count is unknown until every row has been stepped, so -1 is returned.
    return -1;
}

int SqlCipherResult::numRowsAffected()
{
    return m_rowsAffected;
}

QVariant SqlCipherResult::lastInsertId() const
{
    return m_lastInsertId;
}

QSqlRecord SqlCipherResult::record() const
{
    // While inactive, after a failed prepare or exec, an empty record is returned.
    return isActive() ? m_record : QSqlRecord();
}

void SqlCipherResult::detachFromResultSet()
{
    // Rewinds the statement and stops further stepping; the rows already kept in m_rows stay
    // readable.
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_done = true;
}
