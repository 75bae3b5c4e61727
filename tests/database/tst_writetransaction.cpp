/*
 * Checks that a WriteTransaction on a PelorianDatabase keeps its writes hidden from other
 * connections until commit. It also checks that an uncommitted transaction is undone when
 * destroyed, and that the engine's own error text comes back when the write lock cannot be taken
 * or a commit is refused. init() gives each test function a fresh database file in its own
 * temporary directory. committedFolders() reads through a separate OtherConnection, so it shows
 * only committed rows. Lock conflicts are staged by letting that second connection start a
 * transaction first, and release() lets the tested transaction go on.
 */
#include "database/peloriandatabase.h"
#include "database/writetransaction.h"
#include "tests/support/databasetestsupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace dbtest;

class tst_WriteTransaction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commitKeepsWhatDestructionTakesBack();
    void busyDatabaseFailsOnceBeforeAnythingIsWritten_data();
    void busyDatabaseFailsOnceBeforeAnythingIsWritten();
    void failedCommitKeepsTheLockUntilRolledBack();
    void closedConnection();
    void commitThatSucceedsAfterARefusedOneIsASuccess();

private:
    // The patients as another connection reads them: only what was committed.
    QStringList committedFolders();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PelorianDatabase> m_db;
};

void tst_WriteTransaction::initTestCase()
{
    useTestKey();
}

void tst_WriteTransaction::init()
{
    // A new temporary directory per test function, so no test sees rows or locks left by another
    // one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_db = std::make_unique<PelorianDatabase>(m_dir->filePath(QStringLiteral("pelorian.sqlite3")));
    m_db->setVerbosity(0);
    // The tests below query the patient table, so upgrade() must have put the schema in place
    // before any test writes.
    QVERIFY(m_db->upgrade());
}

void tst_WriteTransaction::cleanup()
{
    // The database object goes first: removing a Qt connection that a QSqlDatabase still uses
    // makes Qt warn that it is still in use.
    m_db.reset();
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
}

QStringList tst_WriteTransaction::committedFolders()
{
    // This is a separate connection, so rows that m_db has written but not committed are not
    // visible to it.
    OtherConnection other;
    QSqlQuery query(other.connection());
    QStringList folders;
    // On failure the list holds one error entry, so a comparison with the expected folders fails
    // and prints the reason instead of passing on an empty list.
    if (!query.exec(QStringLiteral("SELECT folder FROM patient ORDER BY folder")))
        return {QStringLiteral("error: ") + query.lastError().text()};
    while (query.next())
        folders << query.value(0).toString();
    return folders;
}

void tst_WriteTransaction::commitKeepsWhatDestructionTakesBack()
{
    {
        WriteTransaction transaction(*m_db);
        QVERIFY(transaction.isHeld());
        QVERIFY(m_db->addPatient(QStringLiteral("F1"), QStringLiteral("A"), QStringLiteral("B"),
                                 QDate(1990, 1, 1), QString(), QString(), 0)
                    .success);
        // Not committed: no other connection sees it.
        QCOMPARE(committedFolders(), QStringList());
    }
    // The transaction above was destroyed at its closing brace without commit(). These checks show
    // that F1 is gone both for another connection and through scalar().
    QCOMPARE(committedFolders(), QStringList());
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM patient")).toInt(), 0);

    WriteTransaction transaction(*m_db);
    QVERIFY(m_db->addPatient(QStringLiteral("F2"), QStringLiteral("A"), QStringLiteral("B"),
                             QDate(1990, 1, 1), QString(), QString(), 0)
                .success);
    // After a successful commit the lock is no longer held and the error text is empty.
    QVERIFY(transaction.commit());
    QVERIFY(!transaction.isHeld());
    QCOMPARE(transaction.error(), QString());
    // A rollback after the commit takes nothing back.
    transaction.rollback();
    // Only F2 appears: F1 was taken back when the first transaction went out of scope.
    QCOMPARE(committedFolders(), QStringList{QStringLiteral("F2")});
}

void tst_WriteTransaction::busyDatabaseFailsOnceBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("held");
    // Two ways for another connection to hold the write lock; in both, the tested transaction must
    // give up with the same message.
    QTest::newRow("write_lock_held_elsewhere") << "BEGIN IMMEDIATE";
    QTest::newRow("held_exclusively_elsewhere") << "BEGIN EXCLUSIVE";
}

