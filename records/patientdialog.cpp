/*
 * Runs a two-stage visit dialog. First a patient is picked from the filtered list, found by folder
 * number, or typed in as new. accept() then swaps to the session page, and a second accept()
 * checks the EDD, estimation method and symphysis-fundal height before it writes patient and
 * session in one transaction. `details` is the one state that every slot edits and every step
 * reads; showPatient redraws the widgets from it. Validation tints each missing widget, and that
 * widget's own slot clears the tint on the next edit. Reads separate a failed read, shown by
 * lastReadError, from an empty result, and each failure is reported once through the prompter.
 */
#include "records/patientdialog.h"
#include "ui_patientdialog.h"

#include "records/editpatientdialog.h"
#include "records/internal/patientfields.h"
#include "records/patientandsession.h"
#include "records/patientlistmodel.h"

#include "database/peloriandatabase.h"
#include "database/writetransaction.h"
#include "signal/clock.h"
#include "signal/gestationalage.h"

#include <QDebug>
#include <QRegExpValidator>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <utility>

namespace {

// EDD shown for a session without one, and the LMP shown by default (280 days before today).
constexpr double kDefaultGestationalWeeks = 32.0;
// Used both ways: the default LMP shown is today minus 280 days, and an LMP the examiner enters
// sets the EDD to that LMP plus 280 days.
constexpr int kPregnancyDays = 280;

/// Upper-cases what was typed into `edit` and stores it in `field`; keeps the cursor where
/// it was, since only ASCII letters can reach these fields.
void takeUpperCase(QLineEdit* edit, QString& field, const QString& text)
{
    // setText moves the cursor to the end, so the cursor is saved first. Upper-casing ASCII keeps
    // the length, so the saved position still fits.
    const int cursor = edit->cursorPosition();
    edit->setText(text.toUpper());
    edit->setCursorPosition(cursor);
    field = edit->text();
    // Only a text that is not null clears a validation tint.
    if (!text.isNull())
        edit->setStyleSheet(QString());
}

/// The stored row of a folder; `error` tells a failed read from "no such patient".
struct FolderLookup {
    QVariantMap row;
    QString error;
};

// Folders are kept in upper case, but earlier versions of the edit dialog stored them as
// typed: a stored "ab1" is the patient "AB1" too, or the look-up would let in a second one.
FolderLookup storedPatientWithFolder(PelorianDatabase& db, const QString& folder)
{
    // An exact match, or a read error, ends the look-up here without the case-insensitive query.
    const QVariantMap exact = db.getPatient(folder);
    if (!exact.isEmpty() || !db.lastReadError().isEmpty())
        return {exact, db.lastReadError()};
    QSqlQuery query(db.database());
    // When several stored folders differ only in case, ORDER BY id LIMIT 1 picks the one with the
    // lowest id.
    query.prepare(QStringLiteral("SELECT id FROM patient WHERE upper(folder) = upper(:folder) ORDER BY id LIMIT 1"));
    query.bindValue(QStringLiteral(":folder"), folder);
    if (!query.exec())
        return {{}, DopplerDatabase::errorText(query.lastError())};
    // No row means an empty lookup with an empty error: the folder is free.
    if (!query.next())
        return {};
    // The row is read again through getPatient, so both paths return the same map and the same
    // error.
    const QVariantMap row = db.getPatient(query.value(0).toInt());
    return {row, db.lastReadError()};
}

/// The warning of a failed step of addOrUpdatePatientAndSession: title and the text before
/// the database's message.
std::pair<QString, QString> writeFailureText(PatientAndSessionResult::Step step)
{
    // The default covers adding the patient and any other step. It has no lead-in, so only the
    // database's message follows the title.
    switch (step) {
    case PatientAndSessionResult::UpdatePatient:
        return {PatientDialog::tr("Patient Update Failure"),
                PatientDialog::tr("Could not update the patient in the database:\n")};
    case PatientAndSessionResult::FindSession:
        return {PatientDialog::tr("Database Read Failure"),
                PatientDialog::tr("Could not read today's session from the database:\n")};
    case PatientAndSessionResult::AddSession:
        return {PatientDialog::tr("Session Add Failed"),
                PatientDialog::tr("Failed to add the session information to the database:\n")};
    case PatientAndSessionResult::UpdateSession:
        return {PatientDialog::tr("Session Update Failed"),
                PatientDialog::tr("Failed to update the session information in the database:\n")};
    default:
        return {PatientDialog::tr("Patient Add Failure"), QString()};
    }
}

} // namespace

