/*
 * Tests the SQLCipher-backed Qt SQL driver only through the public QtSql API. initTestCase
 * registers the driver, and init gives every test function and data row a fresh temporary folder.
 * makeDatabase creates a keyed file through Connection with the create option, and tests then
 * reopen it with kOptions. Connection owns one named QSqlDatabase from open to removal. The
 * options select the sqlcipher cipher in legacy mode with 4096-byte pages, and the tests show that
 * the key and the page size are both needed to read a file, whether through the driver or the
 * sqlcipher command-line tool.
 */
#include "platform/sqlcipher/sqlcipherdriver.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Options used to open an existing file. The openMissingFile rows show that without
// QSQLITE_CREATE_KEY a missing file is not created, and that with it the file is created and
// keyed.
const QString kOptions = QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; SQLCIPHER_LEGACY=1; SQLCIPHER_LEGACY_PAGE_SIZE=4096");
const QString kCreateOptions = kOptions + QStringLiteral("; QSQLITE_CREATE_KEY");
const QString kKey = QStringLiteral("testkeyz");

// One named connection per use, removed again so tests stay independent.
class Connection
{
public:
    // The counter gives every connection its own name, so a test can hold two at once, as in
    // emptyFileIsKeyed. The open result and error are kept at construction so later use of the
    // connection cannot change what the test sees.
    Connection(const QString& path, const QString& key, const QString& options)
        : m_name(QStringLiteral("tst_%1").arg(++s_counter))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(SqlCipherDriver::kDriverName), m_name);
        db.setDatabaseName(path);
        db.setPassword(key);
        db.setConnectOptions(options);
        m_opened = db.open();
        m_error = db.lastError();
    }
    // The inner scope drops the local QSqlDatabase handle before removeDatabase. Qt warns if a
    // connection is removed while handles to it still exist.
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool opened() const { return m_opened; }
    QSqlError error() const { return m_error; }
    // Passing false fetches the connection without reopening it, so tests can see that a failed or
    // closed connection stays closed.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    // Never reset, so connection names stay unique across the whole run.
    static int s_counter;
    QString m_name;
    bool m_opened = false;
    QSqlError m_error;
};
int Connection::s_counter = 0;

// Returns an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the sqlcipher tool on the file and feeds it the script on standard input. Closing the
// write channel ends its input so it can exit. Standard output and standard error come back
// together, and a marker string is returned if the tool does not start within five seconds.
QString runCli(const QString& path, const QString& script)
{
    QProcess cli;
    cli.start(QStringLiteral("sqlcipher"), {path});
    if (!cli.waitForStarted(5000))
        return QStringLiteral("<sqlcipher did not start>");
    cli.write(script.toUtf8());
    cli.closeWriteChannel();
    cli.waitForFinished(20000);
    return QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
}

} // namespace

class tst_SqlCipherDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void openMissingFile_data();
    void openMissingFile();
    void createdFileIsEncryptedAndOwnerOnly();
    void wrongKeyFailsAndLeavesFileAlone_data();
    void wrongKeyFailsAndLeavesFileAlone();
    void emptyFileIsKeyed();
    void cliReadsFileOnlyWithKeyAndPageSize();
    void bindsAndReadsValues_data();
    void bindsAndReadsValues();
    void namedPlaceholdersRepeatAndSkipLiterals();
    void activeAfterEveryStatement_data();
    void activeAfterEveryStatement();
    void lastInsertIdOnlyForInserts();
    void errorsCarrySqliteMessage_data();
    void errorsCarrySqliteMessage();
    void transactions();
    void queryModelScrollsWholeTable();
    void forwardOnlyQuery();
    void closeWithPendingQuery();
    void inMemoryDatabase();
    void tablesAndRecord();
    void qtSqlitePluginNeverLoaded();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Creates a keyed file with table t(id INTEGER PRIMARY KEY, v TEXT UNIQUE) and one row.
    QString makeDatabase(const QString& name);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_SqlCipherDriver::initTestCase()
{
    // Called twice to exercise a repeated registration. Every later test then runs against the
    // state the two calls leave.
    registerSqlCipherDriver();
    registerSqlCipherDriver();
}

