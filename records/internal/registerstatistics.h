#pragma once

#include "records/internal/xlsxdocument.h"

#include <QDate>
#include <QString>

#include <vector>

/// The cell formats of the register, made once per workbook.
struct RegisterFormats {
    XlsxFormat title;
    XlsxFormat note;
    XlsxFormat label;
    XlsxFormat value;
    XlsxFormat header;
    XlsxFormat bandHeader;
};
RegisterFormats makeRegisterFormats();

/// One entry per row written on the "Data" sheet: gestational age (weeks.days, 0 when
/// unknown), row class (a RiskClass code, kNotObtainedClass, or kNoMeasurementClass) and
/// examination date. The statistics are computed from these alone.
struct RegisterRows {
    std::vector<float> gestationalAges;
    std::vector<int> classes;
    std::vector<QDate> dates;

    void append(float gestationalAge, int rowClass, const QDate& date);
    int size() const { return int(classes.size()); }
};

/// The four risk groups a row can count in; a result without a measurement is in none.
enum class RiskGroup { Normal, Percentile75, Percentile95, NotObtained, None };
RiskGroup riskGroup(int rowClass);

enum class AgeBand { Below28, From28To34, From34To37, Above37 };
/// g in weeks.days, compared as such: [28, 34) is 28-34, [34, 37] is 34-37.
AgeBand ageBand(float gestationalAge);

/// Counts of rows by risk group.
struct GroupCounts {
    int normal = 0;
    int percentile75 = 0;
    int percentile95 = 0;
    int notObtained = 0;

    void add(RiskGroup group);
};

/// The "Statistics" sheet's numbers.
struct OverallStatistics {
    int total = 0;
    GroupCounts groups;
    int bands[4] = {0, 0, 0, 0}; ///< indexed by AgeBand
    GroupCounts band28To34;
};
OverallStatistics countOverall(const RegisterRows& rows);

/// One row of a period sheet: the period's first day (the day, the month's first day or the
/// week's Monday), every row of the period, and those in the 28-34 band by group.
struct PeriodCounts {
    QDate start;
    int total = 0;
    int band28To34 = 0;
    GroupCounts groups; ///< within the 28-34 band
};

/// Every day from `from` to `to`, both included; none when `to` is before `from`.
std::vector<PeriodCounts> countPerDay(const RegisterRows& rows, const QDate& from, const QDate& to);
/// The month walk: one row per month that the range touches, then a row for the month of
/// the day after the walk. `*closedInWalk` receives the number written inside the walk.
std::vector<PeriodCounts> countPerMonth(const RegisterRows& rows, const QDate& from, const QDate& to,
                                        int* closedInWalk);
/// The ISO-week walk, as countPerMonth; rows start on Mondays.
std::vector<PeriodCounts> countPerWeek(const RegisterRows& rows, const QDate& from, const QDate& to,
                                       int* closedInWalk);

/// The texts of the statistics sheets' heads.
struct RegisterHead {
    QDate from;
    QDate to;
    QString province;
    QString district;
    QString site;
    QString subsetName;
};

/// Adds and writes "Statistics", "Statistics per day", "Statistics per month" and
/// "Statistics per week", in that order.
void writeStatisticsSheets(XlsxDocument& document, const RegisterRows& rows, const RegisterHead& head,
                           const RegisterFormats& formats);
