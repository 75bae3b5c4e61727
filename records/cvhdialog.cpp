/*
 * Edits the cardiovascular history of the examination on the patient's session date. The
 * constructor loads the stored row into a HistoryValues record and shows it in spin boxes, a line
 * edit and groups of check boxes found by object name. On accept the form is read back into that
 * record, and a stored value is kept exactly unless its box was changed. Then the row is added or
 * updated, and the dialog closes only if that write succeeded.
 */
#include "records/cvhdialog.h"
#include "ui_cvhdialog.h"

#include "database/kestrunedatabase.h"

#include "signal/gestationalage.h"

#include <QCheckBox>

namespace {

QCheckBox* answerBox(const QDialog* dialog, const char* group, std::size_t index)
{
    // The box name is "check", the group and the index, for example "checkSymptom3".
    return dialog->findChild<QCheckBox*>(QStringLiteral("check%1%2").arg(QLatin1String(group)).arg(index));
}

template <std::size_t N>
void showAnswers(const QDialog* dialog, const char* group, const std::array<bool, N>& answers)
{
    // N, the array size, fixes how many boxes of the group are touched: index 0 to N-1.
    for (std::size_t i = 0; i < N; ++i)
        answerBox(dialog, group, i)->setChecked(answers[i]);
}

template <std::size_t N>
void readAnswers(const QDialog* dialog, const char* group, std::array<bool, N>& answers)
{
    for (std::size_t i = 0; i < N; ++i)
        answers[i] = answerBox(dialog, group, i)->isChecked();
}

// A box shows a stored value rounded to its decimals and within its range. A stored value is
// kept unless the examiner changed what the box showed, so loading and saving loses nothing.
float keptOrEdited(const QDoubleSpinBox* box, float stored)
{
    // With one decimal, a stored 72.34 shows as 72.3, so a box still at 72.3 keeps 72.34 and a box
    // at 72.5 gives 72.5; a stored 300 in a box limited to 250 keeps 300 unless it was changed.
    const double shown = qBound(box->minimum(),
                                QString::number(double(stored), 'f', box->decimals()).toDouble(),
                                box->maximum());
    return box->value() == shown ? stored : float(box->value());
}

template <typename T>
T keptOrEdited(const QSpinBox* box, T stored)
{
    // A stored height of 172.6 is shown as 172 by the truncating setValue, so a box still at 172
    // keeps 172.6.
    const int shown = qBound(box->minimum(), int(stored), box->maximum());
    return box->value() == shown ? stored : T(box->value());
}

} // namespace

CVHdialog::CVHdialog(QWidget* parent, KestruneDatabase* database, PatientDetails patient,
                     Prompter& prompter)
    : QDialog(parent)
    , form(new Ui::CVHdialog)
    , values(std::make_unique<HistoryValues>())
    , database(database)
    , patient(patient)
    , prompter(prompter)
{
    form->setupUi(this);
    // Loading must come before filling the form, which shows the loaded record.
    extractPatientDetails();
    updateCVDialog();
}

CVHdialog::~CVHdialog()
{
    delete form;
}

const HistoryValues& CVHdialog::historyValues() const
{
    return *values;
}

void CVHdialog::accept()
{
    // The form is read before saving; on a failed write the dialog stays open with what was
    // entered.
    readForm();
    if (addOrUpdateHistoryInDatabase())
        QDialog::accept();
}

void CVHdialog::on_btns_accepted()
{
    accept();
}

int CVHdialog::sessionId() const
{
    // The history belongs to the examination of the patient's session date, not to whichever
    // of the patient's sessions the database happens to list first.
    return database->getSessionId(patient.id, patient.sessionDate);
}

bool CVHdialog::addOrUpdateHistoryInDatabase()
{
    // A patient and a session must both exist before anything is written; each failure is reported
    // to the user and returns false.
    if (isEmpty(patient) || patient.id == DopplerDatabase::kInvalidId) {
        prompter.warning(this, tr("History Update Failed"), tr("No patient selected!"));
        return false;
    }
    const int session = sessionId();
    if (session == DopplerDatabase::kInvalidId) {
        prompter.warning(this, tr("History Add Failed"),
                         tr("Failed to add the History information to the database: "
                            "No session exists\n"));
        return false;
    }
    // The session's history row id decides between adding a new row and updating the existing one.
    const int historyId = database->getSessionsHistory(session).value("id").toInt();

    // The medication text is taken here, not in readForm, so saving only through this method
    // stores it.
    values->medication = form->lineEditMedication->text();
    const HistoryValues& v = *values;
    // Each check box array is packed into one integer column, read back on load with unpackFlags
    // of the same size.
    const int generalExam = packFlags(v.generalExam);
    const int conditions = packFlags(v.conditions);
    const int symptoms = packFlags(v.symptoms);
    const int events = packFlags(v.events);

    if (historyId == DopplerDatabase::kInvalidId) {
        const AddResult result = database->addHistory(
            session, v.weight, v.height, v.exercise, v.diet, v.smokingCig, v.smokingYrs, v.alcohol,
            v.bpSys, v.bpDia, v.heartRate, v.respRate, v.temperature, v.glucose, v.ldl, v.hdl,
            v.medication, generalExam, conditions, symptoms, events);
        if (!result.success) {
            prompter.warning(this, tr("History Add Failed"),
                             tr("Failed to add the History information to the database:\n")
                                 + result.message);
            return false;
        }
        return true;
    }

    const UpdateResult result = database->updateHistory(
        historyId, session, v.weight, v.height, v.exercise, v.diet, v.smokingCig, v.smokingYrs,
        v.alcohol, v.bpSys, v.bpDia, v.heartRate, v.respRate, v.temperature, v.glucose, v.ldl,
        v.hdl, v.medication, generalExam, conditions, symptoms, events);
    if (!result.success) {
        prompter.warning(this, tr("History Update Failed"),
                         tr("Failed to update the History information in the database:\n")
                             + result.message);
        return false;
    }
    return true;
}

