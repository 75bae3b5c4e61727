#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

/// One running copy of the program per user: two copies would share the settings file, the
/// database and the probe. The copy that runs holds a lock file in the given folder, made
/// owner-only first, and listens on a local socket in the user's runtime folder, which only
/// the user may enter; a later copy finds the lock held and asks the running one to show its
/// window. A lock left by a copy that ended without releasing it (a crash) is taken over; one
/// another user left is removed. A lock in a folder others may enter, or a socket of another
/// user or in a runtime folder others may enter, is never trusted. GUI thread only.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    /// `folder`: where the lock lives; the application data folder, which also holds the
    /// settings that name the logging directory.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// What a claim found.
    enum class Claim {
        Taken,             ///< this copy runs and answers later copies with showRequested()
        HeldByRunningCopy, ///< a copy of this user runs already
        /// No lock of ours can be held in the folder (it cannot be made, it is not the user's
        /// alone, or another user's lock file stays): a second copy could not be kept out.
        CannotBeTaken,
    };
    Q_ENUM(Claim)

    /// Takes the lock. `endingCopy` is the process id of the copy that restarted this one (0:
    /// none): when that process is this program, this copy first waits for as long as it runs,
    /// however long its ending takes (a register export and its upload), and forever when it
    /// hangs: the user then sees the hung copy as running. Any other id (1 or below, this
    /// process's own, an ended process, another program's) is not waited for.
    Claim claim(qint64 endingCopy = 0);
    /// Asks the copy that holds the lock to show its window; true when it answered in time.
    bool askRunningCopyToShow(int timeoutMs);

    /// The folder of the lock.
    QString folder() const;

    /// The local socket's path: in the user's runtime folder, named after the lock's folder.
    /// Empty when the runtime folder is not private to the user: no socket is used then.
    QString serverPath() const;

    /// Starts a detached copy of this program with this run's arguments, marked with this
    /// process's id so that it waits for this process to end. False when it could not be started.
    static bool startRestartedCopy();
    /// The process id that marks this copy as started by startRestartedCopy, or 0; the mark is
    /// not passed on. Only claim() decides whether it is a copy to wait for.
    static qint64 restartedFrom();

    /// The environment variable that marks a restarted copy with the id of the copy ending.
    static const char* const kRestartVariable;

signals:
    /// A later copy asked for the window.
    void showRequested();

private:
    void answer();

    QString m_folder;
    QString m_serverPath;
    QString m_lockPath;
    QLockFile m_lock;
    QLocalServer m_server;
};
