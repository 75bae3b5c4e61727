#include "tests/support/pinneddate.h"

#include "signal/clock.h"

namespace {
// The clock cannot say whether it is pinned, so the pins remember it themselves.
QDate pinned;
} // namespace

PinnedDate::PinnedDate(const QDate& date)
    : previous(pinned)
{
    pinned = date;
    setCurrentDateForTesting(date);
}

PinnedDate::~PinnedDate()
{
    pinned = previous;
    setCurrentDateForTesting(previous);
}
