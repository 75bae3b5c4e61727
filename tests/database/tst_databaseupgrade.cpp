#include "database/kestrunedatabase.h"
#include "database/peloriandatabase.h"
#include "tests/support/databasetestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace dbtest;

namespace {

// Lists the table's column names in declaration order, as the driver's record reports them. The
// false argument stops QSqlDatabase::database from opening the connection, so a closed connection
// or an unknown table gives an empty list.
QStringList columns(const QString& table)
{
    QStringList names;
    const QSqlRecord record =
        QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false).record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

QStringList column(const QString& pragma, int index)
{
    QStringList values;
    QSqlQuery query(QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false));
    query.exec(pragma);
    while (query.next())
        values << query.value(index).toString();
    return values;
}

// A table as the file declares it: "name TYPE [NOT NULL] [DEFAULT v] [PK]" per column, then
// its foreign keys and UNIQUE constraints.
QString describe(const QString& table)
{
    QStringList parts;
    QSqlQuery info(QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false));
    info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (info.next()) {
        // table_info rows are cid, name, type, notnull, dflt_value and pk, so columns 1 and 2 give
        // "name TYPE".
        QString text = info.value(1).toString() + QLatin1Char(' ') + info.value(2).toString();
        if (info.value(3).toInt())
            text += QStringLiteral(" NOT NULL");
        // dflt_value is SQL NULL when no default is declared. A declared default keeps its quotes,
        // giving DEFAULT '12:00:00'.
        if (!info.value(4).isNull())
            text += QStringLiteral(" DEFAULT ") + info.value(4).toString();
        if (info.value(5).toInt())
            text += QStringLiteral(" PK");
        parts << text;
    }
    // foreign_key_list columns 2, 3 and 4 are the parent table, the child column and the parent
    // column. The three separate runs line up row by row, giving for example "FK
    // session_id->session.id".
    const QStringList referenced = column(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table), 2);
    const QStringList from = column(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table), 3);
    const QStringList to = column(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table), 4);
    for (int i = 0; i < referenced.size(); ++i)
        parts << QStringLiteral("FK %1->%2.%3").arg(from[i], referenced[i], to[i]);
    // index_list gives the index name in column 1 and the unique flag in column 2. Only unique
    // indexes are described, with their column names from index_info column 2 in index order, so
    // UNIQUE(patient_id, date) keeps that order.
    const QStringList indexes = column(QStringLiteral("PRAGMA index_list(%1)").arg(table), 1);
    const QStringList unique = column(QStringLiteral("PRAGMA index_list(%1)").arg(table), 2);
    for (int i = 0; i < indexes.size(); ++i)
        if (unique[i] == QLatin1String("1"))
            parts << QStringLiteral("UNIQUE(%1)")
                         .arg(column(QStringLiteral("PRAGMA index_info(%1)").arg(indexes[i]), 2).join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(", "));
}

// Formats a version as major.minor.patch, so {1, 10, 0} becomes "1.10.0". The result is compared
// as text with the step lists and the log messages.
QString versionText(const DatabaseVersion& v)
{
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch);
}

// A file as the main program left it at schema 1.5.0, with one examination in it.
const QStringList kSchema150 = {
    "CREATE TABLE version (major_version INTEGER, minor_version INTEGER, patch INTEGER)",
    "INSERT INTO version VALUES (1, 5, 0)",
    "CREATE TABLE patient (id INTEGER PRIMARY KEY, folder TEXT UNIQUE, name TEXT, surname TEXT, date_of_birth TEXT)",
    "CREATE TABLE session (id INTEGER PRIMARY KEY, patient_id INTEGER NOT NULL, date TEXT NOT NULL, "
    "expected_date_of_delivery TEXT, estimation_method TEXT, symphysis_fundal REAL, "
    "FOREIGN KEY(patient_id) REFERENCES patient(id), UNIQUE(patient_id, date))",
    "CREATE TABLE result (id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL, filename TEXT, resistance_index REAL, "
    "pulsatility_index REAL, sd_ratio REAL, heart_rate REAL, note TEXT, "
    "FOREIGN KEY(session_id) REFERENCES session(id), UNIQUE(filename))",
    "ALTER TABLE result ADD COLUMN time TEXT NOT NULL DEFAULT '12:00:00'",
    "ALTER TABLE result ADD COLUMN examiner TEXT",
    "ALTER TABLE result ADD COLUMN institution TEXT",
    "ALTER TABLE result ADD COLUMN probe_sn TEXT",
    "ALTER TABLE result ADD COLUMN sw_version TEXT",
    "ALTER TABLE result ADD COLUMN frequency REAL",
    "ALTER TABLE result ADD COLUMN power REAL",
    "INSERT INTO patient VALUES (1, 'F001', 'Thandi', 'O''Brien', '1994-07-02')",
    "INSERT INTO session VALUES (1, 1, '2023-11-20', '2024-03-01', 'LMP', 28.5)",
    "INSERT INTO result VALUES (1, 1, 'F001_20231120_093000.wav', 0.62, 1.1, 2.6, 141, 'first visit', '09:30:00', "
    "'Sister Dube', 'Clinic A', 'SN42', '1.13.0', 3.5, 12.0)"};

} // namespace

