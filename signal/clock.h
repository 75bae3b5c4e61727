#pragma once

#include <QDate>

/// The program's one source of "today". Every date rule (gestational age, session
/// expiry, date clamps) reads it, so tests can pin the date across year ends and
/// leap days. Any thread may call both functions.
QDate currentDate();

/// Pins currentDate() to `date`; a null date returns to the system clock.
void setCurrentDateForTesting(const QDate& date);
