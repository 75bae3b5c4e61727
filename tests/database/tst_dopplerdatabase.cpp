/*
 * Tests the behaviour shared through DopplerDatabase, using PelorianDatabase and KestruneDatabase.
 * It covers encryption and key handling, opening and reopening the default Qt SQL connection,
 * backups, the readers and their error reporting, result deletion and date formatting.
 * ProbeDatabase re-exports protected helpers so the tests can call them. Each test gets a fresh
 * temporary directory, and makeFixture gives it a small current-schema file. Paths under the
 * nonexistent "nofolder" directory make opening fail on purpose. OtherConnection from the support
 * code holds locks that make the library's reads fail.
 */
#include "database/kestrunedatabase.h"
#include "database/peloriandatabase.h"
#include "tests/support/databasetestsupport.h"

#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace dbtest;

namespace {

// Opens the protected helpers to the test.
class ProbeDatabase : public PelorianDatabase
{
public:
    using PelorianDatabase::PelorianDatabase;
    using DopplerDatabase::dateTimeToString;
    using DopplerDatabase::dateToString;
    using DopplerDatabase::getAll;
};

const QString kOwnerOnly = QStringLiteral("owner-only");

} // namespace

// Each data-driven slot takes its rows from the _data slot of the same name.
class tst_DopplerDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newFileIsEncryptedWithKeyAndPageSize();
    void configuredKeyAndOverride();
    void keyNeverLogged();
    void openFailureThenChange();
    void changeToUnopenableKeepsPath();
    void foreignKeysAfterChangeDatabase();
    void databaseHandleIsLibraryConnection();
    void destructionRemovesOpenConnection();
    void productTypes();
    void versionOrder_data();
    void versionOrder();
    void backup_data();
    void backup();
    void readers();
    void readersOnClosedConnection_data();
    void readersOnClosedConnection();
    void failedReadIsToldFromNoRow_data();
    void failedReadIsToldFromNoRow();
    void unreadVersionIsNoUpgrade();
    void heldFileIsOpenedAgainAtTheNextUse();
    void deleteResult();
    void dateTexts_data();
    void dateTexts();

private:
    // Resolves a file name inside the current test's temporary directory.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A current-schema file with patient 1 "F001", session 1 and result 1.
    void makeFixture(PelorianDatabase& db);

    // Replaced in init before every test, which deletes the previous directory and its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_DopplerDatabase::initTestCase()
{
    useTestKey();
}

void tst_DopplerDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_DopplerDatabase::cleanup()
{
    // Runs after every test, so a test that changes the key setting, as configuredKeyAndOverride
    // does, cannot affect the next one.
    useTestKey();
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
}

// Upgrades first so the inserts find their tables. Ids are fixed at 1 so tests can read by id.
// Only the listed result columns are set; the rest take their defaults or null.
void tst_DopplerDatabase::makeFixture(PelorianDatabase& db)
{
    QVERIFY(db.upgrade());
    QVERIFY(execAll({QStringLiteral("INSERT INTO patient (id, folder, name, surname, date_of_birth) "
                                    "VALUES (1, 'F001', 'Thandi', 'Mokoena', '1994-07-02')"),
                     QStringLiteral("INSERT INTO session (id, patient_id, date) VALUES (1, 1, '2024-03-05')"),
                     QStringLiteral("INSERT INTO result (id, session_id, filename, time, resistance_index) "
                                    "VALUES (1, 1, 'F001_20240305_101500.wav', '10:15:00', 0.61)")}));
}