void tst_SqlCipherDriver::init()
{
    // Replacing the pointer deletes the previous QTemporaryDir and its folder. Rows that reuse a
    // file name such as "keyed.db" therefore always start from a fresh file.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Returns an empty string only if the open fails. The results of the two statements are not
// checked. The connection is closed and removed when c goes out of scope, so callers open the file
// afresh. The row 'first' gets id 1.
QString tst_SqlCipherDriver::makeDatabase(const QString& name)
{
    const QString file = path(name);
    Connection c(file, kKey, kCreateOptions);
    if (!c.opened())
        return QString();
    QSqlQuery q(c.db());
    q.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT UNIQUE)"));
    q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('first')"));
    return file;
}

void tst_SqlCipherDriver::openMissingFile_data()
{
    // A folder that does not exist stops creation even with the create option. Every failed open
    // must also leave no file behind.
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("opens");
    QTest::newRow("no_create_option") << "new.db" << kOptions << false;
    QTest::newRow("create_option") << "new.db" << kCreateOptions << true;
    QTest::newRow("missing_folder") << "nofolder/new.db" << kCreateOptions << false;
}

void tst_SqlCipherDriver::openMissingFile()
{
    QFETCH(QString, relative);
    QFETCH(QString, options);
    QFETCH(bool, opens);
    Connection c(path(relative), kKey, options);
    QCOMPARE(c.opened(), opens);
    QCOMPARE(QFile::exists(path(relative)), opens);
    if (!opens) {
        // The error carries SQLite's own text and is typed as a connection error.
        QCOMPARE(c.error().databaseText(), QStringLiteral("unable to open database file"));
        QCOMPARE(c.error().type(), QSqlError::ConnectionError);
    }
}

void tst_SqlCipherDriver::createdFileIsEncryptedAndOwnerOnly()
{
    const QString file = makeDatabase(QStringLiteral("enc.db"));
    QVERIFY(!file.isEmpty());
    const QByteArray bytes = fileBytes(file);
    // An encrypted file is whole 4096-byte pages. It has no plain SQLite header and does not hold
    // the row text in the clear. Group and other permission bits must all be clear.
    QCOMPARE(bytes.size() % 4096, 0);
    QVERIFY(bytes.size() >= 4096);
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains("first"));
    QCOMPARE(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    Connection again(file, kKey, kOptions);
    QVERIFY2(again.opened(), qPrintable(again.error().text()));
    QSqlQuery q(again.db());
    QVERIFY(q.exec(QStringLiteral("SELECT v FROM t")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("first"));
}

// Every row must fail to open: a wrong key, a wrong key even with the create option (which must
// not re-key the file), the right key without the legacy page-size options, and no key at all.
void tst_SqlCipherDriver::wrongKeyFailsAndLeavesFileAlone_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("options");
    QTest::newRow("wrong_key") << "wrongkey" << kOptions;
    QTest::newRow("wrong_key_create_option") << "wrongkey" << kCreateOptions;
    QTest::newRow("right_key_default_page_size") << kKey << "QSQLITE_USE_CIPHER=sqlcipher";
    QTest::newRow("no_key") << QString() << kCreateOptions;
}

void tst_SqlCipherDriver::wrongKeyFailsAndLeavesFileAlone()
{
    QFETCH(QString, key);
    QFETCH(QString, options);
    const QString file = makeDatabase(QStringLiteral("keyed.db"));
    const QByteArray before = fileBytes(file);
    {
        Connection c(file, key, options);
        QVERIFY(!c.opened());
        QVERIFY(!c.db().isOpen());
        QVERIFY(!c.error().databaseText().isEmpty());
    }
    QCOMPARE(fileBytes(file), before);
}

