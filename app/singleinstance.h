#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

/// One running copy of the program per user: two copies would share the settings file, the
/// database and the probe. The copy that runs holds a lock file in the given folder and
/// listens on a local socket; a later copy finds the lock held and asks the running one to
/// show its window. A lock left by a copy that ended without releasing it (a crash) is taken
/// over. GUI thread only.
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

    /// Takes the lock, waiting up to `waitMs` for a copy that is ending (the copy that restarts
    /// the program after its first run). True when this copy may run; it then answers later
    /// copies with showRequested(). A folder where no lock can be made at all lets the copy
    /// run unguarded, with a warning.
    bool claim(int waitMs);
    /// Asks the copy that holds the lock to show its window; true when it answered in time.
    bool askRunningCopyToShow(int timeoutMs);

    /// Starts a detached copy of this program with this run's arguments, marked as a restart
    /// so that it waits for this copy to end. False when it could not be started.
    static bool startRestartedCopy();
    /// Whether this copy was started by startRestartedCopy; the mark is not passed on.
    static bool wasRestarted();

    /// The environment variable that marks a restarted copy.
    static const char* const kRestartVariable;
    /// How long a restarted copy waits for the old one: its shut-down may hand the register
    /// to the upload program, which is given 10 s.
    static constexpr int kRestartWaitMs = 20000;

signals:
    /// A later copy asked for the window.
    void showRequested();

private:
    void answer();

    QString m_folder;
    QLockFile m_lock;
    QLocalServer m_server;
};
