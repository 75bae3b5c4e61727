#include "pelorianapplication.h"

PelorianApplication::PelorianApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool PelorianApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The first exception is the cause; later ones may follow from the state it left.
        if (!m_pending)
            m_pending = std::current_exception();
        exit(1);
        return false;
    }
}

void PelorianApplication::rethrowPendingException()
{
    if (m_pending) {
        std::exception_ptr pending = m_pending;
        m_pending = nullptr;
        std::rethrow_exception(pending);
    }
}