// Neither model has a parent; the list model reads through `db`, and the destructor frees both
// models.
PatientDialog::PatientDialog(QWidget* parent, PelorianDatabase* db, PatientDetails patient,
                             QColor highlight, Prompter& prompter)
    : QDialog(parent)
    , ui(new Ui::PatientDialog)
    , db(db)
    , prompter(prompter)
    , details(patient)
    , highlightColor(highlight)
    , patientModel(new PatientListModel(db))
    , proxyModel(new QSortFilterProxyModel)
{
    initialise();
}

PatientDialog::~PatientDialog()
{
    delete ui;
    delete proxyModel;
    delete patientModel;
}

PatientDetails PatientDialog::getPatientDetails() const
{
    return details;
}

void PatientDialog::initialise()
{
    // setupUi must run first, since every later step reaches widgets through ui.
    ui->setupUi(this);
    ui->lblUnitAndDate->setText(tr("cm (on %1)").arg(currentDate().toString("dd/MM/yyyy")));
    resetOutdatedSession(details);
    fillSearchTypes();
    refreshPatientListView();

    proxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxyModel->setSourceModel(patientModel);
    // Rows are sorted by column 1, ignoring case. Column 0 is hidden and holds the id that
    // selectListedPatient reads.
    proxyModel->sort(1, Qt::AscendingOrder);
    ui->patientListView->setModel(proxyModel);
    ui->patientListView->hideColumn(0);
    ui->patientListView->setColumnWidth(1, 120);
    ui->patientListView->setColumnWidth(2, 120);
    ui->patientListView->setColumnWidth(3, 100);

    showPatient();
    setValidators();

    // A new patient starts in the folder field, and a stored one on the edit button.
    if (details.id == DopplerDatabase::kInvalidId)
        ui->lineEditFolderNumber->setFocus(Qt::OtherFocusReason);
    else
        ui->btnEditPatient->setFocus(Qt::OtherFocusReason);

    // The combined method buttons and the gender group are hidden and disabled for good. The
    // session page stays hidden until the first accept() swaps it in.
    ui->rBtnLmpAndEus->setEnabled(false);
    ui->rBtnLmpAndEus->hide();
    ui->rBtnLmpAndSf->setEnabled(false);
    ui->rBtnLmpAndSf->hide();
    ui->group_gender->hide();
    ui->peloSession->hide();
    ui->gBoxPatient->show();
    ui->widgetExistingPt->show();
    ui->rBtn_male->setAutoExclusive(true);
    ui->rBtn_female->setAutoExclusive(true);
    adjustSize();
}

void PatientDialog::fillSearchTypes()
{
    ui->combo_ptsearchtype->addItems({tr("Any"), tr("Name"), tr("Surname"), tr("Folder")});
}

void PatientDialog::setValidators()
{
    // Each validator is parented to the dialog, so it is freed with it. The patterns are
    // case-sensitive, so names and surnames take only ASCII letters and spaces.
    const auto validator = [this](const QString& expression) {
        return new QRegExpValidator(QRegExp(expression, Qt::CaseSensitive), this);
    };
    ui->lineEditFolderNumber->setValidator(new QRegExpValidator(folderExpression(), this));
    ui->lineEditName->setValidator(validator(QStringLiteral("[ A-Za-z]+")));
    ui->lineEditSurname->setValidator(validator(QStringLiteral("[ A-Za-z]+")));
    // A final height needs digits, a dot and digits, as in "31.5"; the validator still lets "31"
    // through while it is being typed.
    ui->lineEditSymphysisFundal->setValidator(validator(QStringLiteral("[0-9]+\\.[0-9]+")));
    ui->lineEdit_idnumber->setValidator(validator(QStringLiteral("[ 0-9A-Za-z]+")));
    ui->lineEdit_hprn->setValidator(validator(QStringLiteral("[. \\-_0-9A-Za-z]+")));
}

void PatientDialog::refreshPatientListView()
{
    // refresh() reports success; only a failed read warns.
    if (patientModel->refresh())
        return;
    // An empty list would read as "no patient stored", and she would be entered again as new.
    prompter.warning(
        this, tr("Database Read Failure"),
        tr("Could not read the stored patients from the database, so the list is empty "
           "although patients may be stored. Close this window and open it again before "
           "adding a patient as new.\n")
            + patientModel->readError());
}

