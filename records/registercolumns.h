#pragma once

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