void tst_DopplerDatabase::newFileIsEncryptedWithKeyAndPageSize()
{
    const QString file = path(QStringLiteral("pelorian.sqlite3"));
    {
        MessageCapture capture;
        PelorianDatabase db(file);
        QVERIFY(db.database().isOpen());
        QVERIFY(db.upgrade());
        // A first start: creating the file is no failure and logs none.
        QVERIFY2(!capture.contains(QStringLiteral("unable to open")),
                 qPrintable(capture.messages().join('\n')));
    }
    const QByteArray bytes = fileBytes(file);
    // At least one 4096-byte page and no plain SQLite header, so the file is stored encrypted.
    QVERIFY(bytes.size() >= 4096);
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    // No permission bits beyond owner read and write may be set.
    QCOMPARE(QFile::permissions(file) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());
    if (!haveCli())
        QSKIP("the sqlcipher command-line tool is not installed");
    // Reading the version needs both the test key and a cipher_page_size of 4096. The same key
    // without the page size fails, and so does a different key.
    const QString key = QStringLiteral("PRAGMA key = '%1';\n").arg(QLatin1String(testKey()));
    const QString pages = QStringLiteral("PRAGMA cipher_page_size = 4096;\n");
    const QString select = QStringLiteral("SELECT major_version || '.' || minor_version FROM version;\n");
    QVERIFY(runCli(file, key + pages + select).contains(QStringLiteral("1.7")));
    QVERIFY(!runCli(file, key + select).contains(QStringLiteral("1.7")));
    QVERIFY(!runCli(file, QStringLiteral("PRAGMA key = 'mevotlaz';\n") + pages + select).contains(QStringLiteral("1.7")));
}

void tst_DopplerDatabase::configuredKeyAndOverride()
{
    // Without the override the build's key is used; a different key cannot open that file.
    const QString file = path(QStringLiteral("configured.sqlite3"));
    // With the override variable unset, the file is created with the build's key.
    qunsetenv("PELORIAN_DATABASE_KEY");
    {
        PelorianDatabase db(file);
        QVERIFY(db.upgrade());
        QCOMPARE(db.version().minor, 7);
    }
    const QByteArray before = fileBytes(file);
    // Back on the test key, the file cannot be opened: the connection stays closed, version()
    // reads 0 and the file bytes are untouched.
    useTestKey();
    {
        MessageCapture capture;
        PelorianDatabase db(file);
        QVERIFY(!db.database().isOpen());
        QCOMPARE(db.version().major, 0);
    }
    QCOMPARE(fileBytes(file), before);
    if (haveCli()) {
        // The configured key with page size 4096 reads all four Pelorian tables.
        const QString script = QStringLiteral("PRAGMA key = '%1';\nPRAGMA cipher_page_size = 4096;\n"
                                              "SELECT count(*) || ' tables' FROM sqlite_master WHERE type='table';\n")
                                   .arg(QLatin1String(PELORIAN_CONFIGURED_KEY));
        QVERIFY(runCli(file, script).contains(QStringLiteral("4 tables")));
    }
}

void tst_DopplerDatabase::keyNeverLogged()
{
    // The capture spans a failed change, a successful change and an upgrade, so open errors and
    // upgrade messages are all checked for the key text.
    MessageCapture capture;
    {
        PelorianDatabase db(path(QStringLiteral("nofolder/x.sqlite3")));
        QVERIFY(!db.changeDatabase(path(QStringLiteral("nofolder/y.sqlite3"))));
        QVERIFY(db.changeDatabase(path(QStringLiteral("logged.sqlite3"))));
        QVERIFY(db.upgrade());
        // The password on the handle does not contain the key text either.
        QVERIFY(!db.database().password().contains(QLatin1String(testKey())));
    }
    // Messages must exist, or the loop below would prove nothing.
    QVERIFY(!capture.messages().isEmpty());
    for (const QString& message : capture.messages())
        QVERIFY2(!message.contains(QLatin1String(testKey())), qPrintable(message));
}

void tst_DopplerDatabase::openFailureThenChange()
{
    MessageCapture capture;
    PelorianDatabase db(path(QStringLiteral("nofolder/pelorian.sqlite3")));
    QVERIFY(!db.database().isOpen());
    // A missing file is tried once, by the attempt that may create it.
    QCOMPARE(capture.messages().size(), 1);
    QVERIFY(capture.contains(QStringLiteral("unable to open database file")));
    // The failed attempt does not create the missing folder.
    QVERIFY(!QFile::exists(path(QStringLiteral("nofolder"))));
    // changeDatabase opens the new path, and the schema then upgrades to 1.7.
    QVERIFY(db.changeDatabase(path(QStringLiteral("moved.sqlite3"))));
    QVERIFY(db.database().isOpen());
    QVERIFY(db.upgrade());
    QCOMPARE(db.version().minor, 7);
}