void PatientDialog::reportReadFailure(const QString& what, const QString& error)
{
    prompter.warning(this, tr("Database Read Failure"),
                     tr("Could not read %1 from the database:\n").arg(what) + error);
}

void PatientDialog::showPatient()
{
    // A stored patient's identity fields are read-only here and can be changed only through
    // EditPatientDialog.
    const bool isNew = details.id == DopplerDatabase::kInvalidId;
    const QDate today = currentDate();

    ui->layout_ptDetails->setEnabled(isNew);
    for (QLineEdit* edit : {ui->lineEditFolderNumber, ui->lineEditName, ui->lineEditSurname,
                            ui->lineEdit_idnumber, ui->lineEdit_hprn})
        edit->setReadOnly(!isNew);
    ui->dateEditDateOfBirth->setEnabled(isNew);
    ui->rBtn_prevExam->setEnabled(isNew);

    if (isNew) {
        ui->btnNewPatient->setText(tr("Add Patient"));
        ui->btnEditPatient->hide();
    } else {
        ui->btnNewPatient->setText(tr("New Patient"));
        ui->btnEditPatient->setText(tr("Edit Patient"));
        ui->btnEditPatient->show();
    }

    ui->lineEditFolderNumber->setText(details.folder);
    ui->lineEditName->setText(details.name);
    ui->lineEditSurname->setText(details.surname);
    // A missing birth date shows a date one day past the twentieth birthday. That date reaches
    // details only when the examiner leaves the field.
    ui->dateEditDateOfBirth->setDate(details.dateOfBirth.isValid()
                                         ? details.dateOfBirth
                                         : today.addYears(-20).addDays(-1));
    ui->lineEdit_idnumber->setText(details.idNumber);
    ui->lineEdit_hprn->setText(details.hprn);
    ui->rBtn_prevExam->setChecked(details.prevExam);

    ui->dateEditEstimatedDeliveryDate->setDate(
        details.edd.isValid() ? details.edd : eddFromGestationalAge(kDefaultGestationalWeeks));
    // The LMP is always reset to today minus 280 days and is never derived from the stored EDD.
    // shownLmp remembers the value so the LMP slot can tell whether the examiner changed it.
    shownLmp = today.addDays(-kPregnancyDays);
    ui->dateEditLMP->setDate(shownLmp);

    // A height of zero or less shows an empty field, which accept() then requires to be filled.
    ui->lineEditSymphysisFundal->setText(
        details.symphysisFundal > 0 ? QString::number(details.symphysisFundal, 'g', 6) : QString());

    switch (details.estimationMethod) {
    case EstimationUnknown: ui->rBtnUnknown->setChecked(true); break;
    case EstimationLmp: ui->rBtnLmp->setChecked(true); break;
    case EstimationFsf: ui->rBtnFirstSf->setChecked(true); break;
    case EstimationEus: ui->rBtnEus->setChecked(true); break;
    // Any other value, EstimationNotAvailable included, leaves no method checked, and accept()
    // then refuses until one is picked.
    default:
        // An exclusive group keeps one button checked unless exclusivity is off meanwhile.
        for (QRadioButton* button : ui->groupBox->findChildren<QRadioButton*>()) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
        break;
    }
}

void PatientDialog::clearPatient()
{
    // details is reset before it is redrawn, so the defaults of showPatient fill every field. The
    // style sheets are then cleared to remove any tint from an earlier check.
    details = PatientDetails();
    showPatient();
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->lineEditFolderNumber, ui->lineEditName, ui->lineEditSurname,
             ui->dateEditDateOfBirth, ui->lineEdit_idnumber, ui->lineEdit_hprn,
             ui->rBtn_prevExam, ui->lineEditSymphysisFundal, ui->groupBox,
             ui->dateEditEstimatedDeliveryDate})
        widget->setStyleSheet(QString());
    ui->lineEditFolderNumber->setFocus(Qt::OtherFocusReason);
}