// Each data-driven slot takes its rows from the _data slot of the same name. Every slot works only
// on files inside the test's own temporary directory.
class tst_DatabaseUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newFileReachesFinalVersion_data();
    void newFileReachesFinalVersion();
    void declaredSchema_data();
    void declaredSchema();
    void upToDateFileIsLeftAlone();
    void olderFileIsBackedUpThenUpgraded_data();
    void olderFileIsBackedUpThenUpgraded();
    void lostVersionTableIsRebuilt();
    void failedStepIsRolledBackAndNotRecorded();
    void failedVersionRecordWarnsWithItsReason_data();
    void failedVersionRecordWarnsWithItsReason();
    void emptyStatementsAreSkipped();
    void busyDatabaseFailsTheStepBeforeItRuns();

private:
    // Resolves a file name inside the current test's temporary directory, so no file carries over
    // between tests.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Replaced in init before every test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_DatabaseUpgrade::initTestCase()
{
    // Runs once, before any test creates a database object.
    useTestKey();
}

void tst_DatabaseUpgrade::init()
{
    // Assigning a new directory destroys the previous QTemporaryDir, which removes its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_DatabaseUpgrade::cleanup()
{
    // Runs after the test's database objects have gone out of scope. Removing the default
    // connection by name lets the next test's constructor add it afresh.
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
}

// Each row names a product and what a brand-new file must show after one upgrade call. Pelorian
// runs eight steps to 1.7.0; Kestrune runs eleven to 1.9.0, including patch step 1.1.1. The tables
// lists are in the order QSqlDatabase::tables returns them.
void tst_DatabaseUpgrade::newFileReachesFinalVersion_data()
{
    QTest::addColumn<bool>("kestrune");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("patient");
    QTest::addColumn<QStringList>("session");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("pelorian") << false
                              << QStringList{"1.0.0", "1.1.0", "1.2.0", "1.3.0", "1.4.0", "1.5.0", "1.6.0", "1.7.0"}
                              << QStringList{"id", "folder", "name", "surname", "date_of_birth", "idnumber", "hprn",
                                             "prevexam"}
                              << QStringList{"id", "patient_id", "date", "expected_date_of_delivery",
                                             "estimation_method", "symphysis_fundal"}
                              << QStringList{"id", "session_id", "filename", "resistance_index", "pulsatility_index",
                                             "sd_ratio", "heart_rate", "note", "time", "examiner", "institution",
                                             "probe_sn", "sw_version", "frequency", "power", "outcome"}
                              << QStringList{"patient", "result", "session", "version"};
    QTest::newRow("kestrune") << true
                              << QStringList{"1.0.0", "1.1.0", "1.1.1", "1.2.0", "1.3.0", "1.4.0", "1.5.0", "1.6.0",
                                             "1.7.0", "1.8.0", "1.9.0"}
                              << QStringList{"id", "folder", "name", "surname", "date_of_birth", "gender", "race"}
                              << QStringList{"id", "patient_id", "date"}
                              << QStringList{"id", "session_id", "filename", "resistance_index", "pulsatility_index",
                                             "sd_ratio", "heart_rate", "note", "time", "examiner", "institution",
                                             "probe_sn", "sw_version", "frequency", "power", "side", "site",
                                             "markermode", "markers", "sys_shift", "dia_shift"}
                              << QStringList{"cvhistory", "patient", "result", "session", "version"};
}

void tst_DatabaseUpgrade::newFileReachesFinalVersion()
{
    QFETCH(bool, kestrune);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, patient);
    QFETCH(QStringList, session);
    QFETCH(QStringList, result);
    QFETCH(QStringList, tables);
    const QString file = path(QStringLiteral("new.sqlite3"));
    // Held through the base class, so version() and database() are checked the same way for both
    // products.
    std::unique_ptr<DopplerDatabase> db;
    // Created before the constructor, so messages from opening the file are captured as well.
    MessageCapture capture;
    bool upgraded = false;
    if (kestrune) {
        auto k = std::make_unique<KestruneDatabase>(file);
        upgraded = k->upgrade();
        db = std::move(k);
    } else {
        auto p = std::make_unique<PelorianDatabase>(file);
        upgraded = p->upgrade();
        db = std::move(p);
    }
    QVERIFY(upgraded);
    // The step version is the last space-separated word of each "Executing upgrade script for
    // version X" line. ran therefore lists the steps in the order they ran.
    QStringList ran;
    for (const QString& message : capture.messages())
        if (message.startsWith(QLatin1String("Executing upgrade script for version ")))
            ran << message.section(QLatin1Char(' '), -1);
    QCOMPARE(ran, steps);
    QVERIFY(!capture.contains(QStringLiteral("Failed")));
    // A new file has nothing to back up.
    QVERIFY(!capture.contains(QStringLiteral("Backing up")));
    QCOMPARE(versionText(db->version()), steps.last());
    // After every step the version table holds exactly one row, and its patch is 0 even though
    // Kestrune passed through 1.1.1.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) || ':' || patch FROM version")).toString(), QStringLiteral("1:0"));
    QCOMPARE(db->database().tables(), tables);
    QCOMPARE(columns(QStringLiteral("patient")), patient);
    QCOMPARE(columns(QStringLiteral("session")), session);
    QCOMPARE(columns(QStringLiteral("result")), result);
    // Only the database file is in the directory: no backup or side file was left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("new.sqlite3")});
}