void tst_SqlCipherDriver::emptyFileIsKeyed()
{
    // A zero-length file counts as new. With the create option it is keyed on open, and afterwards
    // a wrong key is refused.
    const QString file = path(QStringLiteral("empty.db"));
    {
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    {
        Connection c(file, kKey, kCreateOptions);
        QVERIFY2(c.opened(), qPrintable(c.error().text()));
        QVERIFY(QSqlQuery(c.db()).exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
    }
    QVERIFY(!fileBytes(file).startsWith("SQLite format 3"));
    Connection wrong(file, QStringLiteral("wrongkey"), kOptions);
    QVERIFY(!wrong.opened());
}

void tst_SqlCipherDriver::cliReadsFileOnlyWithKeyAndPageSize()
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
        QSKIP("the sqlcipher command-line tool is not installed");
    const QString file = makeDatabase(QStringLiteral("cli.db"));
    // Only the key together with the 4096 page size reads the row. Leaving out the page size,
    // using a wrong key or giving no key must not show "first".
    const QString keyLine = QStringLiteral("PRAGMA key = '%1';\n").arg(kKey);
    const QString pageLine = QStringLiteral("PRAGMA cipher_page_size = 4096;\n");
    const QString select = QStringLiteral("SELECT v FROM t;\n");
    QVERIFY(runCli(file, keyLine + pageLine + select).contains(QStringLiteral("first")));
    QVERIFY(!runCli(file, keyLine + select).contains(QStringLiteral("first")));
    QVERIFY(!runCli(file, QStringLiteral("PRAGMA key = 'wrongkey';\n") + pageLine + select).contains(QStringLiteral("first")));
    QVERIFY(!runCli(file, select).contains(QStringLiteral("first")));
}

void tst_SqlCipherDriver::bindsAndReadsValues_data()
{
    // storedType is SQLite's typeof() of the stored value. Integers and bools read back as
    // qlonglong, with true stored as 1. Valid dates and times are stored as ISO text, while a null
    // or impossible date such as February 30 is stored as NULL. QString() gives NULL but "" gives
    // empty text. The blob keeps its zero bytes and its length of 3.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<QVariant>("readBack");
    QTest::newRow("int") << QVariant(42) << "integer" << QVariant(qlonglong(42));
    QTest::newRow("negative_int64") << QVariant(qlonglong(-5000000000LL)) << "integer" << QVariant(qlonglong(-5000000000LL));
    QTest::newRow("bool") << QVariant(true) << "integer" << QVariant(qlonglong(1));
    QTest::newRow("double") << QVariant(0.615) << "real" << QVariant(0.615);
    QTest::newRow("hostile_text") << QVariant(QStringLiteral("O'Brien; DROP TABLE t; --")) << "text"
                                  << QVariant(QStringLiteral("O'Brien; DROP TABLE t; --"));
    QTest::newRow("placeholder_text") << QVariant(QStringLiteral(":name")) << "text" << QVariant(QStringLiteral(":name"));
    QTest::newRow("unicode_text") << QVariant(QStringLiteral("Nomvula Ngcobo-Müller")) << "text"
                                  << QVariant(QStringLiteral("Nomvula Ngcobo-Müller"));
    QTest::newRow("empty_text") << QVariant(QStringLiteral("")) << "text" << QVariant(QStringLiteral(""));
    QTest::newRow("null_text") << QVariant(QString()) << "null" << QVariant();
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << "text" << QVariant(QStringLiteral("2024-03-05"));
    QTest::newRow("null_date") << QVariant(QDate()) << "null" << QVariant();
    QTest::newRow("invalid_date") << QVariant(QDate(2023, 2, 30)) << "null" << QVariant();
    QTest::newRow("time") << QVariant(QTime(9, 5, 7)) << "text" << QVariant(QStringLiteral("09:05:07"));
    QTest::newRow("blob") << QVariant(QByteArray("\0\1\2", 3)) << "blob" << QVariant(QByteArray("\0\1\2", 3));
}

void tst_SqlCipherDriver::bindsAndReadsValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, storedType);
    QFETCH(QVariant, readBack);
    const QString file = makeDatabase(QStringLiteral("bind.db"));
    Connection c(file, kKey, kOptions);
    QSqlQuery q(c.db());
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE b (x)")));
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO b (x) VALUES (:x)")));
    q.bindValue(QStringLiteral(":x"), value);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("SELECT typeof(x), x FROM b")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), storedType);
    // A null expectation is checked through isNull, since the row stores NULL rather than a
    // comparable value.
    if (readBack.isNull()) {
        QVERIFY(q.isNull(1));
    } else {
        QCOMPARE(q.value(1), readBack);
        // QVariant compares numbers by value: the type must be checked on its own.
        QCOMPARE(QMetaType::typeName(q.value(1).userType()), QMetaType::typeName(readBack.userType()));
    }
    // Table t still exists, so the hostile text was bound as a value and not run as SQL.
    QVERIFY(c.db().tables().contains(QStringLiteral("t")));
}