void tst_DopplerDatabase::changeToUnopenableKeepsPath()
{
    const QString file = path(QStringLiteral("first.sqlite3"));
    MessageCapture capture;
    PelorianDatabase db(file);
    QVERIFY(db.upgrade());
    // The failed change closes the connection. backup still copies the first file, so the old path
    // is kept as the backup source.
    QVERIFY(!db.changeDatabase(path(QStringLiteral("nofolder/second.sqlite3"))));
    QVERIFY(!db.database().isOpen());
    QVERIFY(db.backup(path(QStringLiteral("copy"))));
    QCOMPARE(fileBytes(path(QStringLiteral("copy"))), fileBytes(file));
}

void tst_DopplerDatabase::foreignKeysAfterChangeDatabase()
{
    PelorianDatabase db(path(QStringLiteral("start.sqlite3")));
    QVERIFY(db.changeDatabase(path(QStringLiteral("main.sqlite3"))));
    QVERIFY(db.upgrade());
    // Foreign keys are enforced on the connection that changeDatabase opened. A session for
    // nonexistent patient 42 is therefore refused with this message.
    QCOMPARE(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    const AddResult orphan = db.addSession(42, QDate(2024, 3, 5), QDate(), QStringLiteral("LMP"), 0.0);
    QCOMPARE(orphan.success, false);
    QCOMPARE(orphan.message, QStringLiteral("Can't add session for non-existant patient"));
}

void tst_DopplerDatabase::databaseHandleIsLibraryConnection()
{
    PelorianDatabase db(path(QStringLiteral("handle.sqlite3")));
    makeFixture(db);
    // database() returns the handle on the SQLITECIPHER driver, which plain Qt classes such as
    // QSqlQueryModel can query. The join finds the fixture's single result.
    const QSqlDatabase handle = db.database();
    QVERIFY(handle.isValid());
    QVERIFY(handle.isOpen());
    QCOMPARE(handle.driverName(), QStringLiteral("SQLITECIPHER"));
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("SELECT p.folder, r.filename FROM result AS r JOIN session AS s ON s.id=r.session_id "
                                  "JOIN patient AS p ON p.id=s.patient_id"),
                   handle);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("F001"));
}

void tst_DopplerDatabase::destructionRemovesOpenConnection()
{
    const QString name = QString::fromLatin1(QSqlDatabase::defaultConnection);
    {
        MessageCapture capture;
        // A database whose open failed leaves the default connection registered after destruction.
        PelorianDatabase closed(path(QStringLiteral("nofolder/a.sqlite3")));
    }
    QVERIFY(QSqlDatabase::contains(name));
    {
        // An open one removes the connection when destroyed, so a new object can open the same
        // file again.
        PelorianDatabase open(path(QStringLiteral("b.sqlite3")));
        QVERIFY(open.database().isOpen());
    }
    QVERIFY(!QSqlDatabase::contains(name));
    PelorianDatabase again(path(QStringLiteral("b.sqlite3")));
    QVERIFY(again.database().isOpen());
}

void tst_DopplerDatabase::productTypes()
{
    {
        PelorianDatabase pelorian(DopplerDatabase::kInMemory);
        QCOMPARE(pelorian.getType(), 1);
        QCOMPARE(QString::fromLatin1(pelorian.metaObject()->className()), QStringLiteral("PelorianDatabase"));
    }
    KestruneDatabase kestrune(DopplerDatabase::kInMemory);
    QCOMPARE(kestrune.getType(), 2);
    QVERIFY(kestrune.database().isOpen());
}

