#include "records/editpatientdialog.h"
#include "ui_editpatientdialog.h"

#include "records/internal/patientfields.h"

#include "signal/gestationalage.h"

#include <QRegExpValidator>

EditPatientDialog::EditPatientDialog(PatientDetails patient, QWidget* parent, Prompter& prompter)
    : QDialog(parent)
    , ui(new Ui::EditPatientDialog)
    , details(patient)
    , prompter(prompter)
{
    ui->setupUi(this);
    // Names are taken as typed, but the folder number ends up in file names.
    ui->lineEditFolder->setValidator(new QRegExpValidator(folderExpression(), this));
    ui->lineEditFolder->setText(details.folder);
    ui->lineEditName->setText(details.name);
    ui->lineEditSurname->setText(details.surname);
    ui->dateEditDateOfBirth->setDate(details.dateOfBirth);
}

EditPatientDialog::~EditPatientDialog()
{
    delete ui;
}

PatientDetails EditPatientDialog::getPatientDetails() const
{
    return details;
}

bool EditPatientDialog::validate()
{
    return !folderNumber().isEmpty() && !ui->lineEditName->text().isEmpty()
        && !ui->lineEditSurname->text().isEmpty();
}

// The folder is the patient's key and is looked up in upper case: take it as the patient
// dialog does, or a corrected "ab1" would no longer be found as "AB1".
QString EditPatientDialog::folderNumber() const
{
    return ui->lineEditFolder->text().trimmed().toUpper();
}

void EditPatientDialog::accept()
{
    if (!validate()) {
        prompter.warning(this, tr("Invalid data"), tr("None of the fields may be empty."));
        return;
    }
    details.folder = folderNumber();
    details.name = ui->lineEditName->text();
    details.surname = ui->lineEditSurname->text();
    details.dateOfBirth = ui->dateEditDateOfBirth->date();
    done(QDialog::Accepted);
}

void EditPatientDialog::on_dateEditDateOfBirth_editingFinished()
{
    details.dateOfBirth = ui->dateEditDateOfBirth->date();
    if (!clampDateOfBirth(details))
        return;
    prompter.warning(this, tr("Unlikely Date of Birth"),
                     tr("It is unlikely the patient is %1 old.\n"
                        "Only ages between %2 and %3 years are allowed.")
                         .arg(ageText(ui->dateEditDateOfBirth->date()), QStringLiteral("8"),
                              QStringLiteral("60")));
    ui->dateEditDateOfBirth->setDate(details.dateOfBirth);
}
