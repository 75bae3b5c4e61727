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

#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace {

constexpr unsigned kNobody = 65534;

bool giveToAnotherUser(const QString& path)
{
    return ::lchown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0;
}

// A child of this test's own program that stays for the given time: a copy of "this program"
// as a restarted copy sees the one that started it.
constexpr char kLinger[] = "--linger-ms";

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
        QCOMPARE(instance.claim(), SingleInstance::Claim::Taken);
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

    // Whatever another user or an earlier version left in the lock's folder, two copies of one
    // user never both run: the first that starts holds a lock of its own, owner-only in a folder
    // made the user's alone, and the second is turned away; where no such lock can be held,
    // neither runs.
    void twoCopiesNeverBothRun_data()
    {
        QTest::addColumn<int>("folderMode"); // QFile::Permissions of the folder found
        QTest::addColumn<bool>("othersFolder");
        QTest::addColumn<QString>("left"); // what lies where the lock goes
        QTest::addColumn<SingleInstance::Claim>("first");
        const auto taken = SingleInstance::Claim::Taken;
        const auto cannot = SingleInstance::Claim::CannotBeTaken;
        QTest::newRow("nothing") << 0x7700 << false << "nothing" << taken;
        QTest::newRow("own_lock_of_a_running_copy")
            << 0x7700 << false << "own_held" << SingleInstance::Claim::HeldByRunningCopy;
        QTest::newRow("crashed_earlier_version_open_folder")
            << 0x7755 << false << "own_stale_0644" << taken;
        QTest::newRow("others_held_lock_in_open_folder")
            << 0x7777 << false << "others_held" << taken;
        QTest::newRow("others_link_in_place_of_the_lock")
            << 0x7777 << false << "others_link" << taken;
        QTest::newRow("folder_of_another_user") << 0x7777 << true << "nothing" << cannot;
        QTest::newRow("others_lock_in_their_folder") << 0x7777 << true << "others_held" << cannot;
    }

    void twoCopiesNeverBothRun()
    {
        QFETCH(int, folderMode);
        QFETCH(bool, othersFolder);
        QFETCH(QString, left);
        QFETCH(SingleInstance::Claim, first);
        if ((othersFolder || left.startsWith("others")) && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        useRuntimeFolder(QStringLiteral("run"), QFile::Permissions(0x7700));
        const QString folder = dataFolder();
        const QString lockPath = QDir(folder).filePath(QStringLiteral("pelorian.lock"));
        const QString target = m_dir.filePath(QStringLiteral("target_") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        QLockFile held(lockPath);
        if (left.endsWith("held"))
            QVERIFY(held.tryLock(0));
        if (left == "own_stale_0644") {
            // Names a process that has ended, readable by all as an earlier version left it.
            QProcess ended;
            ended.start(QStringLiteral("true"), QStringList());
            QVERIFY(ended.waitForStarted());
            const qint64 endedPid = ended.processId();
            QVERIFY(ended.waitForFinished());
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(endedPid) + "\ntst_singleinstance\n"
                       + QSysInfo::machineHostName().toUtf8() + "\n");
            lock.close();
            QVERIFY(QFile::setPermissions(lockPath, QFile::Permissions(0x6644)));
        }
        if (left == "others_link") {
            QFile mine(target);
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write("the user's own file");
            mine.close();
            QVERIFY(QFile::setPermissions(target, QFile::Permissions(0x6644)));
            QVERIFY(QFile::link(target, lockPath));
        }
        if (left.startsWith("others"))
            QVERIFY(giveToAnotherUser(lockPath));
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(folderMode)));
        if (othersFolder)
            QVERIFY(giveToAnotherUser(folder));

        SingleInstance one(folder);
        QCOMPARE(one.claim(), first);
        SingleInstance two(folder);
        QCOMPARE(two.claim(),
                 first == SingleInstance::Claim::Taken ? SingleInstance::Claim::HeldByRunningCopy
                                                       : first);
        if (first == SingleInstance::Claim::Taken) {
            QCOMPARE(fileMode(folder), QStringLiteral("0700"));
            QCOMPARE(fileMode(lockPath), QStringLiteral("0600"));
            QVERIFY(isOwnFile(diskEntry(lockPath), currentUserId()));
            QVERIFY(!QFileInfo(lockPath).isSymLink());
        }
        if (othersFolder)
            QCOMPARE(fileMode(folder), QStringLiteral("0777"));
        if (left == "others_link") {
            // The file the link led to is neither taken for the lock nor changed.
            QCOMPARE(fileMode(target), QStringLiteral("0644"));
            QFile mine(target);
            QVERIFY(mine.open(QIODevice::ReadOnly));
            QCOMPARE(mine.readAll(), QByteArray("the user's own file"));
        }
    }

    // The restarted copy waits while the copy that started it runs, however long, and for
    // nothing else that the mark may name: a copy that has ended, another program, process 1,
    // itself, or no process at all start at once.
    void restartedCopyWaitsOnlyForThisProgram_data()
    {
        QTest::addColumn<QString>("mark"); // "<copy>": a copy of this program; "<sleep>": another
        QTest::addColumn<bool>("waits");
        QTest::newRow("ending_copy_runs") << "<copy>" << true;
        QTest::newRow("ending_copy_gone") << "<ended copy>" << false;
        QTest::newRow("another_program") << "<sleep>" << false;
        QTest::newRow("this_copy_itself") << "<own>" << false;
        QTest::newRow("process_1") << "1" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("negative") << "-7" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("garbage") << "12ab" << false;
    }

    void restartedCopyWaitsOnlyForThisProgram()
    {
        QFETCH(QString, mark);
        QFETCH(bool, waits);
        useRuntimeFolder(QStringLiteral("run"), QFile::Permissions(0x7700));
        QProcess other;
        if (mark == "<copy>" || mark == "<ended copy>")
            other.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kLinger), mark == "<copy>" ? "1500" : "0"});
        if (mark == "<sleep>")
            other.start(QStringLiteral("sleep"), {QStringLiteral("3")});
        if (!other.program().isEmpty()) {
            QVERIFY(other.waitForStarted());
            const qint64 pid = other.processId();
            if (mark == "<ended copy>")
                QVERIFY(other.waitForFinished());
            mark = QString::number(pid);
        }
        if (mark == "<own>")
            mark = QString::number(QCoreApplication::applicationPid());
        qputenv(SingleInstance::kRestartVariable, mark.toLatin1());
        QElapsedTimer clock;
        clock.start();
        SingleInstance instance(dataFolder());
        QCOMPARE(instance.claim(SingleInstance::restartedFrom()), SingleInstance::Claim::Taken);
        const qint64 elapsed = clock.elapsed();
        if (waits)
            QVERIFY2(elapsed >= 1400, qPrintable(QString::number(elapsed)));
        else
            QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        other.kill();
        other.waitForFinished();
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

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], kLinger) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_singleinstance.moc"
