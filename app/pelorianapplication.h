#pragma once

#include <QApplication>

#include <exception>

/// The application object. Qt's event loop cannot carry an exception, so one that escapes
/// an event handler is caught here, ends the event loop, and is thrown again by
/// rethrowPendingException() in main's guard, which turns it into the fatal-error box.
/// GUI thread only.
class PelorianApplication : public QApplication
{
public:
    PelorianApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// Throws the first exception that notify caught, if any.
    void rethrowPendingException();

private:
    std::exception_ptr m_pending;
};