void tst_WriteTransaction::busyDatabaseFailsOnceBeforeAnythingIsWritten()
{
    QFETCH(QString, held);
    OtherConnection other;
    QVERIFY(other.exec(held));
    // Timed from here so that a constructor which waits for the lock over and over exceeds the
    // bound checked below.
    QElapsedTimer clock;
    clock.start();
    {
        WriteTransaction transaction(*m_db);
        // One busy wait of the connection's timeout, and the engine's own words.
        QVERIFY2(clock.elapsed() < 7000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!transaction.isHeld());
        QCOMPARE(transaction.error(), QStringLiteral("database is locked"));
        // commit() on a transaction that never got the lock fails and leaves the first error text
        // in place.
        QVERIFY(!transaction.commit());
        QCOMPARE(transaction.error(), QStringLiteral("database is locked"));
    }
    // Without this release the lock would still be held and the transaction below could not start.
    other.release();
    QCOMPARE(committedFolders(), QStringList());

    // The lock gone, the next transaction is held at once.
    WriteTransaction again(*m_db);
    QVERIFY(again.isHeld());
    QCOMPARE(again.error(), QString());
}

void tst_WriteTransaction::failedCommitKeepsTheLockUntilRolledBack()
{
    OtherConnection other;
    WriteTransaction transaction(*m_db);
    QVERIFY(m_db->addPatient(QStringLiteral("F3"), QStringLiteral("A"), QStringLiteral("B"),
                             QDate(1990, 1, 1), QString(), QString(), 0)
                .success);
    // A reader in the middle of its transaction: the commit cannot write the file.
    QVERIFY(other.exec(QStringLiteral("BEGIN")));
    QVERIFY(other.exec(QStringLiteral("SELECT count(*) FROM patient")));
    // The reader's open transaction blocks the commit, yet the transaction still holds its lock
    // afterwards, so it can be retried or rolled back.
    QVERIFY(!transaction.commit());
    QCOMPARE(transaction.error(), QStringLiteral("database is locked"));
    QVERIFY(transaction.isHeld());
    // rollback() lets the lock go but keeps the commit's error text; F3 is discarded, as the last
    // check shows.
    transaction.rollback();
    QVERIFY(!transaction.isHeld());
    QCOMPARE(transaction.error(), QStringLiteral("database is locked"));
    other.release();
    QCOMPARE(committedFolders(), QStringList());
}

void tst_WriteTransaction::closedConnection()
{
    // Pointing the database at a file inside a folder that does not exist fails, and the
    // transaction must then report why the open failed.
    QVERIFY(!m_db->changeDatabase(m_dir->filePath(QStringLiteral("nofolder/x.sqlite3"))));
    WriteTransaction transaction(*m_db);
    QVERIFY(!transaction.isHeld());
    // The reason the file could not be opened, not a bare "not open".
    QCOMPARE(transaction.error(), QStringLiteral("unable to open database file"));
    // commit() on a transaction that never started fails as well.
    QVERIFY(!transaction.commit());
}

void tst_WriteTransaction::commitThatSucceedsAfterARefusedOneIsASuccess()
{
    OtherConnection other;
    WriteTransaction transaction(*m_db);
    QVERIFY(m_db->addPatient(QStringLiteral("F4"), QStringLiteral("A"), QStringLiteral("B"),
                             QDate(1990, 1, 1), QString(), QString(), 0)
                .success);
    QVERIFY(other.exec(QStringLiteral("BEGIN")));
    QVERIFY(other.exec(QStringLiteral("SELECT count(*) FROM patient")));
    // The first commit is refused while the reader is mid-transaction. Once the reader is
    // released, a second commit() on the same object succeeds and clears the earlier error.
    QVERIFY(!transaction.commit());
    other.release();
    QVERIFY(transaction.commit());
    QCOMPARE(transaction.error(), QString());
    QVERIFY(!transaction.isHeld());
    QCOMPARE(committedFolders(), QStringList{QStringLiteral("F4")});
}

// Runs the tests with a core application only, since nothing here needs widgets.
QTEST_GUILESS_MAIN(tst_WriteTransaction)
#include "tst_writetransaction.moc"
