/*
 * Drives PatientDialog through its widgets, found by object name, against a fresh database for
 * each test and a scripted prompter that records message boxes instead of showing them. Before
 * each test, init() builds the database, the prompter and a parent window, and cleanup() tears
 * them down in reverse. Today stays pinned to kToday for the whole run, so date limits and default
 * session dates come out the same in every run. Helpers type into line edits, set dates and emit
 * editingFinished as an examiner leaving a field would, and store patients straight through the
 * database to fill the list. The tests cover layout, input rules, the two-stage accept that writes
 * patient and session, and how the dialog answers locked or missing tables.
 */
#include "records/patientdialog.h"
#include "tests/support/databasetestsupport.h"
#include "tests/support/freshdatabase.h"
#include "tests/support/pinneddate.h"
#include "tests/support/scriptedprompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Pinned date for all tests; the date limits below are worked from it, e.g. kToday minus 14 days
// is 2026-06-01.
const QDate kToday(2026, 6, 15);
// Highlight colour handed to each dialog; a field it refuses gets kTint, the same colour written
// as a style sheet.
const QColor kHighlight(255, 0, 0);
const QString kTint = "background-color: #ff0000;";

} // namespace

// One object runs every slot in turn; init() rebuilds all private members but today before each
// test, so no database rows, boxes or answers pass from one test to the next.
class TestPatientDialog : public QObject
{
    Q_OBJECT

private:
    // Declared first, so the pinned date is in place before the other members are built and
    // outlives the database and the dialogs.
    const PinnedDate today{kToday};
    // Owns the current test's temporary database; db points into it and is nulled in cleanup()
    // before it goes.
    std::unique_ptr<FreshDatabase> fresh;
    PelorianDatabase* db = nullptr;
    // Records the title, text and kind of each box the dialog raises; questions take the answers
    // queued in answers.
    ScriptedPrompter prompter;
    // Parent window with a fixed geometry; the dialogs are window modal to it.
    std::unique_ptr<QWidget> parent;

    // Shown at once, so isVisible() and isHidden() checks reflect what the examiner sees; the
    // returned unique_ptr deletes the dialog at the end of the test, before cleanup() resets the
    // parent.
    std::unique_ptr<PatientDialog> makeDialog(const PatientDetails& patient = PatientDetails())
    {
        auto dialog = std::make_unique<PatientDialog>(parent.get(), db, patient, kHighlight,
                                                      prompter);
        dialog->show();
        return dialog;
    }

    // Looks a child up by object name; in debug builds a missing name stops at the assert, so a
    // renamed widget shows up at once.
    template <typename T>
    static T* field(const std::unique_ptr<PatientDialog>& dialog, const char* name)
    {
        T* widget = dialog->findChild<T*>(name);
        Q_ASSERT(widget);
        return widget;
    }

    // Types key by key, so validators and upper-casing act as on real typing; the text is added to
    // what the field already holds, which symphysisFundalWithoutDecimalPoint relies on.
    static void type(const std::unique_ptr<PatientDialog>& dialog, const char* name, const QString& text)
    {
        QTest::keyClicks(field<QLineEdit>(dialog, name), text);
    }

    /// Sets a date edit as the examiner would and leaves it.
    static void enterDate(const std::unique_ptr<PatientDialog>& dialog, const char* name, const QDate& date)
    {
        // setDate() alone does not emit editingFinished; the dialog's checks on leaving the field
        // run only on this emit.
        auto* edit = field<QDateEdit>(dialog, name);
        edit->setDate(date);
        emit edit->editingFinished();
    }

    /// Fills the patient stage of a new patient completely.
    static void enterPatient(const std::unique_ptr<PatientDialog>& dialog, const QString& folder)
    {
        // Typed in lower case, shown upper case, e.g. ab-12 becomes AB-12; born 1995-03-01, she is
        // 31 on kToday, inside the allowed ages, so no warning is raised.
        type(dialog, "lineEditFolderNumber", folder);
        type(dialog, "lineEditName", "anna");
        type(dialog, "lineEditSurname", "smith");
        enterDate(dialog, "dateEditDateOfBirth", QDate(1995, 3, 1));
    }

    static void enterSession(const std::unique_ptr<PatientDialog>& dialog, const QDate& edd, const QString& sf)
    {
        // The EDD must lie in the range eddClamp checks, or a warning box is recorded before the
        // method and SF are set.
        enterDate(dialog, "dateEditEstimatedDeliveryDate", edd);
        field<QRadioButton>(dialog, "rBtnEus")->click();
        type(dialog, "lineEditSymphysisFundal", sf);
    }

    // Writes around the dialog, with a fixed date of birth, id number ID7 and H9;
    // loadPatientSession reads ID7 back, and the returned id is used for later lookups.
    int storePatient(const QString& folder, const QString& name, const QString& surname)
    {
        const AddResult added = db->addPatient(folder, name, surname, QDate(1990, 1, 2), "ID7", "H9", 1);
        Q_ASSERT(added.success);
        return added.id;
    }

    // Read on the dialog's own connection; gives -1 when the query yields no row, e.g. when the
    // table has been renamed away.
    int count(const QString& table)
    {
        QSqlQuery query(QString("SELECT COUNT(*) FROM %1").arg(table), db->database());
        return query.next() ? query.value(0).toInt() : -1;
    }

