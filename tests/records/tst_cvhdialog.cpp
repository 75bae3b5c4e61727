/*
 * Tests CVHdialog, a dialog that edits one session's history row, together with the packFlags and
 * unpackFlags helpers. Each test gets a fresh database file in a temporary directory through init.
 * A PinnedDate holds kToday, and a ScriptedPrompter records the messages the dialog shows. The
 * tests store a patient and sessions through KestruneDatabase, open the dialog on that patient,
 * and set its widgets by object name. They then accept the dialog and read the row back with
 * getSessionsHistory. This covers inserting and then updating the same row, a load and save that
 * loses nothing, picking the session by date, and refusals that keep the dialog open.
 */
#include "records/cvhdialog.h"
#include "tests/support/pinneddate.h"
#include "tests/support/scriptedprompter.h"

#include "database/kestrunedatabase.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The date both the sessions and the PinnedDate use. A dialog opened on a patient without a
// sessionDate works on the session of this day, as sessionOfTheExaminationDate shows.
const QDate kToday(2026, 3, 10);

} // namespace

class TestCVHdialog : public QObject
{
    Q_OBJECT

private:
    // Both are held by unique_ptr so that cleanup can destroy them in order: the database first,
    // then the directory that holds its file.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<KestruneDatabase> db;
    // Lives as long as the test object, so every test sees the same pinned date.
    const PinnedDate today{kToday};
    // Shared by every dialog the tests build; init replaces it so no recorded call carries over
    // between tests.
    ScriptedPrompter prompter;

    // Stores patient K1 and returns details that mirror the stored fields. sessionDate stays
    // unset, so a dialog on this patient falls back to the session of kToday.
    PatientDetails storedPatient()
    {
        const AddResult added = db->addPatient("K1", "ANNA", "SMITH", QDate(1980, 4, 4), 1, 2);
        Q_ASSERT(added.success);
        PatientDetails patient;
        patient.id = added.id;
        patient.folder = "K1";
        patient.name = "ANNA";
        patient.surname = "SMITH";
        patient.dateOfBirth = QDate(1980, 4, 4);
        return patient;
    }

    // Returns the new session's id, which getSessionsHistory takes to find the history row.
    int addSession(int patientId, const QDate& date)
    {
        const AddResult added = db->addSession(patientId, date);
        Q_ASSERT(added.success);
        return added.id;
    }

    /// A history row with every column set, fractions and masks included. The record holds floats,
    /// so the fractions are ones a float holds exactly.
    void storeHistory(int sessionId, double weight, const QString& medication)
    {
        // The third mask, 0b100101, is what loadThenSaveLosesNothing checks through
        // checkGeneralExam5 (bit 5 set) and checkGeneralExam4 (bit 4 clear).
        QVERIFY(db->addHistory(sessionId, weight, 171.75, 3, 2, 10, 12, 4, 121, 79, 66, 14, 36.625,
                               5.25, 2.125, 1.375, medication, 0b100101, 0b010010, 0b100000000011,
                               0b1001)
                    .success);
    }

    // Comparisons made through this helper look only at stored values and not at which row id
    // holds them.
    static QVariantMap withoutId(QVariantMap row)
    {
        row.remove("id");
        return row;
    }

private slots:
    // Each test starts on an empty, upgraded database and a prompter with no recorded calls.
    void init()
    {
        prompter = ScriptedPrompter();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        db = std::make_unique<KestruneDatabase>(dir->filePath("kestrune.sqlite3"));
        db->setVerbosity(0);
        QVERIFY(db->upgrade());
    }

    // Resetting db before dir closes the database file before the temporary directory is deleted.
    void cleanup()
    {
        db.reset();
        dir.reset();
    }