void tst_SqlCipherDriver::namedPlaceholdersRepeatAndSkipLiterals()
{
    const QString file = makeDatabase(QStringLiteral("named.db"));
    Connection c(file, kKey, kOptions);
    QSqlQuery q(c.db());
    // ':b is text' is a string literal, not a placeholder. :a appears twice and both uses take the
    // one bound value, so 20 + 20 gives 40. Binding order need not follow the order of appearance.
    QVERIFY(q.prepare(QStringLiteral("SELECT ':b is text', :a + :a, :b")));
    q.bindValue(QStringLiteral(":b"), 3);
    q.bindValue(QStringLiteral(":a"), 20);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral(":b is text"));
    QCOMPARE(q.value(1).toInt(), 40);
    QCOMPARE(q.value(2).toInt(), 3);
    // The same prepared statement runs again with new values.
    q.bindValue(QStringLiteral(":a"), 1);
    QVERIFY(q.exec());
    QVERIFY(q.next());
    // Only :a was rebound, so the sum is 1 + 1 = 2 while :b keeps 3.
    QCOMPARE(q.value(1).toInt(), 2);
}

void tst_SqlCipherDriver::activeAfterEveryStatement_data()
{
    // Each statement must leave the query active after it runs. Only the SELECT reports isSelect,
    // and no row returns anything from next().
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("select");
    QTest::newRow("create") << "CREATE TABLE n (x INTEGER)" << false;
    QTest::newRow("insert") << "INSERT INTO t (v) VALUES ('second')" << false;
    QTest::newRow("update_no_row") << "UPDATE t SET v='x' WHERE id=999" << false;
    QTest::newRow("pragma") << "PRAGMA foreign_keys = ON;" << false;
    QTest::newRow("select_no_row") << "SELECT * FROM t WHERE id=999" << true;
}

void tst_SqlCipherDriver::activeAfterEveryStatement()
{
    QFETCH(QString, sql);
    QFETCH(bool, select);
    const QString file = makeDatabase(QStringLiteral("active.db"));
    Connection c(file, kKey, kOptions);
    QSqlQuery q(c.db());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    QVERIFY(q.isActive());
    QCOMPARE(q.isSelect(), select);
    QVERIFY(!q.next());
}

void tst_SqlCipherDriver::lastInsertIdOnlyForInserts()
{
    const QString file = makeDatabase(QStringLiteral("ids.db"));
    Connection c(file, kKey, kOptions);
    QSqlQuery q(c.db());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('second')")));
    // 'first' holds id 1, so the new row gets 2. An UPDATE yields no insert id, and neither does
    // an INSERT that fails on the UNIQUE column v.
    QCOMPARE(q.lastInsertId().toInt(), 2);
    QCOMPARE(q.numRowsAffected(), 1);
    QVERIFY(q.exec(QStringLiteral("UPDATE t SET v='changed' WHERE id=1")));
    QVERIFY(!q.lastInsertId().isValid());
    QCOMPARE(q.numRowsAffected(), 1);
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('second')")));
    QVERIFY(!q.lastInsertId().isValid());
}

