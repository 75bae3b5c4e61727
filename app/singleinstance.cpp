#include "app/singleinstance.h"

#include "platform/privatefiles/privatefiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#if defined(Q_OS_UNIX) && !defined(Q_OS_LINUX)
#include <cerrno>
#include <csignal>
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

// A process that has ended but is not yet collected by its parent (a zombie) has ended too.
bool isRunning(qint64 pid)
{
#ifdef Q_OS_LINUX
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "<pid> (<name>) <state> ...": the name may hold ") " itself.
    const QByteArray line = stat.readAll();
    const int nameEnd = line.lastIndexOf(") ");
    return nameEnd >= 0 && nameEnd + 2 < line.size() && line.at(nameEnd + 2) != 'Z'
        && line.at(nameEnd + 2) != 'X';
#elif defined(Q_OS_UNIX)
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(pid);
    return false;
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

QString SingleInstance::serverPath() const
{
    return m_serverPath;
}

bool SingleInstance::claim(qint64 endingCopy)
{
    if (endingCopy > 0 && isRunning(endingCopy)) {
        qInfo().noquote() << "Waiting for the copy that restarted this one to end.";
        while (isRunning(endingCopy))
            QThread::msleep(100);
    }
    makePrivateFolder(m_folder);
    bool locked = false;
    {
        // The lock names the host; Qt creates it without asking for a mode. Nothing else runs
        // yet that could create a file in the meantime.
        const PrivateCreation ownerOnly;
        locked = m_lock.tryLock(0);
    }
    if (!locked) {
        const DiskEntry lock = diskEntry(m_lockPath);
        const bool othersLock = lock.exists && !isOwnFile(lock, currentUserId());
        if (m_lock.error() == QLockFile::LockFailedError && !othersLock)
            return false;
        // No lock can be made here (a folder without write access), or one another user put
        // here: running unguarded is better than refusing the examiner the program.
        qWarning().noquote() << "The running copy cannot be guarded: no lock file of ours in"
                             << m_folder;
        return true;
    }
    if (m_serverPath.isEmpty())
        return true;
    // A socket left by a copy that crashed: this copy holds the lock, so nobody listens there.
    QLocalServer::removeServer(m_serverPath);
    if (!m_server.listen(m_serverPath))
        qWarning().noquote() << "A later start cannot reach this copy:" << m_server.errorString();
    return true;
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
