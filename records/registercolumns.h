#pragma once

#include <QDate>
#include <QString>
#include <QVector>

/// One column of the register's "Data" sheet: `column` (1 = A), the column of the results
/// query of DataHistoryModel that fills it (`sourceColumn`, -1 where the register computes
/// the value) and its header `title`.
struct RegisterColumn {
    int column;
    int sourceColumn;
    QString title;
};

/// The 20 columns of the "Data" sheet, in order. Built once at start-up; never changed.
extern const QVector<RegisterColumn> kRegisterColumns;

/// Which results a register takes; sessions without a result are never filtered by it.
enum RegisterSubset : int {
    AllPatients = 0, ///< every result
    HighRiOnly = 1,  ///< risk class not Normal
    NormalOnly = 2,  ///< risk class Normal
};

/// Row class of a session without a result, counted by the statistics beside the RiskClass codes.
constexpr int kNotObtainedClass = 5;
/// Row class of a result without a measurement (RI 0 or below): not classed at all.
constexpr int kNoMeasurementClass = -1;

/// The workbook text of a subset: "All data", "High RI only", "Normal only", "Error" otherwise.
QString registerSubsetName(int subset);
/// Whether `subset` takes a result of risk class `riskClass`.
bool registerSubsetTakes(int subset, int riskClass);

/// The "Risk Class" text and "Risk Color" word of a RiskClass code; empty for any other code.
QString riskClassText(int riskClass);
QString riskColourWord(int riskClass);

/// The RiskClass code of an RI at gestational age `weeksDays` (0 when unknown);
/// kNoMeasurementClass for an RI of 0 or below (no measurement).
int registerRiskClass(double ri, double weeksDays);
/// Age today as "years.months" (28 years 11 months: "28.11"); empty for a missing date.
QString registerAge(QDate dateOfBirth);
/// Weeks.days on `examDate` for that EDD, in single precision; 0 (unknown) when the EDD
/// is missing or 280 days or more ahead.
double registerGestationalAge(QDate examDate, QDate edd);
/// "32w 4d" for 32.4.
QString registerGestationalAgeText(double weeksDays);
