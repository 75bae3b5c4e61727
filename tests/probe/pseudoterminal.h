#pragma once
// A bare pseudo-terminal for tests: the link opens devicePath(); the test plays the probe's side.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_path = QString::fromLocal8Bit(::ptsname(m_master));
        m_keeper = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t;
        ::tcgetattr(m_keeper, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_keeper, TCSANOW, &t);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (m_keeper >= 0)
            ::close(m_keeper);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool isValid() const { return !m_path.isEmpty(); }
    QString devicePath() const { return m_path; }

    /// Writes everything, letting the link read while the terminal's buffer is full.
    void write(const QByteArray& bytes)
    {
        int done = 0;
        QElapsedTimer clock;
        clock.start();
        while (done < bytes.size() && clock.elapsed() < 5000) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += int(n);
            else
                QTest::qWait(1);
        }
    }
    /// Ends the probe's side: the link sees the device vanish.
    void hangUp()
    {
        ::close(m_keeper);
        ::close(m_master);
        m_keeper = m_master = -1;
    }

    /// What the link sent, waiting up to timeoutMs for at least minBytes while events flow.
    QByteArray read(int minBytes = 1, int timeoutMs = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                m_received.append(buffer, int(n));
            if (m_received.size() >= minBytes)
                break;
            QTest::qWait(10);
        }
        QByteArray out;
        out.swap(m_received);
        return out;
    }

private:
    int m_master = -1;
    int m_keeper = -1;
    QString m_path;
    QByteArray m_received;
};
