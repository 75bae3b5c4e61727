#pragma once

#include "signal/clock.h"

#include <QDate>
#include <QString>

/// How the expected date of delivery was obtained. The patient record holds the code;
/// a session row stores its text (estimationMethodText / estimationMethodFromText).
enum EstimationMethod : int {
    EstimationNotAvailable = 0, ///< "N/A"
    EstimationUnknown = 1,      ///< "Unknown"
    EstimationLmp = 2,          ///< "LMP"
    EstimationFsf = 3,          ///< "FSF"
    EstimationEus = 4,          ///< "EUS"
};

/// One patient with that patient's examination session of one day. A freshly made
/// record stands for a new patient with a session today and nothing entered.
struct PatientDetails {
    /// Patient row id; 0 (the database's kInvalidId) while the patient is not stored.
    int id = 0;
    QString folder;
    QString name;
    QString surname;
    QDate dateOfBirth;
    QDate sessionDate = currentDate();
    QDate edd;
    int estimationMethod = EstimationNotAvailable;
    /// Symphysis-fundal height in cm measured on sessionDate; 0 means not entered.
    double symphysisFundal = 0.0;
    QString idNumber;
    QString hprn;
    bool prevExam = false;
};