// Builds details from a patient row and her sessions. Today's session is taken whole. Without one,
// an earlier session supplies the EDD and method under today's date, and the height stays 0 to be
// measured again. When the sessions cannot be read, it warns and returns nullopt.
std::optional<PatientDetails> PatientDialog::readPatient(const QVariantMap& row)
{
    PatientDetails loaded;
    loaded.id = row.value("id").toInt();
    loaded.folder = row.value("folder").toString();
    loaded.name = row.value("name").toString();
    loaded.surname = row.value("surname").toString();
    loaded.dateOfBirth = row.value("date_of_birth").toDate();
    loaded.idNumber = row.value("idnumber").toString();
    loaded.hprn = row.value("hprn").toString();
    loaded.prevExam = row.value("prevexam").toBool();

    // A session that could not be read is not "no session".
    const QDate today = currentDate();
    QVariantMap session = db->getSession(loaded.id, today);
    if (session.isEmpty()) {
        // The height is measured anew each day; the EDD and its method carry over.
        if (db->lastReadError().isEmpty())
            session = db->getAnySession(loaded.id);
        if (!db->lastReadError().isEmpty()) {
            reportReadFailure(tr("the patient's sessions"), db->lastReadError());
            return std::nullopt;
        }
        if (!session.isEmpty()) {
            loaded.sessionDate = today;
            loaded.edd = session.value("expected_date_of_delivery").toDate();
            loaded.estimationMethod = estimationMethodFromText(
                session.value("estimation_method").toString());
        }
    } else {
        // Today's own session keeps its stored date and height.
        loaded.sessionDate = session.value("date").toDate();
        loaded.edd = session.value("expected_date_of_delivery").toDate();
        loaded.estimationMethod = estimationMethodFromText(
            session.value("estimation_method").toString());
        loaded.symphysisFundal = session.value("symphysis_fundal").toDouble();
    }
    return loaded;
}

void PatientDialog::tint(QWidget* widget)
{
    // The tint stays until the widget's own edit slot clears the style sheet.
    widget->setStyleSheet(tintStyle(highlightColor));
}

bool PatientDialog::validatePatient()
{
    bool valid = true;
    // Every missing field is tinted, not only the first one, so a single warning marks them all.
    const auto require = [&](bool present, QWidget* widget) {
        if (!present) {
            tint(widget);
            valid = false;
        }
    };
    require(!details.folder.isEmpty(), ui->lineEditFolderNumber);
    require(!details.name.isEmpty(), ui->lineEditName);
    require(!details.surname.isEmpty(), ui->lineEditSurname);
    require(details.dateOfBirth.isValid(), ui->dateEditDateOfBirth);
    return valid;
}

void PatientDialog::accept()
{
    // First stage: only the patient fields are needed before the session page is shown.
    if (!validatePatient()) {
        prompter.warning(this, tr("Missing information!"),
                         tr("Please fill in all the information for the patient."));
        return;
    }

    // The first valid accept() swaps pages and centres the dialog on its parent, then returns
    // without closing it; sessionStage makes the next accept() check the session.
    if (!sessionStage) {
        ui->gBoxPatient->hide();
        ui->widgetExistingPt->hide();
        ui->peloSession->show();
        adjustSize();
        if (parentWidget())
            move(parentWidget()->geometry().center() - rect().center());
        sessionStage = true;
        setWindowTitle(tr("Complete session details"));
        return;
    }

    // The patient is checked again, since the session page does not show the patient fields.
    bool complete = validatePatient();
    if (!details.edd.isValid()) {
        tint(ui->dateEditEstimatedDeliveryDate);
        complete = false;
    }
    if (details.estimationMethod == EstimationNotAvailable) {
        tint(ui->groupBox);
        complete = false;
    }
    // This rejects a height of zero or less, including the 0 set by unparsable text.
    if (!(details.symphysisFundal > 0)) {
        tint(ui->lineEditSymphysisFundal);
        complete = false;
    }
    if (!complete) {
        prompter.warning(this, tr("Missing information!"),
                         tr("Please fill in all the information."));
        return;
    }

    // On a failed write the dialog stays open with everything entered; the prompter has already
    // warned.
    if (!savePatientAndSession())
        return;

    const QDate today = currentDate();
    // Only day and month are compared, and only after the save succeeded.
    if (today.day() == details.dateOfBirth.day() && today.month() == details.dateOfBirth.month())
        prompter.information(this, tr("Happy Birthday!!"),
                             tr("Wish the patient a happy birthday!"));

    done(QDialog::Accepted);
}