void tst_DopplerDatabase::versionOrder_data()
{
    // Each row must order lower below higher. Major outranks minor, and minor outranks patch, so
    // 1.9.9 < 2.0.0. A negative part sorts below zero.
    QTest::addColumn<QList<int>>("lower");
    QTest::addColumn<QList<int>>("higher");
    QTest::newRow("patch") << QList<int>{1, 1, 0} << QList<int>{1, 1, 1};
    QTest::newRow("minor_over_patch") << QList<int>{1, 1, 1} << QList<int>{1, 2, 0};
    QTest::newRow("major_over_minor") << QList<int>{1, 9, 9} << QList<int>{2, 0, 0};
    QTest::newRow("negative_below_zero") << QList<int>{1, -1, 0} << QList<int>{1, 0, 0};
}

void tst_DopplerDatabase::versionOrder()
{
    QFETCH(QList<int>, lower);
    QFETCH(QList<int>, higher);
    const DatabaseVersion a{lower[0], lower[1], lower[2]};
    const DatabaseVersion b{higher[0], higher[1], higher[2]};
    QVERIFY(a < b);
    QVERIFY(!(b < a));
    QVERIFY(a != b);
    QVERIFY(a == (DatabaseVersion{lower[0], lower[1], lower[2]}));
    // A QMap keyed by version iterates in version order, so the lower version's value comes first
    // even though it was inserted second.
    QMap<DatabaseVersion, int> ordered{{b, 2}, {a, 1}};
    QCOMPARE(ordered.first(), 1);
}

void tst_DopplerDatabase::backup_data()
{
    // Three cases: a plain copy succeeds; an existing target is refused and left as it was; an
    // in-memory database reports success without writing a file or logging anything.
    QTest::addColumn<bool>("inMemory");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("expected");
    QTest::newRow("copy") << false << false << true;
    QTest::newRow("target_exists") << false << true << false;
    QTest::newRow("in_memory") << true << false << true;
}

void tst_DopplerDatabase::backup()
{
    QFETCH(bool, inMemory);
    QFETCH(bool, targetExists);
    QFETCH(bool, expected);
    const QString file = inMemory ? DopplerDatabase::kInMemory : path(QStringLiteral("source.sqlite3"));
    const QString target = path(QStringLiteral("source.backup"));
    // Pre-creates the target with known content, to show it is not overwritten.
    if (targetExists) {
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }
    PelorianDatabase db(file);
    makeFixture(db);
    MessageCapture capture;
    QCOMPARE(db.backup(target), expected);
    if (inMemory) {
        QVERIFY(!QFile::exists(target));
        QVERIFY(capture.messages().isEmpty());
    } else if (targetExists) {
        QCOMPARE(fileBytes(target), QByteArray("keep me"));
    } else {
        // The copy equals the source byte for byte and denies read to group and others, and the
        // log names both paths.
        QCOMPARE(fileBytes(target), fileBytes(file));
        QCOMPARE(QFile::permissions(target) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(capture.contains(QStringLiteral("Backing up datebase at %1 to %2").arg(file, target)));
    }
}

void tst_DopplerDatabase::readers()
{
    ProbeDatabase db(path(QStringLiteral("readers.sqlite3")));
    makeFixture(db);

    const QVariantMap patient = db.getPatient(QStringLiteral("F001"));
    QCOMPARE(patient.value(QStringLiteral("id")).toInt(), 1);
    QCOMPARE(patient.value(QStringLiteral("date_of_birth")).toString(), QStringLiteral("1994-07-02"));
    // Every column, also those added by later versions, and nulls where nothing was stored.
    QCOMPARE(patient.keys(), (QStringList{"date_of_birth", "folder", "hprn", "id", "idnumber", "name", "prevexam",
                                          "surname"}));
    QVERIFY(patient.value(QStringLiteral("hprn")).isNull());
    // Whole numbers come back whole, reals as reals, dates as their stored text.
    QCOMPARE(patient.value(QStringLiteral("id")).userType(), int(QMetaType::LongLong));
    QCOMPARE(db.getResult(1).value(QStringLiteral("resistance_index")).userType(), int(QMetaType::Double));
    QCOMPARE(patient.value(QStringLiteral("date_of_birth")).userType(), int(QMetaType::QString));
    // Folder lookup is case-sensitive: "f001" finds nothing.
    QVERIFY(db.getPatient(QStringLiteral("f001")).isEmpty());
    QVERIFY(db.getPatient(QStringLiteral("nobody")).isEmpty());
    QCOMPARE(db.getPatient(1).value(QStringLiteral("folder")).toString(), QStringLiteral("F001"));

    QCOMPARE(db.getSessionId(1, QDate(2024, 3, 5)), 1);
    // An unmatched date or a null QDate both give kInvalidId.
    QCOMPARE(db.getSessionId(1, QDate(2024, 3, 6)), DopplerDatabase::kInvalidId);
    QCOMPARE(db.getSessionId(1, QDate()), DopplerDatabase::kInvalidId);
    QCOMPARE(db.getAnySession(1).value(QStringLiteral("id")).toInt(), 1);
    QVERIFY(db.getAnySession(2).isEmpty());
    QCOMPARE(db.getSession(1).value(QStringLiteral("date")).toString(), QStringLiteral("2024-03-05"));

    QCOMPARE(db.getResultId(QStringLiteral("F001_20240305_101500.wav")), 1);
    QCOMPARE(db.getResultId(QStringLiteral("unknown.wav")), DopplerDatabase::kInvalidId);
    QCOMPARE(db.getResult(1).value(QStringLiteral("resistance_index")).toDouble(), 0.61);
    QCOMPARE(db.getResult(1).value(QStringLiteral("time")).toString(), QStringLiteral("10:15:00"));
    QCOMPARE(db.getAllResults(1).size(), 1);
    // A session with no results gives an empty vector.
    QCOMPARE(db.getAllResults(7).size(), 0);

    MessageCapture capture;
    // getAll with an empty second argument fails. The failure comes back as a vector holding one
    // empty map, not an empty vector, and is logged with the table name.
    const QVector<QVariantMap> failed = db.getAll(QStringLiteral("patient"), {});
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().isEmpty());
    QVERIFY(capture.contains(QStringLiteral("Failed to get patient: ")));
}