// Expected describe() output for each table. resultHead and resultTail hold the result columns
// both products share. Each result row puts its product's own columns between them, with no comma
// before resultTail's leading ", FK".
void tst_DatabaseUpgrade::declaredSchema_data()
{
    QTest::addColumn<bool>("kestrune");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("declared");
    // The version table declares no key and no constraints.
    const QString version = "major_version INTEGER, minor_version INTEGER, patch INTEGER";
    const QString resultHead = "id INTEGER PK, session_id INTEGER NOT NULL, filename TEXT, resistance_index REAL, "
                               "pulsatility_index REAL, sd_ratio REAL, heart_rate REAL, note TEXT, "
                               "time TEXT NOT NULL DEFAULT '12:00:00', examiner TEXT, institution TEXT, probe_sn TEXT, "
                               "sw_version TEXT, frequency REAL, power REAL, ";
    const QString resultTail = ", FK session_id->session.id, UNIQUE(filename)";
    QTest::newRow("pelorian_version") << false << "version" << version;
    QTest::newRow("pelorian_patient")
        << false << "patient"
        << "id INTEGER PK, folder TEXT, name TEXT, surname TEXT, date_of_birth TEXT, idnumber TEXT, hprn TEXT, "
           "prevexam INTEGER, UNIQUE(folder)";
    QTest::newRow("pelorian_session")
        << false << "session"
        << "id INTEGER PK, patient_id INTEGER NOT NULL, date TEXT NOT NULL, expected_date_of_delivery TEXT, "
           "estimation_method TEXT, symphysis_fundal REAL, FK patient_id->patient.id, UNIQUE(patient_id, date)";
    QTest::newRow("pelorian_result") << false << "result" << resultHead + "outcome INTEGER" + resultTail;
    QTest::newRow("kestrune_version") << true << "version" << version;
    QTest::newRow("kestrune_patient")
        << true << "patient"
        << "id INTEGER PK, folder TEXT, name TEXT, surname TEXT, date_of_birth TEXT, gender INTEGER, race INTEGER, "
           "UNIQUE(folder)";
    QTest::newRow("kestrune_session")
        << true << "session"
        << "id INTEGER PK, patient_id INTEGER NOT NULL, date TEXT NOT NULL, FK patient_id->patient.id, "
           "UNIQUE(patient_id, date)";
    QTest::newRow("kestrune_result")
        << true << "result"
        << resultHead + "side INTEGER, site TEXT, markermode INTEGER, markers TEXT, sys_shift REAL, dia_shift REAL"
               + resultTail;
    QTest::newRow("kestrune_cvhistory")
        << true << "cvhistory"
        << "id INTEGER PK, session_id INTEGER NOT NULL, weight REAL, height REAL, exercise INTEGER, diet INTEGER, "
           "smoking_cig INTEGER, smoking_yrs INTEGER, alcohol INTEGER, bp_sys INTEGER, bp_dia INTEGER, "
           "heart_rate INTEGER, resp_rate INTEGER, temperature REAL, glucose REAL, ldl REAL, hdl REAL, "
           "medication TEXT, general_exam INTEGER, conditions INTEGER, symptoms INTEGER, events INTEGER, "
           "FK session_id->session.id, UNIQUE(session_id)";
}

