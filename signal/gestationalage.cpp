/*
 * Converts gestational ages between decimal weeks and weeks.days, derives them from a date and an
 * expected date of delivery, and keeps patient dates in ranges relative to currentDate().
 * snapToWhole absorbs binary rounding before each truncation so no day is lost. The session and
 * clamp helpers edit a PatientDetails in place; the clamps report whether anything changed.
 */
#include "signal/gestationalage.h"

#include <cmath>

namespace {
// Binary rounding puts e.g. (32.4 - 32) * 10 / 7 * 7 at 3.9999999999; truncating that
// would lose a day. Values this close to a whole number are taken as that number.
double snapToWhole(double x)
{
    const double r = std::round(x);
    return std::fabs(x - r) < 1e-9 ? r : x;
}
}

double toWeeksDays(double decimalWeeks)
{
    // Snapping the weeks first matters too: 32.99999999999 becomes 33.0, where otherwise 32 weeks
    // plus a snapped 7 days would give 32.7.
    const double x = snapToWhole(decimalWeeks);
    const double weeks = std::floor(x);
    return weeks + std::floor(snapToWhole((x - weeks) * 7.0)) / 10.0;
}

double toDecimalWeeks(double weeksDays)
{
    const double weeks = std::floor(weeksDays);
    return weeks + (weeksDays - weeks) * 10.0 / 7.0;
}

int weeksPart(double weeksDays)
{
    return static_cast<int>(std::floor(weeksDays));
}

int daysPart(double weeksDays)
{
    // Rounding rather than truncating recovers the day: 32.4 - 32 is 0.3999... in binary, which
    // truncated would give 3.
    return static_cast<int>(std::round((weeksDays - std::floor(weeksDays)) * 10.0));
}

double gestationalAge(QDate date, QDate edd)
{
    if (!date.isValid() || !edd.isValid())
        return 0.0;
    // QDate::daysTo counts calendar days with each year's own length.
    const float weeksToGo = static_cast<float>(date.daysTo(edd)) / 7.0f;
    double ga = 40.0 - static_cast<double>(weeksToGo);
    // An EDD 280 or more days ahead gives 0, the same value as a missing date.
    if (ga < 0.0)
        ga = 0.0;
    const double weeks = std::floor(ga);
    return weeks + std::round((ga - weeks) * 7.0) / 10.0;
}

double gestationalAge(const PatientDetails& p)
{
    return gestationalAge(p.sessionDate, p.edd);
}

QString gestationalAgeText(double weeksDays, bool longForm)
{
    const double weeks = std::floor(weeksDays);
    // 'g' with six significant digits prints whole numbers without a decimal point, e.g. 32 and 4.
    const double days = std::round((weeksDays - weeks) * 10.0);
    const QString w = QString::number(weeks, 'g', 6);
    const QString d = QString::number(days, 'g', 6);
    return longForm ? w + "weeks, " + d + "days" : w + "w, " + d + "d";
}

QDate eddFromGestationalAge(double decimalWeeks)
{
    // Snapping keeps a product like 51.9999999999 at 52 days, since the cast to qint64 truncates.
    const double days = snapToWhole((40.0 - decimalWeeks) * 7.0);
    // No pregnancy lasts a million days; beyond that (or NaN) there is no date to give.
    if (!(std::fabs(days) < 1e6))
        return QDate();
    return currentDate().addDays(static_cast<qint64>(days));
}

QString ageText(QDate dateOfBirth)
{
    if (!dateOfBirth.isValid())
        return QString();
    const QDate today = currentDate();
    if (dateOfBirth > today)
        return QStringLiteral("0 years");
    // Month and day compared as numbers rather than through this year's anniversary
    // date, which does not exist for 29 February in other years (the year then
    // completes on 1 March).
    const bool beforeBirthday = today.month() < dateOfBirth.month()
        || (today.month() == dateOfBirth.month() && today.day() < dateOfBirth.day());
    const int years = today.year() - dateOfBirth.year() - (beforeBirthday ? 1 : 0);
    // Months count from the last monthly anniversary: born 15 March, today 10 January gives 1 - 3
    // - 1 = -3, wrapped to 9.
    int months = today.month() - dateOfBirth.month() - (today.day() < dateOfBirth.day() ? 1 : 0);
    if (months < 0)
        months += 12;

    QString text = QStringLiteral("%1 %2").arg(years).arg(years == 1 ? "year" : "years");
    if (months > 0)
        text += QStringLiteral(" %1 %2").arg(months).arg(months == 1 ? "month" : "months");
    return text;
}

void resetOutdatedSession(PatientDetails& p)
{
    const QDate today = currentDate();
    // Name, folder, date of birth and identifiers survive; only the session fields are reset.
    if (p.sessionDate.isValid() && p.sessionDate >= today)
        return;
    p.sessionDate = today;
    p.edd = QDate();
    p.estimationMethod = EstimationNotAvailable;
    p.symphysisFundal = 0.0;
}

bool isSessionOutdated(const PatientDetails& p)
{
    // The same condition under which resetOutdatedSession rewrites the record.
    return !p.sessionDate.isValid() || p.sessionDate <= currentDate().addDays(-1);
}

bool isEmpty(const PatientDetails& p)
{
    // A negative or NaN symphysis-fundal height also counts as not entered, since only a value
    // above 0 fails this test.
    return p.id == 0 && p.folder.isEmpty() && p.name.isEmpty() && p.surname.isEmpty()
        && !p.dateOfBirth.isValid() && !p.edd.isValid()
        && p.estimationMethod == EstimationNotAvailable && !(p.symphysisFundal > 0.0);
}

bool clampDateOfBirth(PatientDetails& p)
{
    const QDate today = currentDate();
    const QDate before = p.dateOfBirth;
    // A date after today - 8 years is moved to the day before that bound, while one exactly on the
    // bound is kept.
    const QDate latest = today.addYears(-8);
    if (p.dateOfBirth.isValid() && p.dateOfBirth > latest)
        p.dateOfBirth = latest.addDays(-1);
    const QDate earliest = today.addYears(-60).addDays(-1);
    if (!p.dateOfBirth.isValid() || p.dateOfBirth < earliest)
        p.dateOfBirth = earliest;
    return p.dateOfBirth != before;
}

bool clampEdd(PatientDetails& p)
{
    const QDate today = currentDate();
    const QDate before = p.edd;
    // A missing EDD becomes today - 14 days, which for a session dated today gestationalAge turns
    // into 42.0.
    const QDate earliest = today.addDays(-14);
    const QDate latest = today.addDays(154);
    if (!p.edd.isValid() || p.edd < earliest)
        p.edd = earliest;
    else if (p.edd > latest)
        p.edd = latest;
    return p.edd != before;
}

int estimationMethodFromText(const QString& text)
{
    if (text == QLatin1String("LMP"))
        return EstimationLmp;
    if (text == QLatin1String("EUS"))
        return EstimationEus;
    if (text == QLatin1String("FSF"))
        return EstimationFsf;
    if (text == QLatin1String("Unknown"))
        return EstimationUnknown;
    return EstimationNotAvailable;
}

QString estimationMethodText(const PatientDetails& p)
{
    switch (p.estimationMethod) {
    case EstimationNotAvailable: return QStringLiteral("N/A");
    case EstimationUnknown: return QStringLiteral("Unknown");
    case EstimationLmp: return QStringLiteral("LMP");
    case EstimationFsf: return QStringLiteral("FSF");
    case EstimationEus: return QStringLiteral("EUS");
    default: return QString();
    }
}