void tst_DopplerDatabase::readersOnClosedConnection_data()
{
    QTest::addColumn<int>("verbosity");
    QTest::addColumn<bool>("logged");
    QTest::newRow("verbose") << 1 << true;
    QTest::newRow("quiet") << 0 << false;
}

void tst_DopplerDatabase::readersOnClosedConnection()
{
    QFETCH(int, verbosity);
    QFETCH(bool, logged);
    ProbeDatabase db(path(QStringLiteral("closed.sqlite3")));
    makeFixture(db);
    db.setVerbosity(verbosity);
    MessageCapture capture;
    // The failed change leaves the connection closed. capture.clear() then drops its open-error
    // messages before the readers run.
    QVERIFY(!db.changeDatabase(path(QStringLiteral("nofolder/x.sqlite3"))));
    capture.clear();
    // On the closed connection each reader falls back: an empty map, kInvalidId, one empty map
    // from getAllResults, and version major 0. The read failure is logged only at verbosity 1.
    QVERIFY(db.getPatient(1).isEmpty());
    QCOMPARE(db.getResultId(QStringLiteral("F001_20240305_101500.wav")), DopplerDatabase::kInvalidId);
    QCOMPARE(db.getAllResults(1), QVector<QVariantMap>{QVariantMap()});
    QCOMPARE(db.version().major, 0);
    QCOMPARE(capture.contains(QStringLiteral("Failed to get patient: ")), logged);
    // A failed delete is a warning whatever the verbosity, and no signal.
    QSignalSpy deleted(&db, &DopplerDatabase::resultDeleted);
    capture.clear();
    QVERIFY(!db.deleteResult(1));
    QCOMPARE(deleted.count(), 0);
    QVERIFY(!capture.messages().isEmpty());
}