void tst_SqlCipherDriver::errorsCarrySqliteMessage_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // The setup turns foreign keys on and creates c referencing t. The NOT NULL row reuses it only
    // for the table. Expected texts are substrings of SQLite's messages, except the two-statement
    // row, whose message comes from the driver.
    const QStringList fk = {QStringLiteral("PRAGMA foreign_keys = ON"),
                            QStringLiteral("CREATE TABLE c (id INTEGER PRIMARY KEY, t_id INTEGER NOT NULL, "
                                           "FOREIGN KEY(t_id) REFERENCES t(id))")};
    QTest::newRow("unique") << QStringList() << "INSERT INTO t (v) VALUES ('first')"
                            << "UNIQUE constraint failed: t.v";
    QTest::newRow("foreign_key") << fk << "INSERT INTO c (t_id) VALUES (77)" << "FOREIGN KEY constraint failed";
    QTest::newRow("not_null") << fk << "INSERT INTO c (t_id) VALUES (NULL)" << "NOT NULL constraint failed: c.t_id";
    QTest::newRow("syntax") << QStringList() << "SELEC 1" << "syntax error";
    QTest::newRow("missing_table") << QStringList() << "SELECT * FROM nothing" << "no such table: nothing";
    QTest::newRow("two_statements") << QStringList() << "SELECT 1; DROP TABLE t"
                                    << "Unable to execute multiple statements at a time";
}

void tst_SqlCipherDriver::errorsCarrySqliteMessage()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    const QString file = makeDatabase(QStringLiteral("errors.db"));
    Connection c(file, kKey, kOptions);
    QSqlQuery q(c.db());
    for (const QString& statement : setup)
        QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    // Prepared and direct execution report the same text.
    QVERIFY(!q.exec(sql));
    QVERIFY2(q.lastError().text().contains(expected), qPrintable(q.lastError().text()));
    QVERIFY(!q.isActive());
    q.prepare(sql);
    QVERIFY(!q.exec());
    QVERIFY2(q.lastError().text().contains(expected), qPrintable(q.lastError().text()));
    // Table t still exists after "SELECT 1; DROP TABLE t", showing the second statement never ran.
    QVERIFY(c.db().tables().contains(QStringLiteral("t")));
    // The connection stays usable.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM t")));
}

void tst_SqlCipherDriver::transactions()
{
    const QString file = makeDatabase(QStringLiteral("tx.db"));
    Connection c(file, kKey, kOptions);
    QSqlDatabase db = c.db();
    QSqlQuery q(db);
    QVERIFY(db.transaction());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('rolled back')")));
    // The rolled-back row must be gone. A second commit with no transaction open must fail. Only
    // 'first' and 'kept' remain.
    QVERIFY(db.rollback());
    QVERIFY(db.transaction());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('kept')")));
    QVERIFY(db.commit());
    QVERIFY(!db.commit());
    QVERIFY(q.exec(QStringLiteral("SELECT group_concat(v, ',') FROM t")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("first,kept"));
}

void tst_SqlCipherDriver::queryModelScrollsWholeTable()
{
    const QString file = makeDatabase(QStringLiteral("model.db"));
    Connection c(file, kKey, kOptions);
    QSqlDatabase db = c.db();
    QSqlQuery q(db);
    // The recursive query inserts 'row2' through 'row1000', and they get ids 2 to 1000 after
    // 'first', for 1000 rows. The model fetches in batches, so the loop pulls every row before
    // counting. Model row 500 therefore holds id 501.
    QVERIFY(q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i+1 FROM n WHERE i < 1000) "
                                  "INSERT INTO t (v) SELECT 'row' || i FROM n")));
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("SELECT id, v FROM t ORDER BY id"), db);
    QVERIFY(!model.lastError().isValid());
    while (model.canFetchMore())
        model.fetchMore();
    QCOMPARE(model.rowCount(), 1000);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.record().fieldName(1), QStringLiteral("v"));
    QCOMPARE(model.data(model.index(999, 1)).toString(), QStringLiteral("row1000"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("first"));
    QCOMPARE(model.data(model.index(500, 0)).toInt(), 501);

    QSqlQuery scroll(db);
    QVERIFY(scroll.exec(QStringLiteral("SELECT id FROM t ORDER BY id")));
    QVERIFY(scroll.last());
    QCOMPARE(scroll.value(0).toInt(), 1000);
    // seek() is zero-based, so index 10 is id 11. Index 1000 is past the last row, so that seek
    // fails.
    QVERIFY(scroll.seek(10));
    QCOMPARE(scroll.value(0).toInt(), 11);
    QVERIFY(scroll.previous());
    QCOMPARE(scroll.value(0).toInt(), 10);
    QVERIFY(!scroll.seek(1000));
}