    // Character i of flags is answer i and maps to bit i. For example, "mixed" is 0b100101, with
    // bits 0, 2 and 5 set, so it reads "101001".
    void bitMasks_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("flags"); // bool 0 first
        QTest::newRow("none") << 0 << "000000";
        QTest::newRow("first_is_bit_0") << 1 << "100000";
        QTest::newRow("last") << 32 << "000001";
        QTest::newRow("mixed") << 0b100101 << "101001";
        QTest::newRow("all") << 63 << "111111";
    }

    void bitMasks()
    {
        QFETCH(int, mask);
        QFETCH(QString, flags);
        std::array<bool, 6> answers{};
        for (int i = 0; i < 6; ++i)
            answers[i] = flags[i] == '1';
        // Packing and unpacking must be exact inverses for every row.
        QCOMPARE(packFlags(answers), mask);
        QCOMPARE(unpackFlags<6>(mask), answers);
        // Bits beyond the group are not answers of it.
        QCOMPARE(unpackFlags<6>(mask | 0b1000000), answers);
        // A twelve-answer group with bits 0, 1 and 11 set makes the same round trip, so groups
        // wider than six keep their high bits.
        QCOMPARE(packFlags(unpackFlags<12>(0b100000000011)), 0b100000000011);
    }

    // Widgets set by name must reach the row's columns. checkSymptom11 becomes symptoms 1 << 11 =
    // 2048, and checkEvent0 becomes events 1.
    void addThenUpdateFromForm()
    {
        const PatientDetails patient = storedPatient();
        const int session = addSession(patient.id, kToday);

        CVHdialog dialog(nullptr, db.get(), patient, prompter);
        dialog.findChild<QDoubleSpinBox*>("spinWeight")->setValue(70.5);
        dialog.findChild<QSpinBox*>("spinHeight")->setValue(168);
        dialog.findChild<QSpinBox*>("spinBpSys")->setValue(130);
        dialog.findChild<QLineEdit*>("lineEditMedication")->setText("aspirin");
        dialog.findChild<QCheckBox*>("checkSymptom11")->setChecked(true);
        dialog.findChild<QCheckBox*>("checkEvent0")->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        QVariantMap row = db->getSessionsHistory(session);
        QVERIFY(!row.isEmpty());
        QCOMPARE(row.value("weight").toDouble(), 70.5);
        QCOMPARE(row.value("height").toDouble(), 168.0);
        QCOMPARE(row.value("bp_sys").toInt(), 130);
        QCOMPARE(row.value("medication").toString(), QString("aspirin"));
        QCOMPARE(row.value("symptoms").toInt(), 1 << 11);
        QCOMPARE(row.value("events").toInt(), 1);
        // Kept so that the second save can be shown to rewrite this row instead of adding another.
        const int historyId = row.value("id").toInt();

        // A second save rewrites the same row.
        CVHdialog again(nullptr, db.get(), patient, prompter);
        // A new dialog on the same patient loads the stored row into its widgets before anything
        // is changed.
        QCOMPARE(again.findChild<QLineEdit*>("lineEditMedication")->text(), QString("aspirin"));
        QVERIFY(again.findChild<QCheckBox*>("checkSymptom11")->isChecked());
        again.findChild<QSpinBox*>("spinBpSys")->setValue(125);
        // An explicit save followed by accept writes twice, yet the row keeps its id, and the
        // untouched symptoms keep their value.
        QVERIFY(again.addOrUpdateHistoryInDatabase());
        again.accept();
        row = db->getSessionsHistory(session);
        QCOMPARE(row.value("id").toInt(), historyId);
        QCOMPARE(row.value("bp_sys").toInt(), 125);
        QCOMPARE(row.value("symptoms").toInt(), 1 << 11);
    }

    // The stored height of 171.75 shows as 171 in the integer spin box. The row after saving must
    // still equal the row before, so values the widgets cannot show in full must not be
    // overwritten by what they show.
    void loadThenSaveLosesNothing()
    {
        const PatientDetails patient = storedPatient();
        const int session = addSession(patient.id, kToday);
        storeHistory(session, 72.25, "metformin 500mg");
        const QVariantMap before = db->getSessionsHistory(session);

        CVHdialog dialog(nullptr, db.get(), patient, prompter);
        const HistoryValues& values = dialog.historyValues();
        QCOMPARE(values.height, 171.75f);
        QCOMPARE(values.smokingExposure, 120);
        // Computed in float from the loaded weight and height: 72.25 / (171.75 * 171.75).
        QCOMPARE(values.bodyMassIndex, 72.25f / (171.75f * 171.75f));
        QCOMPARE(dialog.findChild<QSpinBox*>("spinHeight")->value(), 171);
        QVERIFY(dialog.findChild<QCheckBox*>("checkGeneralExam5")->isChecked());
        QVERIFY(!dialog.findChild<QCheckBox*>("checkGeneralExam4")->isChecked());

        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(withoutId(db->getSessionsHistory(session)), withoutId(before));
    }

    // The older session has a history row and today's has none. A dialog with no sessionDate must
    // show empty fields and save only into today's session.
    void sessionOfTheExaminationDate()
    {
        PatientDetails patient = storedPatient();
        const int older = addSession(patient.id, kToday.addDays(-30));
        storeHistory(older, 60.0, "old");
        const int current = addSession(patient.id, kToday);

        CVHdialog dialog(nullptr, db.get(), patient, prompter);
        QCOMPARE(dialog.historyValues().weight, 0.0f);
        QVERIFY(dialog.findChild<QLineEdit*>("lineEditMedication")->text().isEmpty());
        dialog.findChild<QDoubleSpinBox*>("spinWeight")->setValue(61);
        dialog.accept();
        QCOMPARE(db->getSessionsHistory(current).value("weight").toDouble(), 61.0);
        QCOMPARE(db->getSessionsHistory(older).value("weight").toDouble(), 60.0);

        // Pointing sessionDate at the older day makes a new dialog load that session's row
        // instead.
        patient.sessionDate = kToday.addDays(-30);
        CVHdialog past(nullptr, db.get(), patient, prompter);
        QCOMPARE(past.historyValues().weight, 60.0f);
        QCOMPARE(past.findChild<QLineEdit*>("lineEditMedication")->text(), QString("old"));
    }

    // An empty PatientDetails is refused with an update message. A stored patient whose only
    // session is on another day is refused with an add message.
    void refusals_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty_patient") << false << "History Update Failed"
                                       << "No patient selected!";
        QTest::newRow("no_session_that_day")
            << true << "History Add Failed"
            << "Failed to add the History information to the database: No session exists\n";
    }

    void refusals()
    {
        QFETCH(bool, stored);
        QFETCH(QString, title);
        QFETCH(QString, text);
        PatientDetails patient;
        if (stored) {
            patient = storedPatient();
            addSession(patient.id, kToday.addDays(-1)); // another day's session does not count
        }

        CVHdialog dialog(nullptr, db.get(), patient, prompter);
        // Shown so that isVisible can be checked after accept; the recorded calls are cleared so
        // only the prompt from accept is counted.
        dialog.show();
        prompter.calls.clear();
        dialog.accept();
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls[0].title, title);
        QCOMPARE(prompter.calls[0].text, text);
        // A refused accept shows one message and leaves the dialog open.
        QVERIFY(dialog.isVisible());
    }
};

QTEST_MAIN(TestCVHdialog)
#include "tst_cvhdialog.moc"