void tst_DopplerDatabase::failedReadIsToldFromNoRow_data()
{
    QTest::addColumn<QString>("held");      // what another connection holds
    QTest::addColumn<QString>("statement"); // run on the library's connection first
    QTest::addColumn<QString>("error");
    // Two ways a read of a stored row can fail: another connection holds an exclusive lock, or the
    // table is renamed away on the library's own connection.
    QTest::newRow("held_exclusively_elsewhere") << "BEGIN EXCLUSIVE"
                                                << ""
                                                << "database is locked";
    QTest::newRow("table_missing") << ""
                                   << "ALTER TABLE patient RENAME TO gone"
                                   << "no such table: patient";
}

void tst_DopplerDatabase::failedReadIsToldFromNoRow()
{
    QFETCH(QString, held);
    QFETCH(QString, statement);
    QFETCH(QString, error);
    PelorianDatabase db(path(QStringLiteral("busy.sqlite3")));
    db.setVerbosity(0);
    makeFixture(db);
    // A lookup that finds no row is not an error, so lastReadError stays empty.
    QVERIFY(db.getPatient(QStringLiteral("nobody")).isEmpty());
    QCOMPARE(db.lastReadError(), QString());

    OtherConnection other;
    if (!held.isEmpty())
        QVERIFY(other.exec(held));
    if (!statement.isEmpty())
        QVERIFY(execAll({statement}));
    // The stored patient reads as no row, and the library says it was no answer.
    QVERIFY(db.getPatient(1).isEmpty());
    QCOMPARE(db.lastReadError(), error);
    // Another table still reads, and a read that ran clears the error.
    QCOMPARE(db.getSessionId(1, QDate(2024, 3, 5)),
             held.isEmpty() ? 1 : DopplerDatabase::kInvalidId);
    QCOMPARE(db.lastReadError(), held.isEmpty() ? QString() : error);

    // Frees the lock and restores the table name. The next read succeeds and clears the error, and
    // a row that is simply missing leaves it empty.
    other.release();
    if (!statement.isEmpty())
        QVERIFY(execAll({QStringLiteral("ALTER TABLE gone RENAME TO patient")}));
    QCOMPARE(db.getPatient(1).value(QStringLiteral("folder")).toString(), QStringLiteral("F001"));
    QCOMPARE(db.lastReadError(), QString());
    QVERIFY(db.getPatient(2).isEmpty());
    QCOMPARE(db.lastReadError(), QString());
}

void tst_DopplerDatabase::unreadVersionIsNoUpgrade()
{
    PelorianDatabase db(path(QStringLiteral("version.sqlite3")));
    db.setVerbosity(0);
    // A new file has no version table: no schema yet, which is no failure.
    QCOMPARE(db.version().major, 0);
    QCOMPARE(db.lastReadError(), QString());
    QVERIFY(db.upgrade());
    // Marks the file as 1.5, so an upgrade would have steps to run.
    QVERIFY(execAll({QStringLiteral("UPDATE version SET minor_version = 5")}));

    // Read as 0.0.0, the file would be given every script from the first on.
    OtherConnection other;
    // With the file locked elsewhere, version() reads 0 but lastReadError tells it apart from a
    // missing table, and upgrade refuses to start.
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    MessageCapture capture;
    QCOMPARE(db.version().major, 0);
    QCOMPARE(db.lastReadError(), QStringLiteral("database is locked"));
    QVERIFY(!db.upgrade());
    QVERIFY(capture.contains(QStringLiteral(
        "Database upgrade not started: the version could not be read: database is locked")));
    other.release();
    QCOMPARE(db.version().minor, 5);
    // The refused upgrade made no backup.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.backup")}, QDir::Files),
             QStringList());
    // Once unlocked, the upgrade runs from 1.5 to 1.7.
    QVERIFY(db.upgrade());
    QCOMPARE(db.version().minor, 7);
}