bool PatientDialog::addNewPatient()
{
    // The folder is checked while the transaction is held, so the check and the add happen under
    // the same transaction.
    WriteTransaction transaction(*db);
    if (!transaction.isHeld() || !folderIsFree())
        return reportWriteFailure(transaction);
    const AddResult result = db->addPatient(details.folder, details.name, details.surname,
                                            details.dateOfBirth, details.idNumber, details.hprn,
                                            details.prevExam ? 1 : 0);
    // A refused add returns without committing, with the database's message as the warning.
    if (!result.success) {
        prompter.warning(this, tr("Patient Add Failure"), result.message);
        return false;
    }
    if (!transaction.commit())
        return reportWriteFailure(transaction);
    // The new id is taken only after a successful commit, so a failed commit leaves details marked
    // as new.
    details.id = result.id;
    return true;
}

bool PatientDialog::savePatientAndSession()
{
    // One transaction: a refused session leaves no patient added or changed without it.
    WriteTransaction transaction(*db);
    if (!transaction.isHeld() || !folderIsFree())
        return reportWriteFailure(transaction);
    // The same transaction covers the folder check, then patient and session together.
    const PatientAndSessionResult result = db->addOrUpdatePatientAndSession(patientAndSession(details));
    if (!result.success) {
        // The failed step picks the warning's title and lead-in, and the database's message is
        // appended.
        const auto text = writeFailureText(result.failedStep);
        prompter.warning(this, text.first, text.second + result.message);
        return false;
    }
    if (!transaction.commit())
        return reportWriteFailure(transaction);
    details.id = result.patientId;
    return true;
}

bool PatientDialog::folderIsFree()
{
    // A stored patient already owns her folder, so no look-up is needed.
    if (details.id != DopplerDatabase::kInvalidId)
        return true;
    const FolderLookup stored = storedPatientWithFolder(*db, details.folder);
    // A read that failed counts as not free, so nothing is written while it is unknown.
    if (!stored.error.isEmpty()) {
        reportReadFailure(tr("whether the folder number is stored"), stored.error);
        return false;
    }
    if (stored.row.isEmpty())
        return true;
    prompter.warning(this, tr("Patient Add Failure"),
                     tr("Patient with same folder name already exists"));
    return false;
}

bool PatientDialog::reportWriteFailure(const WriteTransaction& transaction)
{
    // Only a failure to take the lock or to commit is left to say; the others were said.
    if (!transaction.error().isEmpty())
        prompter.warning(this, tr("Database Write Failure"),
                         tr("Could not write to the database:\n") + transaction.error());
    // It always returns false, so callers can return its result directly.
    return false;
}

void PatientDialog::on_btnNewPatient_clicked()
{
    // For a stored patient this button reads "New Patient" and only clears the form.
    if (details.id != DopplerDatabase::kInvalidId) {
        clearPatient();
        return;
    }
    if (!validatePatient()) {
        prompter.warning(this, tr("Missing information!"),
                         tr("Please fill in all the information for the patient."));
        return;
    }
    // For a new patient the button reads "Add Patient" and stores the patient without a session.
    // On success the redraw shows the new id's fields read-only, and the list takes in the new
    // row.
    if (addNewPatient()) {
        showPatient();
        refreshPatientListView();
    }
}

void PatientDialog::on_btnEditPatient_clicked()
{
    // Edits go to the dialog's copy; details change only when it is accepted.
    EditPatientDialog dialog(details, this, prompter);
    if (dialog.exec() == QDialog::Accepted) {
        details = dialog.getPatientDetails();
        showPatient();
    }
}

void PatientDialog::on_patientListView_activated(const QModelIndex& index)
{
    selectListedPatient(index);
}

void PatientDialog::on_patientListView_clicked(const QModelIndex& index)
{
    selectListedPatient(index);
}

void PatientDialog::selectListedPatient(const QModelIndex& index)
{
    // Read in full before anything is cleared: a failed read leaves the shown record as it was.
    const int id = index.sibling(index.row(), 0).data().toInt();
    const QVariantMap row = db->getPatient(id);
    if (row.isEmpty() && !db->lastReadError().isEmpty()) {
        reportReadFailure(tr("the patient"), db->lastReadError());
        return;
    }
    const std::optional<PatientDetails> loaded = readPatient(row);
    if (!loaded)
        return;
    clearPatient();
    details = *loaded;
    showPatient();
}

