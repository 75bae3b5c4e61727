#include "app/singleinstance.h"
#include "platform/privatefiles/privatefiles.h"
#include "tests/support/filemode.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

constexpr unsigned kNobody = 65534;

bool giveToAnotherUser(const QString& path)
{
    return ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

} // namespace

// Which lock and socket a start trusts; how long a restarted copy waits.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString dataFolder() const
    {
        return m_dir.filePath(QStringLiteral("data/") + QTest::currentDataTag());
    }

    void useRuntimeFolder(const QString& relative, QFile::Permissions permissions)
    {
        const QString folder = m_dir.filePath(relative);
        if (permissions) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, permissions));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The socket lies where no other user can enter; the lock and the folder made for it are
    // the user's own.
    void socketAndLockAreTheUsersOwn_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<int>("runtimeMode"); // QFile::Permissions; 0: no such folder
        QTest::addColumn<bool>("socket"); // one is used; else only when Qt made the folder private
        QTest::newRow("session_runtime_folder") << "run" << 0x7700 << true;
        QTest::newRow("runtime_folder_others_enter") << "shared" << 0x7755 << false;
        QTest::newRow("runtime_folder_missing") << "absent" << 0 << false;
    }

    void socketAndLockAreTheUsersOwn()
    {
        QFETCH(QString, runtime);
        QFETCH(int, runtimeMode);
        QFETCH(bool, socket);
        useRuntimeFolder(runtime, QFile::Permissions(runtimeMode));
        SingleInstance instance(dataFolder());
        QVERIFY(instance.claim());
        const QString path = instance.serverPath();
        if (socket)
            QVERIFY(!path.isEmpty());
        if (!path.isEmpty()) {
            QVERIFY(isPrivateFolder(diskEntry(QFileInfo(path).path()), currentUserId()));
            QVERIFY(isOwnFile(diskEntry(path), currentUserId()));
        }
        QCOMPARE(fileMode(dataFolder()), QStringLiteral("0700"));
        QCOMPARE(fileMode(QDir(dataFolder()).filePath(QStringLiteral("pelorian.lock"))),
                 QStringLiteral("0600"));
    }

    // A socket that another user put in the running copy's place never learns of a start.
    void onlyTheUsersOwnSocketIsAsked_data()
    {
        QTest::addColumn<bool>("others");
        QTest::newRow("own_socket") << false;
        QTest::newRow("other_users_socket") << true;
    }

    void onlyTheUsersOwnSocketIsAsked()
    {
        QFETCH(bool, others);
        if (others && ::geteuid() != 0)
            QSKIP("giving a socket to another user needs root");
        useRuntimeFolder(QStringLiteral("run"), QFile::Permissions(0x7700));
        SingleInstance later(dataFolder());
        QLocalServer squatter;
        squatter.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(squatter.listen(later.serverPath()));
        if (others)
            QVERIFY(giveToAnotherUser(later.serverPath()));
        QVERIFY(!later.askRunningCopyToShow(300)); // nobody answers "shown" either way
        QCOMPARE(squatter.waitForNewConnection(200), !others);
    }

    // A held lock turns a start away only when it is the user's own.
    void onlyTheUsersOwnLockTurnsAStartAway_data()
    {
        QTest::addColumn<bool>("others");
        QTest::newRow("own_lock") << false;
        QTest::newRow("other_users_lock") << true;
    }

    void onlyTheUsersOwnLockTurnsAStartAway()
    {
        QFETCH(bool, others);
        if (others && ::geteuid() != 0)
            QSKIP("giving a lock to another user needs root");
        useRuntimeFolder(QStringLiteral("run"), QFile::Permissions(0x7700));
        QVERIFY(makePrivateFolder(dataFolder()));
        QLockFile held(QDir(dataFolder()).filePath(QStringLiteral("pelorian.lock")));
        QVERIFY(held.tryLock(0));
        if (others)
            QVERIFY(
                giveToAnotherUser(QDir(dataFolder()).filePath(QStringLiteral("pelorian.lock"))));
        SingleInstance instance(dataFolder());
        QCOMPARE(instance.claim(), others);
    }

    // The restarted copy waits while the copy that started it runs, however long; one that has
    // ended but is not yet collected by its parent has ended.
    void restartedCopyWaitsWhileTheEndingCopyRuns_data()
    {
        QTest::addColumn<QString>("endingFor"); // seconds the ending copy still runs; empty: gone
        QTest::newRow("ending_copy_runs") << "1.5";
        QTest::newRow("ending_copy_gone") << QString();
    }

    void restartedCopyWaitsWhileTheEndingCopyRuns()
    {
        QFETCH(QString, endingFor);
        useRuntimeFolder(QStringLiteral("run"), QFile::Permissions(0x7700));
        QProcess ending;
        ending.start(QStringLiteral("sleep"),
                     {endingFor.isEmpty() ? QStringLiteral("0") : endingFor});
        QVERIFY(ending.waitForStarted());
        const qint64 pid = ending.processId();
        if (endingFor.isEmpty())
            QVERIFY(ending.waitForFinished());
        QElapsedTimer clock;
        clock.start();
        SingleInstance instance(dataFolder());
        QVERIFY(instance.claim(pid));
        if (endingFor.isEmpty())
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        else
            QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
        ending.waitForFinished();
    }

    void restartMark_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("pid");
        QTest::newRow("process_id") << QByteArray("4242") << qint64(4242);
        QTest::newRow("old_mark_without_id") << QByteArray("") << qint64(0);
        QTest::newRow("not_a_number") << QByteArray("yes") << qint64(0);
        QTest::newRow("negative") << QByteArray("-7") << qint64(0);
    }

    void restartMark()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, pid);
        qputenv(SingleInstance::kRestartVariable, value);
        QCOMPARE(SingleInstance::restartedFrom(), pid);
        // Not passed on to a copy this one starts.
        QVERIFY(!qEnvironmentVariableIsSet(SingleInstance::kRestartVariable));
        QCOMPARE(SingleInstance::restartedFrom(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