// The product object is a temporary destroyed at the end of its statement. reader then opens the
// same file on the default connection that describe() uses, whichever product built it.
void tst_DatabaseUpgrade::declaredSchema()
{
    QFETCH(bool, kestrune);
    QFETCH(QString, table);
    QFETCH(QString, declared);
    const QString file = path(QStringLiteral("schema.sqlite3"));
    if (kestrune)
        QVERIFY(KestruneDatabase(file).upgrade());
    else
        QVERIFY(PelorianDatabase(file).upgrade());
    PelorianDatabase reader(file);
    QCOMPARE(describe(table), declared);
}

void tst_DatabaseUpgrade::upToDateFileIsLeftAlone()
{
    const QString file = path(QStringLiteral("current.sqlite3"));
    PelorianDatabase db(file);
    QVERIFY(db.upgrade());
    // Snapshot taken after the first upgrade. The second upgrade must log nothing, leave the bytes
    // unchanged and make no backup, so the directory still holds a single file.
    const QByteArray before = fileBytes(file);
    MessageCapture capture;
    QVERIFY(db.upgrade());
    QVERIFY(capture.messages().isEmpty());
    QCOMPARE(fileBytes(file), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 1);
}

void tst_DatabaseUpgrade::olderFileIsBackedUpThenUpgraded_data()
{
    QTest::addColumn<int>("verbosity");
    QTest::newRow("verbose") << 1;
    QTest::newRow("quiet") << 0;
}