void tst_SqlCipherDriver::forwardOnlyQuery()
{
    const QString file = makeDatabase(QStringLiteral("forward.db"));
    Connection c(file, kKey, kOptions);
    QSqlQuery q(c.db());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('second')")));
    // Set before exec so this SELECT runs forward-only. Rows must still come in id order.
    q.setForwardOnly(true);
    QVERIFY(q.exec(QStringLiteral("SELECT v FROM t ORDER BY id")));
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    QCOMPARE(values, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
}

void tst_SqlCipherDriver::closeWithPendingQuery()
{
    const QString file = makeDatabase(QStringLiteral("close.db"));
    Connection c(file, kKey, kOptions);
    QSqlDatabase db = c.db();
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t (v) VALUES ('second')")));
    QVERIFY(q.exec(QStringLiteral("SELECT v FROM t")));
    QVERIFY(q.next());
    // Closing the database while a SELECT is pending must deactivate the query rather than leave
    // it readable. Reopening the same connection sees both rows, because the INSERT was committed
    // automatically.
    db.close();
    QVERIFY(!q.isActive());
    QVERIFY(!q.next());
    QVERIFY(db.open());
    QSqlQuery again(db);
    QVERIFY(again.exec(QStringLiteral("SELECT count(*) FROM t")));
    QVERIFY(again.next());
    QCOMPARE(again.value(0).toInt(), 2);
}

void tst_SqlCipherDriver::inMemoryDatabase()
{
    // ":memory:" opens even with a key, and no file of that name may appear in the working folder.
    Connection c(QStringLiteral(":memory:"), kKey, kOptions);
    QVERIFY2(c.opened(), qPrintable(c.error().text()));
    QSqlQuery q(c.db());
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE m (x INTEGER)")));
    QVERIFY(!QFile::exists(QStringLiteral(":memory:")));
}

void tst_SqlCipherDriver::tablesAndRecord()
{
    const QString file = makeDatabase(QStringLiteral("record.db"));
    Connection c(file, kKey, kOptions);
    QCOMPARE(c.db().tables(), QStringList({QStringLiteral("t")}));
    const QSqlRecord record = c.db().record(QStringLiteral("t"));
    QCOMPARE(record.count(), 2);
    QCOMPARE(record.fieldName(0), QStringLiteral("id"));
    // Field types follow the declared column types: INTEGER gives Int and TEXT gives String.
    QCOMPARE(record.field(0).type(), QVariant::Int);
    QCOMPARE(record.field(1).type(), QVariant::String);
    // A table name carrying SQL yields an empty record and runs nothing, so t is still the only
    // table.
    QVERIFY(c.db().record(QStringLiteral("t\"; DROP TABLE t; --")).isEmpty());
    QCOMPARE(c.db().tables(), QStringList({QStringLiteral("t")}));
}

void tst_SqlCipherDriver::qtSqlitePluginNeverLoaded()
{
    // Qt's own SQLite plugin exports the same C symbols as SQLCipher.
    const QStringList drivers = QSqlDatabase::drivers();
    QVERIFY(drivers.contains(QLatin1String(SqlCipherDriver::kDriverName)));
    // Opening a database makes sure the driver is loaded before the mapped libraries are checked.
    const QString file = makeDatabase(QStringLiteral("plugin.db"));
    QVERIFY(!file.isEmpty());
    // Reads the process's memory map from Linux's /proc to check that neither Qt's SQLite plugin
    // nor a system libsqlite3 was loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(!mapped.contains("libqsqlite"));
    QVERIFY(!mapped.contains("libsqlite3.so"));
}

QTEST_GUILESS_MAIN(tst_SqlCipherDriver)
#include "tst_sqlcipherdriver.moc"
