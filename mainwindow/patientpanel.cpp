/*
 * Turns one patient's details into the value texts of the patient panel. Dates are shown as
 * dd/MM/yyyy, and a text stays empty when its value is invalid or not above zero.
 */
#include "mainwindow/patientpanel.h"

#include "signal/gestationalage.h"

#include <cmath>

namespace {

QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

PatientPanelTexts patientPanelTexts(const PatientDetails& patient)
{
    PatientPanelTexts texts;
    texts.folder = patient.folder;
    texts.patient = patient.name + QLatin1Char(' ') + patient.surname;
    texts.dob = dateText(patient.dateOfBirth);
    texts.captured = dateText(patient.sessionDate);
    if (patient.edd.isValid())
        texts.edd = QStringLiteral("%1 (%2)").arg(dateText(patient.edd), estimationMethodText(patient));
    const double ga = gestationalAge(patient);
    if (ga > 0) {
        // weeks.days form: the first decimal is the day count.
        const double weeks = std::floor(ga);
        // Example: ga 32.4 gives weeks 32 and (32.4 - 32) * 10 = 4 days after rounding, so the
        // text is "32 weeks, 4 days".
        texts.ga = QStringLiteral("%1 weeks, %2 days")
                       .arg(QString::number(weeks, 'f', 0), QString::number((ga - weeks) * 10.0, 'f', 0));
    }
    if (patient.symphysisFundal > 0)
        texts.sf = QString::number(patient.symphysisFundal, 'f', 0) + QStringLiteral(" cm");
    return texts;
}
