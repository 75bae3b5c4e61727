#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

const char* const SingleInstance::kRestartVariable = "PELORIAN_RESTARTED";

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
// Longer than any request: a peer that sends more without a line end is not one of ours.
constexpr qint64 kMaxRequestBytes = 64;

// Named after the folder, so that each user's (and each test's) copies meet only each other.
// A short name: a Unix socket path is limited to about 100 bytes.
QString serverName(const QString& folder)
{
    const QByteArray digest = QCryptographicHash::hash(
        QFileInfo(folder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("pelorian-") + QString::fromLatin1(digest.toHex().left(20));
}

qint64 remaining(const QElapsedTimer& clock, int timeoutMs)
{
    return qMax<qint64>(0, timeoutMs - clock.elapsed());
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_lock(QDir(folder).filePath(QStringLiteral("pelorian.lock")))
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

bool SingleInstance::claim(int waitMs)
{
    QDir().mkpath(m_folder);
    if (!m_lock.tryLock(waitMs)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            return false;
        // No lock can be made here (a folder without write access): running unguarded is
        // better than refusing the examiner the program.
        qWarning().noquote() << "The running copy cannot be guarded: no lock file in" << m_folder;
        return true;
    }
    const QString name = serverName(m_folder);
    // A socket left by a copy that crashed: this copy holds the lock, so nobody listens there.
    QLocalServer::removeServer(name);
    if (!m_server.listen(name))
        qWarning().noquote() << "A later start cannot reach this copy:" << m_server.errorString();
    return true;
}

bool SingleInstance::askRunningCopyToShow(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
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
    environment.insert(QString::fromLatin1(kRestartVariable), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    return copy.startDetached();
}

bool SingleInstance::wasRestarted()
{
    // Read once: a copy this one starts later is not a restart unless it says so itself.
    const bool restarted = qEnvironmentVariableIsSet(kRestartVariable);
    qunsetenv(kRestartVariable);
    return restarted;
}