void PatientDialog::on_edit_ptsearch_textChanged(const QString& text)
{
    // "Any" searches every column, the hidden id column included.
    const int type = ui->combo_ptsearchtype->currentIndex();
    // Combo items 1 to 3 (Name, Surname, Folder) map to model columns 1 to 3, and "Any" (0) maps
    // to -1. The text matches as a fixed string ignoring case, so "ab" finds "Abel".
    proxyModel->setFilterKeyColumn(type == 0 ? -1 : type);
    proxyModel->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
}

void PatientDialog::on_btn_clearptfilter_clicked()
{
    // setText emits textChanged, so the filter is removed through the slot above.
    ui->edit_ptsearch->setText(QStringLiteral(""));
}

void PatientDialog::on_lineEditFolderNumber_textEdited(const QString& text)
{
    takeUpperCase(ui->lineEditFolderNumber, details.folder, text);
    // editingFinished also fires on a mere loss of focus; this flag limits the store look-up to a
    // real edit.
    folderEdited = true;
}

void PatientDialog::on_lineEditFolderNumber_editingFinished()
{
    if (!folderEdited)
        return;
    // The edit path runs again on the trimmed text, so the stored folder has no outer spaces.
    on_lineEditFolderNumber_textEdited(ui->lineEditFolderNumber->text().trimmed());
    folderEdited = false;
    if (details.folder.isEmpty())
        return;

    const FolderLookup stored = storedPatientWithFolder(*db, details.folder);
    if (!stored.error.isEmpty()) {
        reportReadFailure(tr("whether the folder number is stored"), stored.error);
        return;
    }
    if (stored.row.isEmpty())
        return;
    // Declining keeps what was typed; adding it later then fails in folderIsFree with a duplicate
    // warning.
    const bool useExisting = prompter.question(
        this, tr("Patient exists!"),
        tr("The patient with the specified folder number exists.\n"
           "Do you want to use the existing patient information?"));
    // If the read fails, readPatient has already warned and details stay as typed.
    const std::optional<PatientDetails> loaded = useExisting ? readPatient(stored.row)
                                                             : std::nullopt;
    if (loaded) {
        details = *loaded;
        showPatient();
        ui->btnEditPatient->setFocus(Qt::OtherFocusReason);
    }
}

void PatientDialog::on_lineEditName_textEdited(const QString& text)
{
    takeUpperCase(ui->lineEditName, details.name, text);
}

void PatientDialog::on_lineEditSurname_textEdited(const QString& text)
{
    takeUpperCase(ui->lineEditSurname, details.surname, text);
}

void PatientDialog::on_lineEdit_idnumber_textEdited(const QString& text)
{
    takeUpperCase(ui->lineEdit_idnumber, details.idNumber, text);
}

void PatientDialog::on_lineEdit_hprn_textEdited(const QString& text)
{
    takeUpperCase(ui->lineEdit_hprn, details.hprn, text);
}

void PatientDialog::on_dateEditDateOfBirth_dateChanged(const QDate& date)
{
    const QDate today = currentDate();
    // A future date is replaced by yesterday. That setDate calls this slot again with the valid
    // date, which then sets the label.
    if (date > today) {
        ui->dateEditDateOfBirth->setDate(today.addDays(-1));
        return;
    }
    ui->lblAge->setText(ageText(date));
    ui->dateEditDateOfBirth->setStyleSheet(QString());
}

void PatientDialog::showPlausibilityWarning(const QString& title, const QString& text)
{
    // One warning at a time: the modal box runs its own event loop, in which the editingFinished
    // slots that call this can fire again.
    if (messageBoxShown)
        return;
    qDebug() << "tryShowMessageBox";
    messageBoxShown = true;
    prompter.warning(this, title, text);
    messageBoxShown = false;
}

void PatientDialog::on_dateEditDateOfBirth_editingFinished()
{
    details.dateOfBirth = ui->dateEditDateOfBirth->date();
    // When clampDateOfBirth changed the entered date, the examiner is warned and the field shows
    // the changed date.
    if (clampDateOfBirth(details)) {
        showPlausibilityWarning(tr("Unlikely Date of Birth"),
                                tr("It is unlikely the patient is %1 old.\n"
                                   "Only ages between %2 and %3 years are allowed.")
                                    .arg(ageText(ui->dateEditDateOfBirth->date()), QStringLiteral("8"),
                                         QStringLiteral("60")));
        // Blocked, so that the age label keeps describing the date that was entered.
        const QSignalBlocker blocker(ui->dateEditDateOfBirth);
        ui->dateEditDateOfBirth->setDate(details.dateOfBirth);
    }
    ui->dateEditDateOfBirth->setStyleSheet(QString());
}

