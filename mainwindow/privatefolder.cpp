/*
 * Creates a missing folder so that only its owner can use it, making any missing parents first
 * with default permissions. An existing path counts as success only when it is a directory.
 */
#include "mainwindow/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

bool makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir();
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    if (!QDir().mkpath(QFileInfo(absolute).path()))
        return false;
#ifdef Q_OS_UNIX
    // Made owner-only from the start, so no other user can open it in between.
    if (::mkdir(QFile::encodeName(absolute).constData(), S_IRWXU) != 0)
        return QFileInfo(absolute).isDir();
    return true;
#else
    // Here the folder is made first and restricted afterwards. A failed mkdir still succeeds when
    // the path is now a directory.
    if (!QDir().mkdir(absolute))
        return QFileInfo(absolute).isDir();
    return QFile::setPermissions(absolute, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}
