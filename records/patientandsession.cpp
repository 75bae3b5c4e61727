/*
 * Copies the patient and session fields of the details into the record the database writes.
 * prevExam becomes 1 or 0, and the estimation method becomes its stored text.
 */
#include "records/patientandsession.h"

#include "signal/gestationalage.h"

PatientAndSession patientAndSession(const PatientDetails& details)
{
    PatientAndSession visit;
    visit.patientId = details.id;
    visit.folder = details.folder;
    visit.name = details.name;
    visit.surname = details.surname;
    visit.dateOfBirth = details.dateOfBirth;
    visit.idNumber = details.idNumber;
    visit.hprn = details.hprn;
    visit.prevExam = details.prevExam ? 1 : 0;
    visit.sessionDate = details.sessionDate;
    visit.edd = details.edd;
    visit.estimationMethod = estimationMethodText(details);
    visit.symphysisFundal = details.symphysisFundal;
    return visit;
}
