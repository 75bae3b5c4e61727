/*
 * Tests an edit dialog for a stored patient record by driving its widgets, found by object name,
 * then accepting or rejecting it and checking what getPatientDetails returns and what the scripted
 * prompter was asked to show. Every test builds a fresh dialog from storedPatient() and shares one
 * prompter whose recorded calls are compared. Accepted edits replace only the edited fields.
 * Refused input or a rejection leaves the stored details in place, and refused input also keeps
 * the dialog open.
 */
#include "records/editpatientdialog.h"
#include "tests/support/pinneddate.h"
#include "tests/support/scriptedprompter.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

namespace {

// Fixed "today". The stored EDD and the expected clamped birth dates are derived from it, so the
// results do not depend on the real clock.
const QDate kToday(2026, 2, 28);

PatientDetails storedPatient()
{
    PatientDetails patient;
    patient.id = 12;
    patient.folder = "F12";
    patient.name = "ANNA";
    patient.surname = "SMITH";
    patient.dateOfBirth = QDate(1990, 7, 1);
    patient.edd = kToday.addDays(40);
    patient.estimationMethod = 3;
    patient.symphysisFundal = 28.5;
    patient.idNumber = "X1";
    patient.hprn = "H2";
    patient.prevExam = true;
    return patient;
}

} // namespace

class TestEditPatientDialog : public QObject
{
    Q_OBJECT

private:
    // Built from kToday so the dialog's age check sees a fixed date, which makes the prompt text
    // in dateOfBirthClamped read "3 years".
    const PinnedDate today{kToday};
    ScriptedPrompter prompter;

private slots:
    // Runs before every test function and every data row, so prompts recorded by one case never
    // count in the next.
    void init() { prompter = ScriptedPrompter(); }

    void acceptTakesTextsAsTyped()
    {
        EditPatientDialog dialog(storedPatient(), nullptr, prompter);
        dialog.show();
        QCOMPARE(dialog.findChild<QLineEdit*>("lineEditName")->text(), QString("ANNA"));
        QCOMPARE(dialog.findChild<QDateEdit*>("dateEditDateOfBirth")->date(), QDate(1990, 7, 1));

        dialog.findChild<QLineEdit*>("lineEditName")->clear();
        QTest::keyClicks(dialog.findChild<QLineEdit*>("lineEditName"), "anna marie");
        dialog.findChild<QDateEdit*>("dateEditDateOfBirth")->setDate(QDate(1991, 8, 2));
        // Only the name and date of birth were edited, so every other field must match the stored
        // record. The name keeps its typed lower case, unlike the folder.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        PatientDetails expected = storedPatient();
        expected.name = "anna marie";
        expected.dateOfBirth = QDate(1991, 8, 2);
        const PatientDetails edited = dialog.getPatientDetails();
        QCOMPARE(edited.name, expected.name);
        QCOMPARE(edited.dateOfBirth, expected.dateOfBirth);
        QCOMPARE(edited.folder, expected.folder);
        QCOMPARE(edited.id, expected.id);
        QCOMPARE(edited.sessionDate, expected.sessionDate);
        QCOMPARE(edited.edd, expected.edd);
        QCOMPARE(edited.estimationMethod, expected.estimationMethod);
        QCOMPARE(edited.symphysisFundal, expected.symphysisFundal);
        QCOMPARE(edited.idNumber, expected.idNumber);
        QCOMPARE(edited.hprn, expected.hprn);
        QCOMPARE(edited.prevExam, expected.prevExam);
    }