void tst_DatabaseUpgrade::olderFileIsBackedUpThenUpgraded()
{
    QFETCH(int, verbosity);
    const QString file = path(QStringLiteral("old.sqlite3"));
    {
        PelorianDatabase creator(file);
        QVERIFY(execAll(kSchema150));
    }
    // The exact 1.5.0 file, which the backup must match byte for byte.
    const QByteArray stored = fileBytes(file);
    PelorianDatabase db(file);
    // version() reads the hand-made version row before any upgrade.
    QCOMPARE(versionText(db.version()), QStringLiteral("1.5.0"));
    db.setVerbosity(verbosity);
    MessageCapture capture;
    QVERIFY(db.upgrade());

    // The backup name is the file name plus .v<old version>.backup, here
    // old.sqlite3.v1.5.0.backup.
    const QString backup = file + QStringLiteral(".v1.5.0.backup");
    QCOMPARE(fileBytes(backup), stored);
    // Neither group nor others may read the backup.
    QCOMPARE(QFile::permissions(backup) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    if (verbosity == 0) {
        // The backup and upgrade messages are the library's debug messages.
        QVERIFY2(capture.messages().isEmpty(), qPrintable(capture.messages().join('\n')));
    } else {
        QVERIFY(capture.messages().first().startsWith(QStringLiteral("Backing up datebase at ")));
        // Steps run only above the stored version: 1.5.0 is not executed, 1.6.0 is, and the final
        // message names 1.7.0.
        QVERIFY(!capture.contains(QStringLiteral("Executing upgrade script for version 1.5.0")));
        QVERIFY(capture.contains(QStringLiteral("Executing upgrade script for version 1.6.0")));
        QVERIFY(capture.contains(QStringLiteral("App database successfully upgraded to version 1.7.0")));
    }
    QCOMPARE(versionText(db.version()), QStringLiteral("1.7.0"));

    // The 1.5.0 data survives. The doubled quote in the insert is stored as a single apostrophe,
    // and idnumber, a later column, reads as null for the old row.
    const QVariantMap patient = db.getPatient(QStringLiteral("F001"));
    QCOMPARE(patient.value(QStringLiteral("surname")).toString(), QStringLiteral("O'Brien"));
    QVERIFY(patient.value(QStringLiteral("idnumber")).isNull());
    QCOMPARE(db.getSession(1, QDate(2023, 11, 20)).value(QStringLiteral("symphysis_fundal")).toDouble(), 28.5);
    const QVariantMap result = db.getResult(QStringLiteral("F001_20231120_093000.wav"));
    QCOMPARE(result.value(QStringLiteral("examiner")).toString(), QStringLiteral("Sister Dube"));
    QCOMPARE(result.value(QStringLiteral("heart_rate")).toDouble(), 141.0);
    QVERIFY(result.value(QStringLiteral("outcome")).isNull());

    // A later upgrade never replaces that backup.
    QVERIFY(db.updateResult(1, 0.7, 1.2, 2.7, 140, QStringLiteral("changed"), 1).success);
    QVERIFY(!db.backup(backup));
    QCOMPARE(fileBytes(backup), stored);
}

void tst_DatabaseUpgrade::lostVersionTableIsRebuilt()
{
    const QString file = path(QStringLiteral("lost.sqlite3"));
    PelorianDatabase db(file);
    QVERIFY(db.upgrade());
    // Adds a user row, then drops the version table, so the file looks unversioned while already
    // holding the current schema.
    QVERIFY(execAll({QStringLiteral("INSERT INTO patient (folder, name) VALUES ('F009', 'Lerato')"),
                     QStringLiteral("DROP TABLE version")}));
    // With no version table, version() reads 0.0.0.
    QCOMPARE(versionText(db.version()), QStringLiteral("0.0.0"));
    MessageCapture capture;
    // Every step is replayed from the first. Steps whose objects already exist log "Failed" lines,
    // yet upgrade returns true, makes no backup for a 0.0.0 file, ends with one version row at
    // 1.7.0 and keeps the existing patient row.
    QVERIFY(db.upgrade());
    QVERIFY(capture.contains(QStringLiteral("Failed: table patient already exists")));
    QVERIFY(capture.contains(QStringLiteral("Failed: duplicate column name: outcome")));
    QVERIFY(!capture.contains(QStringLiteral("Backing up")));
    QCOMPARE(versionText(db.version()), QStringLiteral("1.7.0"));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM version")).toInt(), 1);
    QCOMPARE(db.getPatient(QStringLiteral("F009")).value(QStringLiteral("name")).toString(), QStringLiteral("Lerato"));
}

void tst_DatabaseUpgrade::failedStepIsRolledBackAndNotRecorded()
{
    PelorianDatabase db(path(QStringLiteral("failing.sqlite3")));
    QVERIFY(db.upgrade());
    // Extra steps above the current 1.7.0. Keys are DatabaseVersion values, so the QMap runs the
    // steps in version order, and 1.10.0 sorts after 1.9.0 by number, not by text.
    QMap<DatabaseVersion, QString> scripts;
    scripts.insert({1, 8, 0}, QStringLiteral("CREATE TABLE extra (x INTEGER); ALTER TABLE result ADD COLUMN y REAL"));
    scripts.insert({1, 9, 0}, QStringLiteral("CREATE TABLE later (x INTEGER); INSERT INTO missing VALUES (1)"));
    scripts.insert({1, 10, 0}, QStringLiteral("CREATE TABLE never (x INTEGER)"));
    MessageCapture capture;
    // Step 1.8.0 runs and is recorded. Step 1.9.0 fails at its second statement, so its first
    // CREATE TABLE is rolled back too. Step 1.10.0 is never tried, and the call returns false.
    QVERIFY(!db.DopplerDatabase::upgrade(scripts));
    QCOMPARE(versionText(db.version()), QStringLiteral("1.8.0"));
    const QStringList tables = db.database().tables();
    QVERIFY(tables.contains(QStringLiteral("extra")));
    QVERIFY(!tables.contains(QStringLiteral("later")));
    QVERIFY(!tables.contains(QStringLiteral("never")));
    QVERIFY(capture.contains(QStringLiteral("no such table: missing")));
    QVERIFY(!capture.contains(QStringLiteral("successfully upgraded to version 1.9.0")));

    // Mended, the same call resumes after the last recorded step.
    scripts.insert({1, 9, 0}, QStringLiteral("CREATE TABLE later (x INTEGER)"));
    QVERIFY(db.DopplerDatabase::upgrade(scripts));
    QCOMPARE(versionText(db.version()), QStringLiteral("1.10.0"));
}

// Two ways the version row cannot be written once a step's script has run: the only row sits at
// rowid 2, or a trigger aborts any UPDATE on version. reason is the text the warning must end
// with.
void tst_DatabaseUpgrade::failedVersionRecordWarnsWithItsReason_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("version_row_moved") << QStringList{QStringLiteral("DELETE FROM version"),
                                                      QStringLiteral("INSERT INTO version (rowid, major_version, "
                                                                     "minor_version, patch) VALUES (2, 1, 7, 0)")}
                                       << QStringLiteral("the version table has no first row");
    QTest::newRow("update_refused") << QStringList{QStringLiteral("CREATE TRIGGER frozen BEFORE UPDATE ON version "
                                                                  "BEGIN SELECT RAISE(ABORT, 'version row is frozen'); END")}
                                    << QStringLiteral("version row is frozen");
}

