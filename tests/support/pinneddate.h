#pragma once

#include <QDate>

/// Pins the program's "today" (signal/clock.h) while it lives and then returns to the date
/// pinned before it, so pins nest. Not thread-safe: tests pin from their main thread.
class PinnedDate
{
public:
    explicit PinnedDate(const QDate& date);
    ~PinnedDate();

    PinnedDate(const PinnedDate&) = delete;
    PinnedDate& operator=(const PinnedDate&) = delete;

private:
    QDate previous;
};
