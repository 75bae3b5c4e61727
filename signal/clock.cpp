#include "signal/clock.h"

#include <atomic>
#include <limits>

namespace {
// Julian day of the pinned date; the sentinel means "use the system clock". An atomic
// scalar rather than a QDate so that readers on other threads never see a torn value.
constexpr qint64 kSystemClock = std::numeric_limits<qint64>::min();
std::atomic<qint64> pinnedJulianDay{kSystemClock};
}

QDate currentDate()
{
    const qint64 jd = pinnedJulianDay.load(std::memory_order_relaxed);
    return jd == kSystemClock ? QDate::currentDate() : QDate::fromJulianDay(jd);
}

void setCurrentDateForTesting(const QDate& date)
{
    pinnedJulianDay.store(date.isValid() ? date.toJulianDay() : kSystemClock,
                          std::memory_order_relaxed);
}
