#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

/// One running copy of the program per user: two copies would share the settings file, the
/// database and the probe. The copy that runs holds a lock file in the given folder and
/// listens on a local socket in the user's runtime folder, which only the user may enter; a
/// later copy finds the lock held and asks the running one to show its window. A lock left by
/// a copy that ended without releasing it (a crash) is taken over. A lock or socket of another
/// user, or a runtime folder others may enter, is never trusted. GUI thread only.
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

    /// Takes the lock. `endingCopy` is the process id of the copy that restarted this one (0:
    /// none): this copy first waits for as long as that process runs, however long its ending
    /// takes (a register export and its upload), and forever when it hangs: the user then sees
    /// the hung copy as running. True when this copy may run; it then answers later copies
    /// with showRequested(). A folder where no lock can be made at all, or a lock that another
    /// user owns, lets the copy run unguarded, with a warning.
    bool claim(qint64 endingCopy = 0);
    /// Asks the copy that holds the lock to show its window; true when it answered in time.
    bool askRunningCopyToShow(int timeoutMs);

    /// The local socket's path: in the user's runtime folder, named after the lock's folder.
    /// Empty when the runtime folder is not private to the user: no socket is used then.
    QString serverPath() const;

    /// Starts a detached copy of this program with this run's arguments, marked with this
    /// process's id so that it waits for this process to end. False when it could not be started.
    static bool startRestartedCopy();
    /// The process id of the copy that started this one by startRestartedCopy, or 0; the mark
    /// is not passed on.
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
