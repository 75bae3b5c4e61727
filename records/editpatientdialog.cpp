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
    return !ui->lineEditFolder->text().isEmpty() && !ui->lineEditName->text().isEmpty()
        && !ui->lineEditSurname->text().isEmpty();
}

void EditPatientDialog::accept()
{
    if (!validate()) {
        prompter.warning(this, tr("Invalid data"), tr("None of the fields may be empty."));
        return;
    }
    details.folder = ui->lineEditFolder->text();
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