void tst_DatabaseUpgrade::failedVersionRecordWarnsWithItsReason()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, reason);
    PelorianDatabase db(path(QStringLiteral("frozen.sqlite3")));
    QVERIFY(db.upgrade());
    QVERIFY(execAll(setup));
    MessageCapture capture;
    // The single step's script succeeds on its own. Failing to record the version must still roll
    // back its CREATE TABLE and leave the version at 1.7.0.
    QVERIFY(!db.DopplerDatabase::upgrade({{{1, 8, 0}, QStringLiteral("CREATE TABLE extra (x INTEGER)")}}));
    QVERIFY(capture.contains(QStringLiteral("upgrade to version 1.8.0 failed and was rolled back: ") + reason));
    // The warning must carry the real reason, not a generic "database not open".
    QVERIFY(!capture.contains(QStringLiteral("database not open")));
    QVERIFY(!db.database().tables().contains(QStringLiteral("extra")));
    QCOMPARE(versionText(db.version()), QStringLiteral("1.7.0"));
}

void tst_DatabaseUpgrade::emptyStatementsAreSkipped()
{
    PelorianDatabase db(path(QStringLiteral("spaces.sqlite3")));
    QVERIFY(db.upgrade());
    MessageCapture capture;
    // The script's blank and whitespace-only pieces between semicolons are skipped rather than
    // run, so nothing fails, table b is created and 1.8.0 is recorded.
    QVERIFY(db.DopplerDatabase::upgrade({{{1, 8, 0}, QStringLiteral(" ;\n CREATE TABLE b (x INTEGER) ;  \t ;\n")}}));
    QVERIFY(!capture.contains(QStringLiteral("Failed")));
    QCOMPARE(versionText(db.version()), QStringLiteral("1.8.0"));
}

// The step's write lock is taken before its first statement: a database locked elsewhere costs
// one busy wait, runs nothing of the script and records nothing.
void tst_DatabaseUpgrade::busyDatabaseFailsTheStepBeforeItRuns()
{
    PelorianDatabase db(path(QStringLiteral("busy.sqlite3")));
    // Quiet, so only warnings reach the capture.
    db.setVerbosity(0);
    QVERIFY(db.upgrade());
    const QMap<DatabaseVersion, QString> scripts = {
        {{1, 8, 0},
         QStringLiteral("CREATE TABLE extra (x INTEGER); CREATE TABLE more (y INTEGER)")}};
    // A second connection from the support code. BEGIN IMMEDIATE makes it hold the write lock
    // until release().
    OtherConnection other;
    QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
    MessageCapture capture;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!db.DopplerDatabase::upgrade(scripts));
    // The elapsed milliseconds are printed if the bound is exceeded.
    QVERIFY2(clock.elapsed() < 7000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(capture.contains(
        QStringLiteral("upgrade to version 1.8.0 failed and was rolled back: database is locked")));
    other.release();
    // Even after the lock is freed, nothing of the failed step shows: the version is still 1.7.0
    // and extra is absent.
    QCOMPARE(versionText(db.version()), QStringLiteral("1.7.0"));
    QVERIFY(!db.database().tables().contains(QStringLiteral("extra")));

    // The same map, now unlocked: both statements run and 1.8.0 is recorded.
    QVERIFY(db.DopplerDatabase::upgrade(scripts));
    QCOMPARE(versionText(db.version()), QStringLiteral("1.8.0"));
    QVERIFY(db.database().tables().contains(QStringLiteral("more")));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_DatabaseUpgrade)
#include "tst_databaseupgrade.moc"