    /// Proxy row of the listed patient with that folder; -1 when not listed.
    static int listedRow(const std::unique_ptr<PatientDialog>& dialog, const QString& folder)
    {
        // The view's model is the one it shows, so filtering and sorting count; column 3 holds the
        // folder.
        QAbstractItemModel* model = field<QTableView>(dialog, "patientListView")->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 3).data().toString() == folder)
                return row;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        // A second connection to the dialog's file needs its key.
        dbtest::useTestKey();
    }

    void init()
    {
        // A new database for each test, so counts start at zero and ids at 1, as searchTypes
        // relies on.
        fresh = std::make_unique<FreshDatabase>();
        QVERIFY(fresh->isValid());
        db = fresh->get();
        // Reassigned rather than cleared, so queued answers, recorded calls and any setWhileOpen
        // hook from the previous test are gone.
        prompter = ScriptedPrompter();
        parent = std::make_unique<QWidget>();
        parent->setGeometry(100, 100, 1200, 900);
    }

    void cleanup()
    {
        // The parent goes first, taking any widget still parented to it, then db is nulled before
        // the database it points into is destroyed.
        parent.reset();
        db = nullptr;
        fresh.reset();
    }

    void form()
    {
        auto dialog = makeDialog();
        // The title names both uses of the first stage: adding a new patient or picking a stored
        // one.
        QCOMPARE(dialog->windowTitle(), QString("Add or Select Patient"));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);

        // The method buttons lie in one row, in this order; the combined ones are hidden.
        auto* grid = qobject_cast<QGridLayout*>(field<QWidget>(dialog, "groupBox")->layout());
        QVERIFY(grid);
        const QStringList order{"rBtnLmp", "rBtnFirstSf", "rBtnEus", "rBtnUnknown", "rBtnLmpAndSf", "rBtnLmpAndEus"};
        for (int column = 0; column < order.size(); ++column)
            QCOMPARE(grid->itemAtPosition(0, column)->widget()->objectName(), order[column]);
        // One combined button is expected hidden, the other only disabled; each is checked on its
        // own.
        QVERIFY(field<QRadioButton>(dialog, "rBtnLmpAndSf")->isHidden());
        QVERIFY(!field<QRadioButton>(dialog, "rBtnLmpAndEus")->isEnabled());

        auto* dob = field<QDateEdit>(dialog, "dateEditDateOfBirth");
        // A date below the edit's minimum is raised to it: 1930-01-01 becomes 1940-09-11.
        dob->setDate(QDate(1930, 1, 1));
        QCOMPARE(dob->date(), QDate(1940, 9, 11));
        // The EDD and LMP edits share another minimum: 1980-01-01 becomes 1990-09-11.
        for (const char* name : {"dateEditEstimatedDeliveryDate", "dateEditLMP"}) {
            field<QDateEdit>(dialog, name)->setDate(QDate(1980, 1, 1));
            QCOMPARE(field<QDateEdit>(dialog, name)->date(), QDate(1990, 9, 11));
        }

        // The button box alone leads to the dialog's accept and reject.
        auto* buttons = field<QDialogButtonBox>(dialog, "buttonBox");
        // Only the boxes raised by the clicks below are counted.
        prompter.calls.clear();
        buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(prompter.calls.size(), 1); // accept(): the empty patient is refused
        buttons->button(QDialogButtonBox::Cancel)->click();
        // Cancel rejects and hides the dialog; result() then reads Rejected.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
    }

    void layoutMargins_data()
    {
        // -1: the style's margin for that side.
        QTest::addColumn<QString>("layoutName");
        QTest::addColumn<QList<int>>("margins"); // left, top, right, bottom
        QTest::newRow("verticalLayout_3") << "verticalLayout_3" << QList<int>{5, 5, 5, 5};
        QTest::newRow("verticalLayout_4") << "verticalLayout_4" << QList<int>{-1, 1, 1, 11};
        QTest::newRow("verticalLayout_5") << "verticalLayout_5" << QList<int>{10, 20, 10, 6};
        QTest::newRow("gridLayout_3") << "gridLayout_3" << QList<int>{-1, 0, 6, -1};
        QTest::newRow("verticalLayout_2") << "verticalLayout_2" << QList<int>{-1, 15, 6, -1};
        QTest::newRow("gridLayout_2") << "gridLayout_2" << QList<int>{-1, 30, 5, 10};
        QTest::newRow("panelExistingPt") << "panelExistingPt" << QList<int>{10, 10, -1, -1};
    }

    void layoutMargins()
    {
        QFETCH(QString, layoutName);
        QFETCH(QList<int>, margins);
        auto dialog = makeDialog();
        auto* layout = dialog->findChild<QLayout*>(layoutName);
        QVERIFY(layout && layout->parentWidget());
        QWidget* owner = layout->parentWidget();
        // The metrics run in the same left, top, right, bottom order as the data rows.
        const QStyle::PixelMetric metrics[] = {QStyle::PM_LayoutLeftMargin, QStyle::PM_LayoutTopMargin,
                                               QStyle::PM_LayoutRightMargin, QStyle::PM_LayoutBottomMargin};
        QList<int> expected;
        // A -1 entry is replaced by the owner widget's style metric, e.g. verticalLayout_4 expects
        // the style's left margin and then 1, 1 and 11.
        for (int side = 0; side < 4; ++side)
            expected << (margins[side] >= 0 ? margins[side]
                                            : owner->style()->pixelMetric(metrics[side], nullptr, owner));
        const QMargins actual = layout->contentsMargins();
        QCOMPARE(QList<int>({actual.left(), actual.top(), actual.right(), actual.bottom()}), expected);
    }

    void patientGridCells_data()
    {
        QTest::addColumn<QString>("widgetName");
        QTest::addColumn<QList<int>>("cell"); // row, column, row span, column span
        QTest::newRow("label_11") << "label_11" << QList<int>{0, 2, 1, 1};
        QTest::newRow("label") << "label" << QList<int>{1, 1, 1, 1};
        QTest::newRow("lineEditFolderNumber") << "lineEditFolderNumber" << QList<int>{1, 2, 1, 2};
        QTest::newRow("lineEdit_hprn") << "lineEdit_hprn" << QList<int>{4, 2, 1, 2};
        QTest::newRow("lineEditSurname") << "lineEditSurname" << QList<int>{6, 2, 1, 2};
        QTest::newRow("dateEditDateOfBirth") << "dateEditDateOfBirth" << QList<int>{7, 2, 1, 1};
        QTest::newRow("rBtn_prevExam") << "rBtn_prevExam" << QList<int>{11, 2, 1, 1};
        QTest::newRow("group_gender") << "group_gender" << QList<int>{13, 1, 1, 2};
    }

    void patientGridCells()
    {
        QFETCH(QString, widgetName);
        QFETCH(QList<int>, cell);
        auto dialog = makeDialog();
        // Every widget in the data rows sits in gridLayout_3; indexOf() gives -1 for one placed
        // elsewhere, which the check below catches.
        auto* grid = dialog->findChild<QGridLayout*>("gridLayout_3");
        QVERIFY(grid);
        // The QByteArray from toLatin1() lives until the end of the full expression, long enough
        // for the lookup.
        const int index = grid->indexOf(field<QWidget>(dialog, widgetName.toLatin1()));
        QVERIFY(index >= 0);
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), cell);
    }

    void freshRecord()
    {
        // The local fresh hides the member of that name; a default record has no id, the pinned
        // day as session date and nothing else filled.
        const PatientDetails fresh;
        QCOMPARE(fresh.id, 0);
        QCOMPARE(fresh.sessionDate, kToday);
        QVERIFY(fresh.name.isEmpty() && !fresh.dateOfBirth.isValid() && !fresh.edd.isValid());
        QCOMPARE(fresh.estimationMethod, 0);
        QCOMPARE(fresh.symphysisFundal, 0.0);
        QVERIFY(!fresh.prevExam);
    }

    void twoStageAcceptWritesPatientAndSession()
    {
        auto dialog = makeDialog();
        enterPatient(dialog, "ab-12");
        // Upper-cased as it is typed, not only when stored.
        QCOMPARE(field<QLineEdit>(dialog, "lineEditFolderNumber")->text(), QString("AB-12"));

        // The first accept only moves to the session stage: the title changes, the patient group
        // hides and nothing is written yet.
        dialog->accept();
        QCOMPARE(dialog->windowTitle(), QString("Complete session details"));
        QVERIFY(field<QWidget>(dialog, "gBoxPatient")->isHidden());
        QVERIFY(!field<QWidget>(dialog, "peloSession")->isHidden());
        QCOMPARE(count("patient"), 0);

        // A session without SF is refused with the fields tinted.
        enterDate(dialog, "dateEditEstimatedDeliveryDate", kToday.addDays(60));
        field<QRadioButton>(dialog, "rBtnEus")->click();
        {
            prompter.calls.clear();
            // EDD and method are set but SF is empty, so the accept is refused with one box.
            dialog->accept();
            QCOMPARE(prompter.calls.size(), 1);
            QCOMPARE(prompter.calls[0].title, QString("Missing information!"));
            QCOMPARE(prompter.calls[0].text, QString("Please fill in all the information."));
        }
        // The missing field is tinted and the dialog stays open.
        QCOMPARE(field<QLineEdit>(dialog, "lineEditSymphysisFundal")->styleSheet(), kTint);
        QVERIFY(dialog->isVisible());

        // With SF filled, this third accept writes both rows.
        type(dialog, "lineEditSymphysisFundal", "31.5");
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));

        // The id comes from the database write; name and surname are stored upper case as shown.
        const PatientDetails result = dialog->getPatientDetails();
        QVERIFY(result.id != 0);
        const QVariantMap patient = db->getPatient(result.id);
        QCOMPARE(patient.value("folder").toString(), QString("AB-12"));
        QCOMPARE(patient.value("name").toString(), QString("ANNA"));
        QCOMPARE(patient.value("surname").toString(), QString("SMITH"));
        QCOMPARE(patient.value("date_of_birth").toDate(), QDate(1995, 3, 1));
        const QVariantMap session = db->getSession(result.id, kToday);
        QCOMPARE(session.value("expected_date_of_delivery").toDate(), kToday.addDays(60));
        // The method is stored by its short name, EUS for rBtnEus.
        QCOMPARE(session.value("estimation_method").toString(), QString("EUS"));
        QCOMPARE(session.value("symphysis_fundal").toDouble(), 31.5);
        QCOMPARE(count("patient"), 1);
        QCOMPARE(count("session"), 1);
    }

    void acceptAgainSameDayUpdatesSession()
    {
        // Today's session is stored with method LMP and SF 30.
        const int id = storePatient("F1", "ANNA", "SMITH");
        QVERIFY(db->addSession(id, kToday, kToday.addDays(30), "LMP", 30.0).success);

        auto dialog = makeDialog();
        // A click on a listed row loads that patient with today's session; column 1 is simply a
        // visible cell.
        emit field<QTableView>(dialog, "patientListView")
            ->clicked(field<QTableView>(dialog, "patientListView")->model()->index(listedRow(dialog, "F1"), 1));
        QCOMPARE(dialog->getPatientDetails().symphysisFundal, 30.0);

        // Session stage, then SF replaced: the second accept updates today's session instead of
        // adding one, and the loaded method LMP is kept.
        dialog->accept();
        field<QLineEdit>(dialog, "lineEditSymphysisFundal")->clear();
        type(dialog, "lineEditSymphysisFundal", "33.5");
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(count("session"), 1);
        QCOMPARE(db->getSession(id, kToday).value("symphysis_fundal").toDouble(), 33.5);
        QCOMPARE(db->getSession(id, kToday).value("estimation_method").toString(), QString("LMP"));
    }

    void refusedPatientUpdateKeepsDialogOpen()
    {
        const int id = storePatient("F1", "ANNA", "SMITH");
        storePatient("F2", "BEA", "JONES");
        // A loaded record whose folder is changed to F2, which belongs to another patient.
        PatientDetails patient;
        patient.id = id;
        patient.folder = "F2"; // another patient's folder: the database refuses the update
        patient.name = "ANNA";
        patient.surname = "SMITH";
        patient.dateOfBirth = QDate(1990, 1, 2);
        auto dialog = makeDialog(patient);
        // Moves to the session stage; the patient update is tried only at the final accept.
        dialog->accept();
        enterSession(dialog, kToday.addDays(50), "30");

        prompter.calls.clear();
        dialog->accept();
        // The update fails before the session step, so no session is written and F1 keeps its
        // folder.
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls[0].title, QString("Patient Update Failure"));
        QCOMPARE(prompter.calls[0].text,
                 QString("Could not update the patient in the database:\n"
                         "Patient with same folder name already exist"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(count("session"), 0);
        QCOMPARE(db->getPatient(id).value("folder").toString(), QString("F1"));
    }

    void loadPatientSession_data()
    {
        QTest::addColumn<int>("sessionAge"); // days before today; -1 for none
        QTest::addColumn<QDate>("edd");
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("sf");

        // Each stored session uses this EDD, method FSF and SF 29.5; the expected columns give
        // what the dialog loads from it.
        const QDate storedEdd = kToday.addDays(40);
        QTest::newRow("session_today") << 0 << storedEdd << 3 << 29.5;
        // Only a session ten days old: EDD and method, FSF read as 3, carry over into today's
        // session, but SF does not.
        QTest::newRow("older_session_only") << 10 << storedEdd << 3 << 0.0;
        // No session: only the patient is loaded, with no EDD and no method.
        QTest::newRow("no_session") << -1 << QDate() << 0 << 0.0;
    }

    void loadPatientSession()
    {
        QFETCH(int, sessionAge);
        QFETCH(QDate, edd);
        QFETCH(int, method);
        QFETCH(double, sf);

        const int id = storePatient("F7", "BEA", "JONES");
        if (sessionAge >= 0)
            QVERIFY(db->addSession(id, kToday.addDays(-sessionAge), kToday.addDays(40), "FSF", 29.5).success);

        auto dialog = makeDialog();
        auto* view = field<QTableView>(dialog, "patientListView");
        // Activating a row loads the patient as a click does; column 2 is simply a visible cell.
        emit view->activated(view->model()->index(listedRow(dialog, "F7"), 2));

        const PatientDetails loaded = dialog->getPatientDetails();
        QCOMPARE(loaded.id, id);
        QCOMPARE(loaded.folder, QString("F7"));
        QCOMPARE(loaded.idNumber, QString("ID7"));
        // A loaded patient is marked as examined before, her fields are read only and the edit
        // button shows.
        QVERIFY(loaded.prevExam);
        QCOMPARE(loaded.sessionDate, kToday);
        QCOMPARE(loaded.edd, edd);
        QCOMPARE(loaded.estimationMethod, method);
        QCOMPARE(loaded.symphysisFundal, sf);
        QVERIFY(field<QLineEdit>(dialog, "lineEditName")->isReadOnly());
        QVERIFY(!field<QPushButton>(dialog, "btnEditPatient")->isHidden());
        QCOMPARE(field<QPushButton>(dialog, "btnNewPatient")->text(), QString("New Patient"));
        // SF shows only when today's session held one; otherwise the field is empty.
        QCOMPARE(field<QLineEdit>(dialog, "lineEditSymphysisFundal")->text(),
                 sf > 0 ? QString("29.5") : QString());
    }

    // A session date of yesterday makes the dialog start today's session anew, dropping EDD,
    // method and SF.
    void outdatedSessionStartsAnew()
    {
        PatientDetails patient;
        patient.sessionDate = kToday.addDays(-1);
        patient.edd = kToday.addDays(10);
        patient.estimationMethod = 2;
        patient.symphysisFundal = 35;
        auto dialog = makeDialog(patient);
        const PatientDetails shown = dialog->getPatientDetails();
        QCOMPARE(shown.sessionDate, kToday);
        QVERIFY(!shown.edd.isValid());
        QCOMPARE(shown.estimationMethod, 0);
        // With no EDD the edit shows kToday plus 56 days, which is 32 weeks by the 280-day count
        // gestationalAgeLabel uses.
        QCOMPARE(field<QDateEdit>(dialog, "dateEditEstimatedDeliveryDate")->date(), kToday.addDays(56));
        QVERIFY(field<QLineEdit>(dialog, "lineEditSymphysisFundal")->text().isEmpty());
        for (QRadioButton* button : field<QWidget>(dialog, "groupBox")->findChildren<QRadioButton*>())
            QVERIFY(!button->isChecked());
        // The date in the label is kToday written day/month/year.
        QCOMPARE(field<QLabel>(dialog, "lblUnitAndDate")->text(), QString("cm (on 15/06/2026)"));
    }

    void folderQuestion_data()
    {
        QTest::addColumn<QString>("storedFolder");
        QTest::addColumn<bool>("useExisting");
        QTest::newRow("yes_loads_read_only") << "F1" << true;
        // Both No rows end with the add refused, because the folder stays taken.
        QTest::newRow("no_then_add_fails") << "F1" << false;
        // Stored as typed by an earlier edit dialog: still the same patient.
        QTest::newRow("stored_lower_case_yes_loads") << "f1" << true;
        QTest::newRow("stored_lower_case_no_then_add_fails") << "f1" << false;
    }

    void folderQuestion()
    {
        QFETCH(QString, storedFolder);
        QFETCH(bool, useExisting);
        const int id = storePatient(storedFolder, "ANNA", "SMITH");
        auto dialog = makeDialog();

        prompter.calls.clear();
        // One queued answer for the one question expected.
        prompter.answers.push_back(useExisting);
        // Lower case with a trailing space; the tests expect the question for a stored F1 and f1
        // alike, and No leaves F1 in the field.
        type(dialog, "lineEditFolderNumber", "f1 ");
        // The folder is looked up on leaving the field, so editingFinished is emitted by hand.
        emit field<QLineEdit>(dialog, "lineEditFolderNumber")->editingFinished();
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls[0].title, QString("Patient exists!"));
        QCOMPARE(prompter.calls[0].kind, ScriptedPrompter::Kind::Question);
        // Yes shows the stored patient, folder as stored; No keeps the typed one.
        QCOMPARE(field<QLineEdit>(dialog, "lineEditFolderNumber")->text(), useExisting ? storedFolder : QString("F1"));

        if (useExisting) {
            QCOMPARE(dialog->getPatientDetails().id, id);
            QCOMPARE(field<QLineEdit>(dialog, "lineEditName")->text(), QString("ANNA"));
            QVERIFY(field<QLineEdit>(dialog, "lineEditFolderNumber")->isReadOnly());
            QVERIFY(!field<QPushButton>(dialog, "btnEditPatient")->isHidden());
            return;
        }
        // No keeps a new record; adding it is then refused by the database with a second box, and
        // the patient count stays at one.
        QCOMPARE(dialog->getPatientDetails().id, 0);
        type(dialog, "lineEditName", "eve");
        type(dialog, "lineEditSurname", "adams");
        enterDate(dialog, "dateEditDateOfBirth", QDate(1990, 5, 5));
        field<QPushButton>(dialog, "btnNewPatient")->click();
        QCOMPARE(prompter.calls.size(), 2);
        QCOMPARE(prompter.calls[1].title, QString("Patient Add Failure"));
        QCOMPARE(prompter.calls[1].text, QString("Patient with same folder name already exists"));
        QCOMPARE(dialog->getPatientDetails().id, 0);
        QCOMPARE(count("patient"), 1);
    }

    void addPatientButton()
    {
        auto dialog = makeDialog();
        {
            prompter.calls.clear();
            // With nothing entered the add is refused, and the missing fields are tinted.
            field<QPushButton>(dialog, "btnNewPatient")->click();
            QCOMPARE(prompter.calls.size(), 1);
            QCOMPARE(prompter.calls[0].text,
                     QString("Please fill in all the information for the patient."));
            QCOMPARE(field<QLineEdit>(dialog, "lineEditFolderNumber")->styleSheet(), kTint);
            QCOMPARE(field<QDateEdit>(dialog, "dateEditDateOfBirth")->styleSheet(), kTint);
        }
        enterPatient(dialog, "z9");
        // Filling a field clears its tint.
        QVERIFY(field<QLineEdit>(dialog, "lineEditFolderNumber")->styleSheet().isEmpty());
        // Add writes the patient at once, lists her under the upper-case folder, and the button
        // reads New Patient again.
        field<QPushButton>(dialog, "btnNewPatient")->click();
        QVERIFY(dialog->getPatientDetails().id != 0);
        QVERIFY(listedRow(dialog, "Z9") >= 0);
        QCOMPARE(field<QPushButton>(dialog, "btnNewPatient")->text(), QString("New Patient"));

        // Cancel keeps the added patient, without a session.
        dialog->reject();
        QCOMPARE(count("patient"), 1);
        QCOMPARE(count("session"), 0);

        // "New Patient" clears to a new, empty record.
        auto again = makeDialog(dialog->getPatientDetails());
        field<QPushButton>(again, "btnNewPatient")->click();
        QCOMPARE(again->getPatientDetails().id, 0);
        QVERIFY(field<QLineEdit>(again, "lineEditFolderNumber")->text().isEmpty());
    }

    void upperCaseAndValidators_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Names refuse digits: the 3 is dropped and the rest upper-cased.
        QTest::newRow("name_digits_refused") << "lineEditName" << "mary 3ann" << "MARY ANN";
        QTest::newRow("surname") << "lineEditSurname" << "du toit" << "DU TOIT";
        // Folders drop slashes and backslashes, but dots and underscores stay.
        QTest::newRow("folder_no_separators") << "lineEditFolderNumber" << "a/b\\c.1_2" << "ABC.1_2";
        // The id number drops the hyphen.
        QTest::newRow("id_number") << "lineEdit_idnumber" << "x12-3" << "X123";
        // This field keeps both the hyphen and the dot.
        QTest::newRow("hprn") << "lineEdit_hprn" << "h-1.2" << "H-1.2";
    }

    void upperCaseAndValidators()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto dialog = makeDialog();
        type(dialog, fieldName.toLatin1(), typed);
        QCOMPARE(field<QLineEdit>(dialog, fieldName.toLatin1())->text(), shown);

        // The record holds the same upper-case text the field shows, looked up by field name.
        const PatientDetails d = dialog->getPatientDetails();
        const QMap<QString, QString> stored{{"lineEditName", d.name}, {"lineEditSurname", d.surname},
                                            {"lineEditFolderNumber", d.folder},
                                            {"lineEdit_idnumber", d.idNumber}, {"lineEdit_hprn", d.hprn}};
        QCOMPARE(stored.value(fieldName), shown);
    }

    void symphysisFundalWithoutDecimalPoint()
    {
        auto dialog = makeDialog();
        // A whole number is taken as it is.
        type(dialog, "lineEditSymphysisFundal", "32");
        QCOMPARE(dialog->getPatientDetails().symphysisFundal, 32.0);
        // Added after 32: the point and the 5 are taken and the x is refused, so the field reads
        // 32.5.
        type(dialog, "lineEditSymphysisFundal", ".5x");
        QCOMPARE(dialog->getPatientDetails().symphysisFundal, 32.5);
    }

    void dateOfBirthClamp_data()
    {
        QTest::addColumn<QDate>("entered");
        QTest::addColumn<QDate>("stored");
        QTest::addColumn<QString>("age"); // empty: no warning
        // Age 5: raised to one day past 8 years before today, 2018-06-14, with one warning naming
        // the entered age.
        QTest::newRow("5_years") << kToday.addYears(-5) << kToday.addYears(-8).addDays(-1) << "5 years";
        // Exactly 8 years is kept with no box.
        QTest::newRow("exactly_8_years") << kToday.addYears(-8) << kToday.addYears(-8) << QString();
        // Age 61: moved to one day before 60 years ago, 1966-06-14, with a warning.
        QTest::newRow("61_years") << kToday.addYears(-61) << kToday.addYears(-60).addDays(-1) << "61 years";
        // Already one day before 60 years ago: kept with no box.
        QTest::newRow("60_years_1_day") << kToday.addYears(-60).addDays(-1)
                                        << kToday.addYears(-60).addDays(-1) << QString();
    }

    void dateOfBirthClamp()
    {
        QFETCH(QDate, entered);
        QFETCH(QDate, stored);
        QFETCH(QString, age);
        auto dialog = makeDialog();
        auto* edit = field<QDateEdit>(dialog, "dateEditDateOfBirth");

        prompter.calls.clear();
        // The date edit loses focus to the box and finishes editing again meanwhile.
        prompter.setWhileOpen(
            [edit](const ScriptedPrompter::Call&) { emit edit->editingFinished(); });
        // The hook re-enters the date check while the box is open; the call count below must still
        // show one box at most.
        enterDate(dialog, "dateEditDateOfBirth", entered);

        QCOMPARE(prompter.calls.size(), age.isEmpty() ? 0 : 1);
        if (!age.isEmpty()) {
            QCOMPARE(prompter.calls[0].title, QString("Unlikely Date of Birth"));
            QCOMPARE(prompter.calls[0].text,
                     QString("It is unlikely the patient is %1 old.\n"
                             "Only ages between 8 and 60 years are allowed.")
                         .arg(age));
            // The age label shows the entered age, not the one of the clamped date.
            QCOMPARE(field<QLabel>(dialog, "lblAge")->text(), age);
        }
        // Both the edit and the record hold the clamped date.
        QCOMPARE(edit->date(), stored);
        QCOMPARE(dialog->getPatientDetails().dateOfBirth, stored);
    }

    void dateOfBirthInFutureJumpsToYesterday()
    {
        auto dialog = makeDialog();
        auto* edit = field<QDateEdit>(dialog, "dateEditDateOfBirth");
        // The edit's maximum is yesterday; it clamps without editingFinished, so the record still
        // has no date of birth.
        edit->setDate(kToday.addDays(3));
        QCOMPARE(edit->date(), kToday.addDays(-1));
        QVERIFY(!dialog->getPatientDetails().dateOfBirth.isValid());
    }

    void eddClamp_data()
    {
        QTest::addColumn<QDate>("entered");
        QTest::addColumn<QDate>("stored");
        QTest::addColumn<bool>("warned");
        // Twenty days past is raised to kToday minus 14, 2026-06-01, which is 42 weeks by the
        // 280-day count.
        QTest::newRow("20_days_ago") << kToday.addDays(-20) << kToday.addDays(-14) << true;
        QTest::newRow("14_days_ago") << kToday.addDays(-14) << kToday.addDays(-14) << false;
        // Plus 154 days, 2026-11-16, is 126 days short of term, 18 weeks: kept.
        QTest::newRow("plus_154") << kToday.addDays(154) << kToday.addDays(154) << false;
        // One day further is lowered to plus 154 with a warning.
        QTest::newRow("plus_155") << kToday.addDays(155) << kToday.addDays(154) << true;
    }

    void eddClamp()
    {
        QFETCH(QDate, entered);
        QFETCH(QDate, stored);
        QFETCH(bool, warned);
        auto dialog = makeDialog();
        auto* edit = field<QDateEdit>(dialog, "dateEditEstimatedDeliveryDate");

        prompter.calls.clear();
        // Re-entry while the box is open, as in dateOfBirthClamp.
        prompter.setWhileOpen(
            [edit](const ScriptedPrompter::Call&) { emit edit->editingFinished(); });
        enterDate(dialog, "dateEditEstimatedDeliveryDate", entered);

        QCOMPARE(prompter.calls.size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(prompter.calls[0].title, QString("Invalid Expected Date of Delivery"));
            QCOMPARE(prompter.calls[0].text,
                     QString("Only gestational ages between 18 and 42 weeks are allowed."));
        }
        QCOMPARE(edit->date(), stored);
        QCOMPARE(dialog->getPatientDetails().edd, stored);
    }

    void gestationalAgeLabel()
    {
        auto dialog = makeDialog();
        // EDD 53 days ahead: 280 minus 53 is 227 days, 32 weeks and 3 days.
        field<QDateEdit>(dialog, "dateEditEstimatedDeliveryDate")->setDate(kToday.addDays(7 * 8 - 3));
        QCOMPARE(field<QLabel>(dialog, "lblGestationalAge")->text(), QString("32 weeks, 3 days"));
    }

    void lastMenstrualPeriod()
    {
        auto dialog = makeDialog();
        auto* lmp = field<QDateEdit>(dialog, "dateEditLMP");
        // The default LMP is 280 days before today.
        QCOMPARE(lmp->date(), kToday.addDays(-280));

        // An EDD entered directly survives leaving the LMP field untouched.
        enterDate(dialog, "dateEditEstimatedDeliveryDate", kToday.addDays(100));
        field<QRadioButton>(dialog, "rBtnEus")->click();
        // Leaving the LMP field unchanged does not recompute the EDD; the method stays EUS, read
        // back as 4.
        emit lmp->editingFinished();
        QCOMPARE(dialog->getPatientDetails().edd, kToday.addDays(100));
        QCOMPARE(dialog->getPatientDetails().estimationMethod, 4);

        // A changed LMP 200 days back puts the EDD 80 days ahead, 280 days in all, and switches
        // the method to LMP, read as 2.
        enterDate(dialog, "dateEditLMP", kToday.addDays(-200));
        QCOMPARE(field<QDateEdit>(dialog, "dateEditEstimatedDeliveryDate")->date(), kToday.addDays(80));
        QCOMPARE(dialog->getPatientDetails().edd, kToday.addDays(80));
        QCOMPARE(dialog->getPatientDetails().estimationMethod, 2);
        QVERIFY(field<QRadioButton>(dialog, "rBtnLmp")->isChecked());

        // Leaving it again unchanged keeps a later direct EDD.
        enterDate(dialog, "dateEditEstimatedDeliveryDate", kToday.addDays(90));
        emit lmp->editingFinished();
        QCOMPARE(dialog->getPatientDetails().edd, kToday.addDays(90));
    }

    // Three stored patients with overlapping names, surnames and digits to tell the search types
    // apart.
    void searchTypes()
    {
        // Ids 1, 2, 3 in this order.
        storePatient("A100", "ZOE", "ALPHA");
        storePatient("B200", "MIA", "BRAVO");
        storePatient("C301", "ALPHA", "CHARLIE");
        auto dialog = makeDialog();
        auto* view = field<QTableView>(dialog, "patientListView");
        auto* search = field<QLineEdit>(dialog, "edit_ptsearch");
        auto* searchType = field<QComboBox>(dialog, "combo_ptsearchtype");
        // Four search types; by the checks below, index 1 is Name and index 3 is Folder.
        QCOMPARE(searchType->count(), 4);
        QCOMPARE(searchType->itemText(3), QString("Folder"));
        // Column 0 holds the id, hidden from view but still searched under Any.
        QVERIFY(view->isColumnHidden(0));

        const auto listed = [view] {
            QStringList folders;
            for (int row = 0; row < view->model()->rowCount(); ++row)
                folders << view->model()->index(row, 3).data().toString();
            return folders;
        };
        // Sorted by name, ascending.
        QCOMPARE(listed(), QStringList({"C301", "B200", "A100"}));

        search->setText("1"); // "Any" includes the hidden id column: id 1 and folders with a 1
        QCOMPARE(listed(), QStringList({"C301", "A100"}));
        search->setText("alpha");
        // alpha matches C301 by name and A100 by surname; B200 has neither.
        QCOMPARE(listed(), QStringList({"C301", "A100"}));

        searchType->setCurrentIndex(1); // Name: takes effect with the next text change only
        QCOMPARE(listed(), QStringList({"C301", "A100"}));
        search->setText("alph");
        // Name only: C301's name ALPHA matches, while A100's surname ALPHA no longer counts.
        QCOMPARE(listed(), QStringList({"C301"}));

        // Folder only: 2 matches B200 alone; A100 and C301 have no 2 in the folder.
        searchType->setCurrentIndex(3);
        search->setText("2");
        QCOMPARE(listed(), QStringList({"B200"}));

        // Clearing the filter empties the search text and lists all three again.
        field<QPushButton>(dialog, "btn_clearptfilter")->click();
        QVERIFY(search->text().isEmpty());
        QCOMPARE(listed().size(), 3);
    }

    void birthdayBox()
    {
        auto dialog = makeDialog();
        type(dialog, "lineEditFolderNumber", "b1");
        type(dialog, "lineEditName", "ann");
        type(dialog, "lineEditSurname", "lee");
        // Born exactly 30 years before today, so today is her birthday.
        enterDate(dialog, "dateEditDateOfBirth", kToday.addYears(-30));
        dialog->accept();
        enterSession(dialog, kToday.addDays(50), "30");

        prompter.calls.clear();
        // The final accept raises the birthday box and still accepts.
        dialog->accept();
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls[0].title, QString("Happy Birthday!!"));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void editPatientChangesReachDatabase()
    {
        const int id = storePatient("E1", "OLD", "NAME");
        auto dialog = makeDialog();
        auto* view = field<QTableView>(dialog, "patientListView");
        // Loads E1, so the edit button acts on her.
        emit view->clicked(view->model()->index(listedRow(dialog, "E1"), 1));

        // Edit the name through the edit dialog, opened modally by the button.
        QTimer::singleShot(0, [] {
            QDialog* edit = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == "EditPatientDialog" && window->isVisible())
                    edit = qobject_cast<QDialog*>(window);
            }
            QVERIFY(edit);
            auto* name = edit->findChild<QLineEdit*>("lineEditName");
            name->setText("new name");
            edit->accept();
        });
        // The click opens the edit dialog modally and returns only once the queued lambda above
        // accepts it.
        field<QPushButton>(dialog, "btnEditPatient")->click();
        // The accepted edit shows in this dialog at once, lower case as set.
        QCOMPARE(field<QLineEdit>(dialog, "lineEditName")->text(), QString("new name"));

        // The two-stage accept writes the edited name together with today's session.
        dialog->accept();
        enterSession(dialog, kToday.addDays(50), "30");
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(db->getPatient(id).value("name").toString(), QString("new name"));
    }

    // --- the database refusing reads and writes

    void unreadPatientListIsSaid_data()
    {
        QTest::addColumn<QString>("held");      // by another connection
        QTest::addColumn<QString>("statement"); // on the dialog's connection
        QTest::addColumn<QString>("error");
        // Another connection holds an exclusive lock, so the dialog's read of the list fails as
        // locked.
        QTest::newRow("held_exclusively_elsewhere") << "BEGIN EXCLUSIVE"
                                                    << ""
                                                    << "database is locked";
        // The patient table is renamed on the dialog's own connection, so the read finds no table.
        QTest::newRow("table_missing") << ""
                                       << "ALTER TABLE patient RENAME TO gone"
                                       << "no such table: patient";
    }

    // An empty list that was never read must not pass for "no patient stored": she would be
    // entered again as new.
    void unreadPatientListIsSaid()
    {
        QFETCH(QString, held);
        QFETCH(QString, statement);
        QFETCH(QString, error);
        storePatient("F1", "ANNA", "SMITH");
        // Opened even when held is empty; release() below frees any lock it took.
        dbtest::OtherConnection other;
        if (!held.isEmpty())
            QVERIFY(other.exec(held));
        if (!statement.isEmpty())
            QVERIFY(QSqlQuery(db->database()).exec(statement));

        auto dialog = makeDialog();
        // Building the dialog reads the list; exactly one warning is expected, ending with the
        // database error.
        QCOMPARE(prompter.kinds(), QList<ScriptedPrompter::Kind>{ScriptedPrompter::Kind::Warning});
        QCOMPARE(prompter.calls[0].title, QString("Database Read Failure"));
        QVERIFY2(prompter.calls[0].text.contains("list is empty although patients may be stored")
                     && prompter.calls[0].text.endsWith("\n" + error),
                 qPrintable(prompter.calls[0].text));
        // The list stays empty rather than showing part of the patients.
        QCOMPARE(field<QTableView>(dialog, "patientListView")->model()->rowCount(), 0);

        // Her folder typed again: no answer is not "new patient" either.
        type(dialog, "lineEditFolderNumber", "f1");
        emit field<QLineEdit>(dialog, "lineEditFolderNumber")->editingFinished();
        // The folder lookup fails to read too, so a warning comes instead of the question and the
        // folder is not taken as free.
        QCOMPARE(prompter.calls.size(), 2);
        QCOMPARE(prompter.calls[1].kind, ScriptedPrompter::Kind::Warning);
        QCOMPARE(prompter.calls[1].text,
                 "Could not read whether the folder number is stored from the database:\n" + error);

        // With the lock freed and the table renamed back, a refresh lists F1 and raises no box.
        other.release();
        if (!statement.isEmpty())
            QVERIFY(QSqlQuery(db->database()).exec("ALTER TABLE gone RENAME TO patient"));
        dialog->refreshPatientListView();
        QCOMPARE(prompter.calls.size(), 2);
        QVERIFY(listedRow(dialog, "F1") >= 0);
    }

    void busyDatabaseWritesNothingAndSaysSo()
    {
        auto dialog = makeDialog();
        enterPatient(dialog, "b7");
        dbtest::OtherConnection other;
        // IMMEDIATE takes only the write lock: the dialog can still read, but its writes are
        // refused as locked.
        QVERIFY(other.exec("BEGIN IMMEDIATE"));
        // asked() gives each recorded box as title|text.
        const QStringList busy{
            "Database Write Failure|Could not write to the database:\ndatabase is locked"};

        // The Add Patient button and the final OK alike: one wait, one box, nothing written.
        prompter.calls.clear();
        field<QPushButton>(dialog, "btnNewPatient")->click();
        QCOMPARE(prompter.asked(), busy);
        QCOMPARE(dialog->getPatientDetails().id, 0);
        // The failed add still lets the first accept move to the session stage.
        dialog->accept();
        enterSession(dialog, kToday.addDays(50), "30.5");
        prompter.calls.clear();
        // The final OK is refused the same way; the dialog stays open and neither table gains a
        // row.
        dialog->accept();
        QCOMPARE(prompter.asked(), busy);
        QVERIFY(dialog->isVisible());
        other.release();
        QCOMPARE(count("patient"), 0);
        QCOMPARE(count("session"), 0);

        // With the lock released, the same OK now writes patient and session.
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const int id = dialog->getPatientDetails().id;
        QCOMPARE(db->getPatient(id).value("folder").toString(), QString("B7"));
        QCOMPARE(db->getSession(id, kToday).value("symphysis_fundal").toDouble(), 30.5);
    }

    // Patient and session go in together: a refused session takes the new patient back, and
    // the next OK adds both once.
    void refusedSessionTakesBackTheNewPatient()
    {
        // The trigger aborts each insert into session, so the final accept fails at the session
        // step.
        QVERIFY(
            QSqlQuery(db->database())
                .exec("CREATE TRIGGER refuse BEFORE INSERT ON session BEGIN SELECT RAISE(ABORT, "
                      "'sessions refused'); END"));
        auto dialog = makeDialog();
        enterPatient(dialog, "r1");
        dialog->accept();
        enterSession(dialog, kToday.addDays(50), "30");
        prompter.calls.clear();
        dialog->accept();
        QCOMPARE(prompter.calls.size(), 1);
        QVERIFY2(prompter.asked()[0].startsWith(
                     "Session Add Failed|Failed to add the session information to the "
                     "database:\nsessions refused"),
                 qPrintable(prompter.asked()[0]));
        QVERIFY(dialog->isVisible());
        // The record's id is back to 0, so the next OK adds her anew instead of pointing at a
        // deleted row.
        QCOMPARE(dialog->getPatientDetails().id, 0);
        QCOMPARE(count("patient"), 0);

        // With the trigger dropped, the next OK adds one patient and one session.
        QVERIFY(QSqlQuery(db->database()).exec("DROP TRIGGER refuse"));
        dialog->accept();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(count("patient"), 1);
        QCOMPARE(count("session"), 1);
        const int id = dialog->getPatientDetails().id;
        QCOMPARE(db->getPatient(id).value("folder").toString(), QString("R1"));
        QCOMPARE(db->getSession(id, kToday).value("expected_date_of_delivery").toDate(),
                 kToday.addDays(50));
    }

    // A listed patient whose sessions cannot be read is not shown without them, and the
    // patient shown before stays.
    void unreadSessionsLeaveTheShownRecord()
    {
        const int shown = storePatient("S0", "BEA", "JONES");
        QVERIFY(db->addSession(shown, kToday, kToday.addDays(40), "FSF", 29.5).success);
        storePatient("S1", "ANNA", "SMITH");
        auto dialog = makeDialog();
        auto* view = field<QTableView>(dialog, "patientListView");
        // S0 is shown first, with today's session.
        emit view->clicked(view->model()->index(listedRow(dialog, "S0"), 1));
        // Sessions table renamed away: S1's patient row still reads, her sessions do not.
        QVERIFY(QSqlQuery(db->database()).exec("ALTER TABLE session RENAME TO gone"));
        prompter.calls.clear();
        emit view->clicked(view->model()->index(listedRow(dialog, "S1"), 1));
        QCOMPARE(prompter.asked(),
                 QStringList{"Database Read Failure|Could not read the patient's sessions from the "
                             "database:\nno such table: session"});
        // Record and fields still hold S0 and her SF.
        QCOMPARE(dialog->getPatientDetails().id, shown);
        QCOMPARE(dialog->getPatientDetails().symphysisFundal, 29.5);
        QCOMPARE(field<QLineEdit>(dialog, "lineEditFolderNumber")->text(), QString("S0"));
        QCOMPARE(field<QLineEdit>(dialog, "lineEditSymphysisFundal")->text(), QString("29.5"));
    }
};

// Creates the application object the widgets need and runs the private slots in order, with init()
// and cleanup() around each test.
QTEST_MAIN(TestPatientDialog)
#include "tst_patientdialog.moc"