void CVHdialog::extractPatientDetails()
{
    // Every stored column is loaded, so that saving after loading changes only what was edited.
    const QVariantMap row = database->getSessionsHistory(sessionId());
    HistoryValues& v = *values;
    v.height = row.value("height").toFloat();
    v.weight = row.value("weight").toFloat();
    // Float division: when no height is stored the index is infinite or NaN, not an error.
    v.bodyMassIndex = v.weight / (v.height * v.height);
    v.heartRate = row.value("heart_rate").toInt();
    v.bpSys = row.value("bp_sys").toInt();
    v.bpDia = row.value("bp_dia").toInt();
    v.temperature = row.value("temperature").toFloat();
    v.respRate = row.value("resp_rate").toInt();
    v.hdl = row.value("hdl").toFloat();
    v.ldl = row.value("ldl").toFloat();
    v.glucose = row.value("glucose").toFloat();
    v.alcohol = row.value("alcohol").toInt();
    v.smokingCig = row.value("smoking_cig").toInt();
    v.smokingYrs = row.value("smoking_yrs").toInt();
    // Exposure is years times cigarettes, for example 10 years at 20 gives 200.
    v.smokingExposure = v.smokingYrs * v.smokingCig;
    v.diet = row.value("diet").toInt();
    v.exercise = row.value("exercise").toInt();
    v.medication = row.value("medication").toString();
    v.generalExam = unpackFlags<6>(row.value("general_exam").toInt());
    v.conditions = unpackFlags<6>(row.value("conditions").toInt());
    v.symptoms = unpackFlags<12>(row.value("symptoms").toInt());
    v.events = unpackFlags<4>(row.value("events").toInt());
}

void CVHdialog::updateCVDialog()
{
    const HistoryValues& v = *values;
    form->spinHeight->setValue(int(v.height)); // an integer spin box: truncated towards zero
    // A double spin box rounds the value to its decimals and clamps it to its range; keptOrEdited
    // relies on this when the form is read.
    form->spinWeight->setValue(v.weight);
    form->spinBpSys->setValue(v.bpSys);
    form->spinBpDia->setValue(v.bpDia);
    form->spinHeartRate->setValue(v.heartRate);
    form->spinRespRate->setValue(v.respRate);
    form->spinTemperature->setValue(v.temperature);
    form->spinGlucose->setValue(v.glucose);
    form->spinLdl->setValue(v.ldl);
    form->spinHdl->setValue(v.hdl);
    form->spinExercise->setValue(v.exercise);
    form->spinDiet->setValue(v.diet);
    form->spinSmokingCig->setValue(v.smokingCig);
    form->spinSmokingYrs->setValue(v.smokingYrs);
    form->spinAlcohol->setValue(v.alcohol);
    form->lineEditMedication->setText(v.medication);
    showAnswers(this, "GeneralExam", v.generalExam);
    showAnswers(this, "Condition", v.conditions);
    showAnswers(this, "Symptom", v.symptoms);
    showAnswers(this, "Event", v.events);
}

void CVHdialog::readForm()
{
    HistoryValues& v = *values;
    v.height = keptOrEdited(form->spinHeight, v.height);
    v.weight = keptOrEdited(form->spinWeight, v.weight);
    // Derived values are recomputed from the values just read, so they match what is saved.
    v.bodyMassIndex = v.weight / (v.height * v.height);
    v.bpSys = keptOrEdited(form->spinBpSys, v.bpSys);
    v.bpDia = keptOrEdited(form->spinBpDia, v.bpDia);
    v.heartRate = keptOrEdited(form->spinHeartRate, v.heartRate);
    v.respRate = keptOrEdited(form->spinRespRate, v.respRate);
    v.temperature = keptOrEdited(form->spinTemperature, v.temperature);
    v.glucose = keptOrEdited(form->spinGlucose, v.glucose);
    v.ldl = keptOrEdited(form->spinLdl, v.ldl);
    v.hdl = keptOrEdited(form->spinHdl, v.hdl);
    v.exercise = keptOrEdited(form->spinExercise, v.exercise);
    v.diet = keptOrEdited(form->spinDiet, v.diet);
    v.smokingCig = keptOrEdited(form->spinSmokingCig, v.smokingCig);
    v.smokingYrs = keptOrEdited(form->spinSmokingYrs, v.smokingYrs);
    v.smokingExposure = v.smokingYrs * v.smokingCig;
    v.alcohol = keptOrEdited(form->spinAlcohol, v.alcohol);
    // Check boxes are read back in full, so a cleared box clears its flag.
    readAnswers(this, "GeneralExam", v.generalExam);
    readAnswers(this, "Condition", v.conditions);
    readAnswers(this, "Symptom", v.symptoms);
    readAnswers(this, "Event", v.events);
}
