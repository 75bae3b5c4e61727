#pragma once

#include "app/prompter.h"
#include "signal/patientdetails.h"

#include <QDialog>

namespace Ui {
class EditPatientDialog;
}

/// Corrects the folder number, names and date of birth of a stored patient. Works on a copy;
/// every other field goes back as it came. Writes nothing: the patient dialog stores the
/// change with its final OK. GUI thread only.
class EditPatientDialog : public QDialog
{
    Q_OBJECT

public:
    EditPatientDialog(PatientDetails patient, QWidget* parent,
                      Prompter& prompter = Prompter::standard());
    ~EditPatientDialog() override;

    PatientDetails getPatientDetails() const;

public slots:
    /// Takes the fields over and closes with Accepted; warns and stays open when one is empty.
    void accept() override;
    bool validate();

private slots:
    void on_dateEditDateOfBirth_editingFinished();

private:
    QString folderNumber() const;

    Ui::EditPatientDialog* ui;
    PatientDetails details;
    Prompter& prompter;
};
