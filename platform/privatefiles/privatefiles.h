#pragma once

#include <QByteArray>
#include <QString>

QT_FORWARD_DECLARE_CLASS(QFile)

// Whatever names a patient or the clinic (reports, registers, settings, the running-copy lock,
// the planner's wisdom) is kept from the machine's other users: files readable and writable by
// their owner only (0600), folders the program makes entered by their owner only (0700). Each
// is created so from the start, so that no other user can open it in between. Any thread.

/// Makes the folder, with any missing parents, each made owner-only. A folder that exists
/// already (one the user chose) keeps its permissions. True when the folder exists afterwards.
bool makePrivateFolder(const QString& path);

/// For the program's own data folder, which an earlier version or a change by hand may have
/// left open to others: made as by makePrivateFolder, and, when it exists already and this user
/// owns it, made owner-only (0700) again. A folder of another user is left as it is. True when
/// the folder exists afterwards.
bool makeOwnFolderPrivate(const QString& path);

/// For a file of the program's own found more open than owner-only: an existing file this user
/// owns is made owner-only (0600) without anything written into it. A missing file is not made;
/// one of another user is left as it is. True when the file is owner-only afterwards.
bool restrictOwnFile(const QString& path);

/// For a writer that opens the file by name itself (a printer, a C library): a missing file is
/// created empty and owner-only; an existing one is made owner-only before anything new is
/// written into it. False when it cannot be opened or belongs to another user: nothing may be
/// written then. On a file system without Unix permissions (FAT) the mode stays as it shows.
bool preparePrivateFile(const QString& path);

/// A new file, owner-only from the moment it exists, opened for writing in `file`. False when
/// the path exists already (it is never replaced nor written into) or cannot be made.
bool createPrivateFile(QFile& file, const QString& path);

/// Replaces the file with `bytes`, owner-only, in one step: written under a temporary name
/// beside it (created owner-only) and renamed over it once complete, so that a failure leaves
/// the old file as it was. False on failure, with the reason in `error` when given.
bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

/// While one lives, files and folders that the process creates without asking for a mode (a
/// library's own lock file) are owner-only. The mask is process-wide: use it only where no
/// other thread may be creating files that others must be able to read.
class PrivateCreation
{
public:
    PrivateCreation();
    ~PrivateCreation();
    PrivateCreation(const PrivateCreation&) = delete;
    PrivateCreation& operator=(const PrivateCreation&) = delete;

private:
    unsigned m_previousMask;
};

/// What the trust rules look at of an entry on disk (a link is followed).
struct DiskEntry {
    bool exists = false;
    bool isFolder = false;
    unsigned ownerId = 0;
    unsigned mode = 0; ///< the permission bits, as in 0700
};

/// The entry at `path` as it is now.
DiskEntry diskEntry(const QString& path);

/// The user this process acts as.
unsigned currentUserId();

/// A folder that only `userId` may enter: a folder, owned by `userId`, and neither its group
/// nor others have any permission on it. Only such a folder may hold what others must not
/// take or put in its place (the running copy's socket).
bool isPrivateFolder(const DiskEntry& entry, unsigned userId);

/// A file (or socket) that `userId` owns; anything owned by another user is never trusted.
bool isOwnFile(const DiskEntry& entry, unsigned userId);
