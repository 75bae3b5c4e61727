/*
 * Holds the layout of the register's data sheet and the small conversions its rows need. These
 * are: which results a subset takes, the text and colour word of a risk class, the age as
 * "years.months" and the gestational age as weeks.days. Gestational age travels as a double whose
 * tenths are days, and registerGestationalAgeText reads that form back.
 */
#include "records/registercolumns.h"

#include "signal/clock.h"
#include "signal/gestationalage.h"
#include "signal/ricurves.h"

#include <cmath>

// Age, Gestational Age, Risk Class and Risk Color have -1 as their source column because the
// writer computes them. The other sixteen source columns run 0 to 15 in order.
const QVector<RegisterColumn> kRegisterColumns{
    {1, 0, QStringLiteral("Examination Date & Time")},
    {2, 1, QStringLiteral("Folder No.")},
    {3, 2, QStringLiteral("Name")},
    {4, 3, QStringLiteral("Surname")},
    {5, 4, QStringLiteral("ID/Passport No.")},
    {6, 5, QStringLiteral("HPRN No.")},
    {7, -1, QStringLiteral("Age (years)")},
    {8, 6, QStringLiteral("Date of Birth")},
    {9, -1, QStringLiteral("Gestational Age (weeks & days)")},
    {10, 7, QStringLiteral("Est. Date of Delivery")},
    {11, 8, QStringLiteral("Symphysis Fundal height (cm)")},
    {12, 9, QStringLiteral("Previous Exam?")},
    {13, 10, QStringLiteral("Resistance Index")},
    {14, 11, QStringLiteral("Fetal Heart Rate")},
    {15, 12, QStringLiteral("Pulsatility Index")},
    {16, 13, QStringLiteral("SD Ratio")},
    {17, -1, QStringLiteral("Risk Class")},
    {18, -1, QStringLiteral("Risk Color")},
    {19, 14, QStringLiteral("Outcome")},
    {20, 15, QStringLiteral("Notes")},
};

QString registerSubsetName(int subset)
{
    switch (subset) {
    case AllPatients:
        return QStringLiteral("All data");
    case HighRiOnly:
        return QStringLiteral("High RI only");
    case NormalOnly:
        return QStringLiteral("Normal only");
    default:
        return QStringLiteral("Error");
    }
}

bool registerSubsetTakes(int subset, int riskClass)
{
    // A result without a measurement is neither high nor normal: only "all" takes it.
    switch (subset) {
    case AllPatients:
        return true;
    case HighRiOnly:
        return riskClass > int(RiskClass::Normal);
    case NormalOnly:
        return riskClass == int(RiskClass::Normal);
    default:
        return false;
    }
}

QString riskClassText(int riskClass)
{
    // A code outside the RiskClass enumerators matches no case and reaches the empty return; the
    // writer then leaves both risk columns blank.
    switch (RiskClass(riskClass)) {
    case RiskClass::Normal:
        return QStringLiteral("Normal Result");
    case RiskClass::Between75thAnd95th:
        return QStringLiteral("Between 75th and 95th Percentile");
    case RiskClass::AtOrAbove95th:
        return QStringLiteral("On or above 95th Percentile");
    case RiskClass::UnknownGa:
        // The threshold is shown with two decimals.
        return QStringLiteral("RI >= %1 (Unknown GA)").arg(kUnknownGaRiThreshold, 0, 'f', 2);
    case RiskClass::RiAtLeastOne:
        return QStringLiteral("RI >= 1");
    }
    return QString();
}

QString riskColourWord(int riskClass)
{
    switch (RiskClass(riskClass)) {
    case RiskClass::Normal:
        return QStringLiteral("Green");
    case RiskClass::Between75thAnd95th:
    case RiskClass::UnknownGa:
        return QStringLiteral("Yellow");
    case RiskClass::AtOrAbove95th:
    case RiskClass::RiAtLeastOne:
        return QStringLiteral("Red");
    }
    return QString();
}

int registerRiskClass(double ri, double weeksDays)
{
    // No measurement (RI 0, or not a number) is neither normal nor high.
    if (!isMeasuredRi(ri))
        return kNoMeasurementClass;
    return int(classifyRi<double>(ri, toDecimalWeeks(weeksDays)));
}

QString registerAge(QDate dateOfBirth)
{
    if (!dateOfBirth.isValid())
        return QString();
    const QDate today = currentDate();
    // A birthday of 29 February falls on 1 March in other years.
    const QDate birthday = QDate(today.year(), dateOfBirth.month(), 1)
                               .addDays(dateOfBirth.day() - 1);
    int years = today.year() - dateOfBirth.year();
    if (today < birthday)
        --years;
    // Months are counted on their own and wrap. Born on the 15th of month 6 and seen on the 10th
    // of month 5 gives 5 - 6 - 1 = -2, then 10, so "years.10". The text is not a decimal fraction.
    int months = today.month() - dateOfBirth.month();
    if (today.day() < dateOfBirth.day())
        --months;
    if (months < 0)
        months += 12;
    return QStringLiteral("%1.%2").arg(years).arg(months);
}

double registerGestationalAge(QDate examDate, QDate edd)
{
    // A session without an EDD has no gestational age: 0 is the unknown-age value.
    if (!examDate.isValid() || !edd.isValid())
        return 0.0;
    // An EDD 10 days after the exam: 10/7 = 1.43 weeks to go, so g = 38.57, which is 38 weeks and
    // round(0.57 * 7) = 4 days, giving 38.4. An EDD 280 days or more ahead clamps to 0, and a
    // passed EDD gives more than 40.
    const float weeksToGo = float(examDate.daysTo(edd)) / 7.0f;
    float g = 40.0f - weeksToGo;
    if (g < 0.0f)
        g = 0.0f;
    const float weeks = std::floor(g);
    // Because daysTo is whole, the fraction is a multiple of 1/7, so days stays 0 to 6.
    const float days = std::round((g - weeks) * 7.0f);
    return double(weeks) + double(days) / 10.0;
}

QString registerGestationalAgeText(double weeksDays)
{
    // Reads the tenths back as days: 38.4 gives 38 weeks and round(0.4 * 10) = 4 days, so "38w
    // 4d". The rounding absorbs 0.4 not being exact in binary.
    const double weeks = std::floor(weeksDays);
    const double days = std::round((weeksDays - weeks) * 10.0);
    return QStringLiteral("%1w %2d").arg(qint64(weeks)).arg(qint64(days));
}
