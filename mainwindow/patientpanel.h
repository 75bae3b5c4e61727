#pragma once

#include "signal/patientdetails.h"

#include <QString>

/// The value texts of the patient panel in the title area. Pure; GUI thread.
struct PatientPanelTexts {
    QString folder;
    QString patient;  ///< name, one blank, surname
    QString dob;      ///< "dd/MM/yyyy"; empty for an invalid date
    QString captured; ///< the session date, likewise
    QString edd;      ///< "30/06/2025 (LMP)"; empty for an invalid date
    QString ga;       ///< "32 weeks, 4 days"; empty unless the gestational age is above 0
    QString sf;       ///< "31 cm", rounded; empty unless above 0
};

PatientPanelTexts patientPanelTexts(const PatientDetails& patient);
