#pragma once

#include "app/prompter.h"
#include "records/historyvalues.h"
#include "signal/patientdetails.h"

#include <QDialog>

#include <memory>

class KestruneDatabase;

namespace Ui {
class CVHdialog;
}

/// The sibling product's heart and circulation history of one patient's examination session
/// (the session on the patient's session date). Loads the stored history on construction and
/// writes it back on OK. GUI thread only.
class CVHdialog : public QDialog
{
    Q_OBJECT

public:
    /// `database` is not owned.
    CVHdialog(QWidget* parent, KestruneDatabase* database, PatientDetails patient,
              Prompter& prompter = Prompter::standard());
    ~CVHdialog() override;

    const HistoryValues& historyValues() const;

public slots:
    /// Takes the form's values and writes them; closes only when that succeeded.
    void accept() override;
    void on_btns_accepted();
    /// Adds the session's history row, or rewrites it when there is one. False, after a
    /// warning box, when there is no patient or session or the database refused.
    bool addOrUpdateHistoryInDatabase();
    /// Loads the stored history of the session into the values (all zero when there is none).
    void extractPatientDetails();
    /// Shows the values in the form.
    void updateCVDialog();

private:
    /// The session on the patient's session date; kInvalidId when there is none.
    int sessionId() const;
    void readForm();

    Ui::CVHdialog* form;
    std::unique_ptr<HistoryValues> values;
    KestruneDatabase* database;
    PatientDetails patient;
    Prompter& prompter;
};
