#pragma once

#include <QApplication>

#include <exception>
#include <mutex>

/// The application object. Qt's event loop cannot carry an exception, so one that escapes
/// an event handler is caught here, ends the event loop, and is thrown again by
/// rethrowPendingException() in main's guard, which turns it into the fatal-error box.
/// notify runs in every thread that delivers events; the rest is GUI thread only.
class PelorianApplication : public QApplication
{
public:
    PelorianApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// Throws the first exception that notify caught, if any.
    void rethrowPendingException();

private:
    void keepAndEndLoop(std::exception_ptr exception);

    std::mutex m_pendingMutex;
    std::exception_ptr m_pending;
};
