#pragma once

#include "app/prompter.h"
#include "signal/patientdetails.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QModelIndex>
#include <QVariantMap>

#include <optional>

class PatientListModel;
class PelorianDatabase;
class WriteTransaction;
class QSortFilterProxyModel;

namespace Ui {
class PatientDialog;
}

/// The modal "Add or Select Patient" dialog through which every patient and every session
/// enters the database. Two stages: the patient (picked from the list or entered), then the
/// session of today (EDD, its method, symphysis-fundal height). The dialog writes patients and
/// sessions itself; the caller reads the finished record with getPatientDetails() after exec()
/// returned Accepted. GUI thread only.
class PatientDialog : public QDialog
{
    Q_OBJECT

public:
    /// `parent` is required: the session stage centres the dialog over it. `db` is not owned.
    PatientDialog(QWidget* parent, PelorianDatabase* db, PatientDetails patient, QColor highlight,
                  Prompter& prompter = Prompter::standard());
    ~PatientDialog() override;

    PatientDetails getPatientDetails() const;

    /// First press: checks the patient and opens the session stage. Later presses: checks
    /// everything, writes the patient and today's session, and closes with Accepted.
    void accept() override;

public slots:
    /// Reads the stored patients again; a failed read is said, since the list then shows none.
    void refreshPatientListView();

private slots:
    void on_btnNewPatient_clicked();
    void on_btnEditPatient_clicked();
    void on_patientListView_activated(const QModelIndex& index);
    void on_patientListView_clicked(const QModelIndex& index);
    void on_edit_ptsearch_textChanged(const QString& text);
    void on_btn_clearptfilter_clicked();
    void on_lineEditFolderNumber_textEdited(const QString& text);
    void on_lineEditFolderNumber_editingFinished();
    void on_lineEditName_textEdited(const QString& text);
    void on_lineEditSurname_textEdited(const QString& text);
    void on_lineEdit_idnumber_textEdited(const QString& text);
    void on_lineEdit_hprn_textEdited(const QString& text);
    void on_dateEditDateOfBirth_dateChanged(const QDate& date);
    void on_dateEditDateOfBirth_editingFinished();
    void on_dateEditEstimatedDeliveryDate_dateChanged(const QDate& date);
    void on_dateEditEstimatedDeliveryDate_editingFinished();
    void on_dateEditLMP_editingFinished();
    void on_rBtnLmp_toggled(bool checked);
    void on_rBtnFirstSf_toggled(bool checked);
    void on_rBtnEus_toggled(bool checked);
    void on_rBtnUnknown_toggled(bool checked);
    void on_rBtnLmpAndSf_toggled(bool checked);
    void on_rBtnLmpAndEus_toggled(bool checked);
    void on_lineEditSymphysisFundal_textEdited(const QString& text);
    void on_rBtn_prevExam_clicked(bool checked);

private:
    void initialise();
    void fillSearchTypes();
    void setValidators();
    void showPatient();
    void clearPatient();
    /// The stored patient of `row` with today's session, or the EDD and method of an earlier
    /// one; nothing (warned) when her sessions could not be read.
    std::optional<PatientDetails> readPatient(const QVariantMap& row);
    void selectListedPatient(const QModelIndex& index);
    bool validatePatient();
    /// The Add Patient button: the new patient alone, without a session.
    bool addNewPatient();
    bool savePatientAndSession();
    /// Inside the write transaction: a new patient's folder is not stored yet (warned otherwise).
    bool folderIsFree();
    bool reportWriteFailure(const WriteTransaction& transaction);
    void reportReadFailure(const QString& what, const QString& error);
    void setMethod(bool checked, int method);
    /// Runs a plausibility warning unless one is already open (the date edits signal again
    /// while a box takes their focus).
    void showPlausibilityWarning(const QString& title, const QString& text);
    void tint(QWidget* widget);

    Ui::PatientDialog* ui;
    PelorianDatabase* db; // not owned
    Prompter& prompter;
    PatientDetails details;
    QColor highlightColor;
    bool messageBoxShown = false;
    bool folderEdited = false;
    PatientListModel* patientModel;
    QSortFilterProxyModel* proxyModel;
    bool sessionStage = false;
    /// The LMP date last shown or acted on: leaving the field untouched changes nothing.
    QDate shownLmp;
};