void tst_DopplerDatabase::heldFileIsOpenedAgainAtTheNextUse()
{
    const QString file = path(QStringLiteral("held.sqlite3"));
    {
        PelorianDatabase first(file);
        first.setVerbosity(0);
        makeFixture(first);
        QVERIFY(execAll({QStringLiteral("UPDATE version SET minor_version = 5")}));
    }
    // Another program holds the file from before the start until after it.
    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), QStringLiteral("holder"));
    holder.setDatabaseName(file);
    holder.setPassword(QString::fromLatin1(testKey()));
    // sqlcipher in legacy mode with page size 4096 and the test key lets this second connection
    // read the encrypted file and take its exclusive lock.
    holder.setConnectOptions(
        QStringLiteral("QSQLITE_USE_CIPHER=sqlcipher; SQLCIPHER_LEGACY=1; SQLCIPHER_LEGACY_PAGE_SIZE=4096"));
    QVERIFY(holder.open());
    QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    {
        MessageCapture capture;
        QElapsedTimer clock;
        clock.start();
        PelorianDatabase db(file);
        db.setVerbosity(0);
        // One busy wait, not one per open attempt.
        QVERIFY2(clock.elapsed() < 7000, qPrintable(QString::number(clock.elapsed())));
        // upgrade fails because the version cannot be read. Every read path then reports "database
        // is locked": the reader, openError, and execRead on a query built on database().
        QVERIFY(!db.upgrade());
        QCOMPARE(db.lastReadError(), QStringLiteral("database is locked"));
        QVERIFY(db.getPatient(1).isEmpty());
        QCOMPARE(db.lastReadError(), QStringLiteral("database is locked"));
        QCOMPARE(db.openError(), QStringLiteral("database is locked"));
        QSqlQuery own(db.database());
        QVERIFY(!db.execRead(own, QStringLiteral("SELECT count(*) FROM patient")));
        QCOMPARE(db.lastReadError(), QStringLiteral("database is locked"));

        // ROLLBACK frees the file. Waiting kReopenPauseMs plus 200 ms lets the library's reopen
        // pause pass before the next use.
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
        QTest::qWait(DopplerDatabase::kReopenPauseMs + 200);
        // Read as it is stored, and given the schema steps asked for while it was held.
        QCOMPARE(db.getPatient(1).value(QStringLiteral("folder")).toString(), QStringLiteral("F001"));
        QCOMPARE(db.lastReadError(), QString());
        QCOMPARE(db.openError(), QString());
        QCOMPARE(db.version().minor, 7);
        QSqlQuery again(db.database());
        // execRead on a fresh query over the reopened handle succeeds and counts the fixture's one
        // patient.
        QVERIFY(db.execRead(again, QStringLiteral("SELECT count(*) FROM patient")));
        QVERIFY(again.next());
        QCOMPARE(again.value(0).toInt(), 1);
    }
    // Closes and drops the handle before removeDatabase, so no QSqlDatabase still refers to the
    // holder connection.
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

void tst_DopplerDatabase::deleteResult()
{
    PelorianDatabase db(path(QStringLiteral("delete.sqlite3")));
    makeFixture(db);
    QSignalSpy deleted(&db, &DopplerDatabase::resultDeleted);
    // Deleting an id that does not exist still returns true and emits resultDeleted, and the row
    // count stays at 1.
    QVERIFY(db.deleteResult(99));
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM result")).toInt(), 1);
    // Deleting result 1 emits again, removes the result and leaves its session in place.
    QVERIFY(db.deleteResult(1));
    QCOMPARE(deleted.count(), 2);
    QVERIFY(db.getResult(1).isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM session")).toInt(), 1);
}

void tst_DopplerDatabase::dateTexts_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("full");
    // Parts are zero-padded, so 7:04:09 on 5 March becomes "2024-03-05 07:04:09". A null QDateTime
    // gives empty strings for both helpers.
    QTest::newRow("leading_zeros") << QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9)) << "2024-03-05"
                                   << "2024-03-05 07:04:09";
    QTest::newRow("null") << QDateTime() << "" << "";
}

void tst_DopplerDatabase::dateTexts()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(QString, date);
    QFETCH(QString, full);
    // An in-memory database is enough to call the formatting helpers.
    ProbeDatabase db(DopplerDatabase::kInMemory);
    QCOMPARE(db.dateToString(dateTime.date()), date);
    QCOMPARE(db.dateTimeToString(dateTime), full);
}

QTEST_GUILESS_MAIN(tst_DopplerDatabase)
#include "tst_dopplerdatabase.moc"
