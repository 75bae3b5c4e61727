#include "app/pelorianapplication.h"

#include <QThread>

PelorianApplication::PelorianApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool PelorianApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        keepAndEndLoop(std::current_exception());
        return false;
    }
}

void PelorianApplication::keepAndEndLoop(std::exception_ptr exception)
{
    {
        // The first exception is the cause; later ones may follow from the state it left.
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        if (m_pending)
            return;
        m_pending = exception;
    }
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return;
    }
    // exit() with no loop running would make the next loop (the error box's) end at once;
    // main's guard finds the exception before it starts the loop.
    if (QThread::currentThread()->loopLevel() > 0)
        exit(1);
}

void PelorianApplication::rethrowPendingException()
{
    std::exception_ptr pending;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        std::swap(pending, m_pending);
    }
    if (pending)
        std::rethrow_exception(pending);
}