void PatientDialog::on_dateEditEstimatedDeliveryDate_dateChanged(const QDate& date)
{
    // Read in weeks.days form, so the fraction times ten is the days: 32.4 shows "32 weeks, 4
    // days".
    const double ga = gestationalAge(currentDate(), date);
    const double weeks = std::floor(ga);
    ui->lblGestationalAge->setText(
        tr("%1 weeks, %2 days").arg(weeks, 0, 'f', 0).arg((ga - weeks) * 10, 0, 'f', 0));
    ui->dateEditEstimatedDeliveryDate->setStyleSheet(QString());
}

void PatientDialog::on_dateEditEstimatedDeliveryDate_editingFinished()
{
    details.edd = ui->dateEditEstimatedDeliveryDate->date();
    // When clampEdd changed the EDD, the examiner is warned and the field is set to it with its
    // signals blocked.
    if (clampEdd(details)) {
        showPlausibilityWarning(tr("Invalid Expected Date of Delivery"),
                                tr("Only gestational ages between %1 and %2 weeks are allowed.")
                                    .arg(QString::number(18.0, 'g', 6), QString::number(42.0, 'g', 6)));
        const QSignalBlocker blocker(ui->dateEditEstimatedDeliveryDate);
        ui->dateEditEstimatedDeliveryDate->setDate(details.edd);
    }
    ui->dateEditEstimatedDeliveryDate->setStyleSheet(QString());
}

void PatientDialog::on_dateEditLMP_editingFinished()
{
    // Leaving the field without changing it must not overwrite an EDD entered directly.
    const QDate lmp = ui->dateEditLMP->date();
    if (lmp == shownLmp)
        return;
    // The new LMP becomes the compared value, so leaving the field again does nothing.
    shownLmp = lmp;
    // setDate does not emit editingFinished, so the slot is called by hand to clamp and store the
    // EDD. Checking the LMP button then sets the method through on_rBtnLmp_toggled.
    ui->dateEditEstimatedDeliveryDate->setDate(lmp.addDays(kPregnancyDays));
    on_dateEditEstimatedDeliveryDate_editingFinished();
    ui->rBtnLmp->setChecked(true);
}

void PatientDialog::setMethod(bool checked, int method)
{
    // A toggle to unchecked is ignored, so the method always follows the newly checked button.
    if (!checked)
        return;
    details.estimationMethod = method;
    ui->groupBox->setStyleSheet(QString());
}

void PatientDialog::on_rBtnLmp_toggled(bool checked)
{
    setMethod(checked, EstimationLmp);
}

void PatientDialog::on_rBtnFirstSf_toggled(bool checked)
{
    setMethod(checked, EstimationFsf);
}

void PatientDialog::on_rBtnEus_toggled(bool checked)
{
    setMethod(checked, EstimationEus);
}

void PatientDialog::on_rBtnUnknown_toggled(bool checked)
{
    setMethod(checked, EstimationUnknown);
}

void PatientDialog::on_rBtnLmpAndSf_toggled(bool checked)
{
    // These combined buttons clear the tint but set no method.
    if (checked)
        ui->groupBox->setStyleSheet(QString());
}

void PatientDialog::on_rBtnLmpAndEus_toggled(bool checked)
{
    on_rBtnLmpAndSf_toggled(checked);
}

void PatientDialog::on_lineEditSymphysisFundal_textEdited(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that does not parse as a number, such as an empty field, stores 0, which accept() tints
    // as missing.
    details.symphysisFundal = ok ? value : 0.0;
    if (details.symphysisFundal > 0)
        ui->lineEditSymphysisFundal->setStyleSheet(QString());
}

void PatientDialog::on_rBtn_prevExam_clicked(bool checked)
{
    // The flag follows the button directly, and any tint on it is cleared.
    details.prevExam = checked;
    ui->rBtn_prevExam->setStyleSheet(QString());
}
