#pragma once

#include "signal/patientdetails.h"

#include <QDate>
#include <QString>

// Gestational age travels in two forms, both doubles:
//   decimal weeks  weeks + days / 7   (32w4d = 32.571...) for curves, date arithmetic, plots
//   weeks.days     weeks + days / 10  (32w4d = 32.4)      as computed from an EDD and shown
// "Today" is currentDate() (clock.h). Free functions without state; any thread.

double toWeeksDays(double decimalWeeks);    ///< days truncated
double toDecimalWeeks(double weeksDays);
int weeksPart(double weeksDays);
int daysPart(double weeksDays);

/// Gestational age (weeks.days) on `date` for that expected date of delivery; 0 when the
/// EDD is 280 days or more ahead, and 0 (unknown) when either date is missing.
double gestationalAge(QDate date, QDate edd);
double gestationalAge(const PatientDetails& p); ///< of p.sessionDate and p.edd

/// "32weeks, 4days" (long) or "32w, 4d" (short) for weeks.days 32.4.
QString gestationalAgeText(double weeksDays, bool longForm);

/// The EDD for a gestational age in decimal weeks measured today; a null date for a
/// value that is not a number or absurdly large.
QDate eddFromGestationalAge(double decimalWeeks);

/// Age reached today, e.g. "36 years 9 months", "1 year 1 month", "30 years".
/// Empty for a missing date; "0 years" for a date after today.
QString ageText(QDate dateOfBirth);

/// A session dated before today (or without a date) becomes a new session today, with
/// no EDD, method 0 and no symphysis-fundal height.
void resetOutdatedSession(PatientDetails& p);
bool isSessionOutdated(const PatientDetails& p); ///< session date yesterday or earlier
bool isEmpty(const PatientDetails& p);           ///< nothing entered (session date not read)

/// Keeps the date of birth between today - 60 years - 1 day and today - 8 years; a
/// missing date becomes the earliest. True when the date changed.
bool clampDateOfBirth(PatientDetails& p);
/// Keeps the EDD between today - 14 days and today + 154 days; a missing EDD becomes
/// the earliest. True when the date changed.
bool clampEdd(PatientDetails& p);

/// "LMP" 2, "EUS" 4, "FSF" 3, "Unknown" 1, anything else 0 (case-sensitive).
int estimationMethodFromText(const QString& text);
/// The stored text of p.estimationMethod; empty for a code outside 0..4.
QString estimationMethodText(const PatientDetails& p);
