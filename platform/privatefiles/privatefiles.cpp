#include "platform/privatefiles/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr unsigned kGroupAndOthers = 077;

bool makeOneFolder(const QString& path)
{
#ifdef Q_OS_UNIX
    return ::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0;
#else
    return QDir().mkdir(path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}

// Changed through the opened entry, so that what is changed is what was checked: only what
// this user owns is ever made owner-only (a link is followed to it). A non-blocking open keeps
// a pipe in the file's place from stopping the start.
bool restrictOwnEntry(const QString& path, bool folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                              | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    struct stat s;
    const mode_t ownerOnly = folder ? S_IRWXU : (S_IRUSR | S_IWUSR);
    const bool restricted = ::fstat(fd, &s) == 0
        && (folder ? S_ISDIR(s.st_mode) : S_ISREG(s.st_mode)) && s.st_uid == ::geteuid()
        && ((s.st_mode & 07777) == ownerOnly || ::fchmod(fd, ownerOnly) == 0);
    ::close(fd);
    return restricted;
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isDir() != folder)
        return false;
    QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    if (folder)
        ownerOnly |= QFile::ExeOwner;
    return QFile::setPermissions(path, ownerOnly);
#endif
}

} // namespace

bool makeOwnFolderPrivate(const QString& path)
{
    if (!makePrivateFolder(path))
        return false;
    restrictOwnEntry(path, true);
    return true;
}

bool restrictOwnFile(const QString& path)
{
    return restrictOwnEntry(path, false);
}

bool makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir();
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !makePrivateFolder(parent))
        return false;
    // Another process may have made it in between; then it is theirs to keep as it is.
    return makeOneFolder(absolute) || QFileInfo(absolute).isDir();
}

bool preparePrivateFile(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return false;
    // Checked on the open file: a file someone else owns is never written into. A file system
    // without Unix permissions (a FAT memory stick) refuses the change or ignores it.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    struct stat s;
    const bool own = ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && s.st_uid == ::geteuid();
    ::close(fd);
    return own;
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
#endif
}

bool createPrivateFile(QFile& file, const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    QFile::remove(path);
    return false;
#else
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
#endif
}

bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // A temporary file is created readable and writable by its owner only.
    QTemporaryFile temporary(path + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return fail(temporary.errorString());
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        return fail(temporary.errorString());
#ifdef Q_OS_UNIX
    if (::fsync(temporary.handle()) != 0)
        return fail(QStringLiteral("The file could not be written to disk"));
    temporary.close();
    if (::rename(QFile::encodeName(temporary.fileName()).constData(),
                 QFile::encodeName(path).constData())
        != 0)
        return fail(QStringLiteral("The file could not be put in place"));
#else
    temporary.close();
    QFile::remove(path);
    if (!temporary.rename(path))
        return fail(temporary.errorString());
#endif
    temporary.setAutoRemove(false);
    return true;
}

PrivateCreation::PrivateCreation()
#ifdef Q_OS_UNIX
    : m_previousMask(::umask(S_IRWXG | S_IRWXO))
#else
    : m_previousMask(0)
#endif
{
}

PrivateCreation::~PrivateCreation()
{
#ifdef Q_OS_UNIX
    ::umask(m_previousMask);
#endif
}

DiskEntry diskEntry(const QString& path)
{
    DiskEntry entry;
#ifdef Q_OS_UNIX
    struct stat s;
    if (::stat(QFile::encodeName(path).constData(), &s) != 0)
        return entry;
    entry.exists = true;
    entry.isFolder = S_ISDIR(s.st_mode);
    entry.ownerId = s.st_uid;
    entry.mode = s.st_mode & 07777;
#else
    // Without Unix owners and modes, the user's own profile is taken as private.
    const QFileInfo info(path);
    entry.exists = info.exists();
    entry.isFolder = info.isDir();
    entry.mode = 0700;
#endif
    return entry;
}

unsigned currentUserId()
{
#ifdef Q_OS_UNIX
    return ::geteuid();
#else
    return 0;
#endif
}

bool isPrivateFolder(const DiskEntry& entry, unsigned userId)
{
    return entry.exists && entry.isFolder && entry.ownerId == userId
        && (entry.mode & kGroupAndOthers) == 0;
}

bool isOwnFile(const DiskEntry& entry, unsigned userId)
{
    return entry.exists && !entry.isFolder && entry.ownerId == userId;
}
