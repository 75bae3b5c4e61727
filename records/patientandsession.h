#pragma once

#include "database/peloriandatabase.h"
#include "signal/patientdetails.h"

/// The patient and her session of `details` as the database library writes them (the patient
/// dialog and the import store the same record). Pure.
PatientAndSession patientAndSession(const PatientDetails& details);
