#pragma once
// The milestones of a start, written by the started program to standard error as
// "@stage <name> <nanoseconds of the monotonic clock>"; bench_startup, which started it, reads
// them against the moment it started the process (the clock is the same for both).

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace stage {

inline long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

inline void mark(const char* name)
{
    std::fprintf(stderr, "@stage %s %lld\n", name, nowNs());
    std::fflush(stderr);
}

/// A program's window that marks "shown" at its first paint and, when asked, then ends the
/// program (a start that has nothing to wait for after it).
template <class Window>
class FirstPaintMarked : public Window
{
public:
    using Window::Window;
    bool quitWhenShown = false;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Window::paintEvent(event);
        if (painted)
            return;
        painted = true;
        mark("shown");
        if (quitWhenShown)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool painted = false;
};

} // namespace stage
