#include "app/singleinstance.h"

#include "platform/privatefiles/privatefiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const char* const SingleInstance::kRestartVariable = "PELORIAN_RESTARTED";

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
// Longer than any request: a peer that sends more without a line end is not one of ours.
constexpr qint64 kMaxRequestBytes = 64;

// In the runtime folder, where no other user can put a socket of their own in its place or
// learn of each start; named after the lock's folder, so that each test's copies meet only each
// other. A short name: a Unix socket path is limited to about 100 bytes.
QString privateServerPath(const QString& folder)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !isPrivateFolder(diskEntry(runtime), currentUserId())) {
        qWarning().noquote() << "No private runtime folder: a later start cannot reach this copy";
        return QString();
    }
    const QByteArray digest = QCryptographicHash::hash(
        QFileInfo(folder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    return QDir(runtime).filePath(QStringLiteral("pelorian-")
                                  + QString::fromLatin1(digest.toHex().left(20)));
}

// The copy that restarted this one, for as long as it runs: this program's executable in a
// process other than this one. A process that has ended, also one not yet collected by its
// parent (a zombie), has no executable any more; a number taken over by another program, 1 or
// this process's own never means a copy to wait for.
bool isEndingCopy(qint64 pid)
{
    if (pid <= 1 || pid == QCoreApplication::applicationPid())
        return false;
#ifdef Q_OS_LINUX
    struct stat ending;
    struct stat own;
    return ::stat(QStringLiteral("/proc/%1/exe").arg(pid).toLatin1().constData(), &ending) == 0
        && ::stat("/proc/self/exe", &own) == 0 && ending.st_dev == own.st_dev
        && ending.st_ino == own.st_ino;
#elif defined(Q_OS_UNIX)
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    return false;
#endif
}

// A lock file that another user left while the folder was open to others would turn every
// start away or, as not ours, leave the database unguarded: the folder is the user's alone
// now, so it is removed. Under a lock on the folder, so that two copies starting at once never
// remove each other's: the second finds the first's lock file or none. The wait is bounded: a
// process of another user that opened the folder before may hold that lock.
void removeOthersLock(const QString& folder, const QString& lockPath)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    QElapsedTimer clock;
    clock.start();
    bool guarded = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    while (!guarded && errno == EWOULDBLOCK && clock.elapsed() < 2000) {
        QThread::msleep(20);
        guarded = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    const QByteArray name = QFile::encodeName(lockPath);
    struct stat s;
    if (guarded && ::lstat(name.constData(), &s) == 0 && s.st_uid != ::geteuid()
        && ::unlink(name.constData()) == 0)
        qWarning().noquote() << "Removed a lock file that another user left:" << lockPath;
    ::close(fd);
#else
    Q_UNUSED(folder);
    Q_UNUSED(lockPath);
#endif
}

qint64 remaining(const QElapsedTimer& clock, int timeoutMs)
{
    return qMax<qint64>(0, timeoutMs - clock.elapsed());
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_serverPath(privateServerPath(folder))
    , m_lockPath(QDir(folder).filePath(QStringLiteral("pelorian.lock")))
    , m_lock(m_lockPath)
{
    // A running copy's lock never goes stale with age; only one whose process is gone does.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::folder() const
{
    return m_folder;
}

QString SingleInstance::serverPath() const
{
    return m_serverPath;
}

SingleInstance::Claim SingleInstance::claim(qint64 endingCopy)
{
    if (isEndingCopy(endingCopy)) {
        qInfo().noquote() << "Waiting for the copy that restarted this one to end.";
        while (isEndingCopy(endingCopy))
            QThread::msleep(100);
    }
    makeOwnFolderPrivate(m_folder);
    // Where another user may enter, their file could stand in for the lock or take it away.
    if (!isPrivateFolder(diskEntry(m_folder), currentUserId())) {
        qWarning().noquote()
            << "No lock can guard the running copy: the folder is not the user's alone:"
            << m_folder;
        return Claim::CannotBeTaken;
    }
    removeOthersLock(m_folder, m_lockPath);
    bool locked = false;
    {
        // The lock names the host; Qt creates it without asking for a mode. Nothing else runs
        // yet that could create a file in the meantime.
        const PrivateCreation ownerOnly;
        locked = m_lock.tryLock(0);
    }
    if (!locked) {
        if (m_lock.error() == QLockFile::LockFailedError
            && isOwnFile(diskEntry(m_lockPath), currentUserId()))
            return Claim::HeldByRunningCopy;
        qWarning().noquote() << "No lock can guard the running copy: no lock file of ours in"
                             << m_folder;
        return Claim::CannotBeTaken;
    }
    if (m_serverPath.isEmpty())
        return Claim::Taken;
    // A socket left by a copy that crashed: this copy holds the lock, so nobody listens there.
    QLocalServer::removeServer(m_serverPath);
    if (!m_server.listen(m_serverPath))
        qWarning().noquote() << "A later start cannot reach this copy:" << m_server.errorString();
    return Claim::Taken;
}

bool SingleInstance::askRunningCopyToShow(int timeoutMs)
{
    // Only a socket of this user's own is spoken to: another's would learn of this start.
    if (m_serverPath.isEmpty() || !isOwnFile(diskEntry(m_serverPath), currentUserId()))
        return false;
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    if (!socket.waitForConnected(int(remaining(clock, timeoutMs))))
        return false;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(int(remaining(clock, timeoutMs))))
        return false;
    while (!socket.canReadLine()) {
        if (remaining(clock, timeoutMs) == 0
            || !socket.waitForReadyRead(int(remaining(clock, timeoutMs))))
            return false;
    }
    return socket.readLine(kMaxRequestBytes) == kShown;
}

void SingleInstance::answer()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequestBytes)
                    socket->disconnectFromServer();
                return;
            }
            if (socket->readLine(kMaxRequestBytes) == kShowRequest) {
                emit showRequested();
                socket->write(kShown);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::startRestartedCopy()
{
    QProcess copy;
    copy.setProgram(QCoreApplication::applicationFilePath());
    copy.setArguments(QCoreApplication::arguments().mid(1));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRestartVariable),
                       QString::number(QCoreApplication::applicationPid()));
    copy.setProcessEnvironment(environment);
    return copy.startDetached();
}

qint64 SingleInstance::restartedFrom()
{
    // Read once: a copy this one starts later is not a restart unless it says so itself.
    const qint64 pid = qEnvironmentVariable(kRestartVariable).toLongLong();
    qunsetenv(kRestartVariable);
    return qMax<qint64>(0, pid);
}