    void emptyFieldRefused_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::newRow("folder") << "lineEditFolder";
        QTest::newRow("surname") << "lineEditSurname";
    }

    void emptyFieldRefused()
    {
        QFETCH(QString, fieldName);
        EditPatientDialog dialog(storedPatient(), nullptr, prompter);
        dialog.show();
        dialog.findChild<QLineEdit*>(fieldName)->clear();
        QVERIFY(!dialog.validate());

        // Cleared so that only the prompt raised by accept is counted, not any raised while the
        // field was edited.
        prompter.calls.clear();
        dialog.accept();
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls[0].title, QString("Invalid data"));
        QCOMPARE(prompter.calls[0].text, QString("None of the fields may be empty."));
        QVERIFY(dialog.isVisible());
        // The refused accept copied nothing, so even the row that cleared the folder still reports
        // the stored surname.
        QCOMPARE(dialog.getPatientDetails().surname, QString("SMITH"));
    }

    // The folder is looked up in upper case, as the patient dialog types it.
    void folderTakenInUpperCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder");
        QTest::newRow("lower_case") << "ab1" << "AB1";
        QTest::newRow("mixed_with_blanks") << " aB-1 " << "AB-1";
        // Blanks are trimmed to an empty folder, which is refused. The folder therefore stays
        // "F12", and the checks below use that value to mean "refused".
        QTest::newRow("blanks_only_refused") << "   " << "F12";
    }

    void folderTakenInUpperCase()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        EditPatientDialog dialog(storedPatient(), nullptr, prompter);
        dialog.show();
        auto* edit = dialog.findChild<QLineEdit*>("lineEditFolder");
        edit->clear();
        QTest::keyClicks(edit, typed);
        prompter.calls.clear();
        dialog.accept();
        // Example: "ab1" is accepted as "AB1" with no prompt, while "   " leaves the result
        // Rejected and raises one prompt.
        QCOMPARE(dialog.result(), int(folder == "F12" ? QDialog::Rejected : QDialog::Accepted));
        QCOMPARE(prompter.calls.size(), folder == "F12" ? 1 : 0);
        QCOMPARE(dialog.getPatientDetails().folder, folder);
        QCOMPARE(dialog.getPatientDetails().name, QString("ANNA"));
    }

    void folderRefusesPathSeparators()
    {
        EditPatientDialog dialog(storedPatient(), nullptr, prompter);
        auto* folder = dialog.findChild<QLineEdit*>("lineEditFolder");
        folder->clear();
        // Typed characters pass through the field's input rules: slashes and backslashes are
        // dropped, while dots, blanks, hyphens and underscores stay.
        QTest::keyClicks(folder, "../a\\b/c 1-2_x");
        QCOMPARE(folder->text(), QString("..abc 1-2_x"));
    }

    void dateOfBirthClamped()
    {
        EditPatientDialog dialog(storedPatient(), nullptr, prompter);
        dialog.show();
        auto* edit = dialog.findChild<QDateEdit*>("dateEditDateOfBirth");
        edit->setDate(kToday.addYears(-3));

        prompter.calls.clear();
        // The age check runs on editingFinished, which setDate does not emit, so the signal is
        // sent by hand.
        emit edit->editingFinished();
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls[0].title, QString("Unlikely Date of Birth"));
        QCOMPARE(prompter.calls[0].text,
                 QString("It is unlikely the patient is 3 years old.\n"
                         "Only ages between 8 and 60 years are allowed."));
        // Clamped to the youngest allowed age: 2026-02-28 minus 8 years is 2018-02-28, less one
        // day is 2018-02-27.
        QCOMPARE(edit->date(), kToday.addYears(-8).addDays(-1));

        dialog.accept();
        QCOMPARE(dialog.getPatientDetails().dateOfBirth, kToday.addYears(-8).addDays(-1));
    }

    void cancelReturnsNothing()
    {
        EditPatientDialog dialog(storedPatient(), nullptr, prompter);
        dialog.findChild<QLineEdit*>("lineEditName")->setText("OTHER");
        // Rejected without being shown; the typed "OTHER" is dropped and the stored name comes
        // back.
        dialog.reject();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.getPatientDetails().name, QString("ANNA"));
    }
};

QTEST_MAIN(TestEditPatientDialog)
#include "tst_editpatientdialog.moc"
