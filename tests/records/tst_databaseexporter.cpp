/*
 * Tests DatabaseExporter, which writes a spreadsheet register of the examinations between two
 * dates into "Desktop/Pelorian Registers" under the home directory, and the two queries of
 * DataHistoryModel. initTestCase points HOME and XDG_CONFIG_HOME at a temporary folder. It also
 * routes file URLs that QDesktopServices is asked to open into OpenedFiles, so that no application
 * starts. Each test gets a FreshDatabase, and most tests fill it with addFixture, call
 * writeRegister, and read the file back with RegisterWorkbookReader. Those tests check sheets,
 * texts, value types, styles, counts, row heights and column widths. Further tests cover the risk
 * class, gestational age and age arithmetic, the form's defaults, subsets, anonymising, file
 * names, replacing, failure paths and the silent register.
 */
#include "records/databaseexporter.h"
#include "records/datahistorymodel.h"
#include "records/texttable.h"
#include "tests/records/registerworkbookreader.h"
#include "tests/support/databasetestsupport.h"
#include "tests/support/freshdatabase.h"
#include "tests/support/pinneddate.h"
#include "tests/support/scriptedprompter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

/// Records the files that the code under test asks the desktop to open.
class OpenedFiles : public QObject
{
    Q_OBJECT

public:
    // Every URL handed to the handler, in order; init clears it.
    QList<QUrl> urls;

public slots:
    // Named "open" to match the slot name that initTestCase passes to
    // QDesktopServices::setUrlHandler.
    void open(const QUrl& url) { urls << url; }
};

// writeRegister takes, in order: the start and end dates, province, district, site, a subset code
// and two flags. The tests pair the first flag with runs that prompt and open nothing, and the
// second flag with the "Jane"/"Doe" names.
class TestDatabaseExporter : public QObject
{
    Q_OBJECT

    const QDate kToday{2024, 6, 15};
    // The five days from 10 to 14 June. kToday, the 15th, supplies the "150624" in file names and
    // the end date of the form.
    const QDate kFrom{2024, 6, 10};
    const QDate kTo{2024, 6, 14};

    // Serves as HOME for the whole test case, so registers never go to a real desktop.
    QTemporaryDir home;
    const PinnedDate today{kToday};
    std::unique_ptr<FreshDatabase> fresh;
    // Points into fresh, so it is valid only while fresh lives.
    PelorianDatabase* db = nullptr;
    ScriptedPrompter prompter;
    OpenedFiles opened;

    // One patient with a session and, when ri is set, one result. The default fields give every
    // result 09:15, outcome 0 and a birth date of 20 March 1990.
    struct Exam {
        QString folder;
        QDate date;
        std::optional<int> eddInDays; ///< EDD this many days after the examination; none: no EDD
        std::optional<double> ri;     ///< none: a session without a result
        // A null QTime stores a result without a time, which the register sorts after timed
        // results of the same day.
        QTime time{9, 15, 0};
        QString note;
        // F2 uses -1 for no outcome chosen, and column S shows that as "Invalid".
        int outcome = 0;
        QDate dateOfBirth{1990, 3, 20};
    };

    // Each folder F gives the name NAMEF, surname SURNAMEF, ID IDF and HPRN HF. The workbook tests
    // match those texts. The session's 31.0 and the result's 1.234 reappear in columns K and O.
    void add(const Exam& exam)
    {
        const AddResult patient = db->addPatient(exam.folder, "NAME" + exam.folder, "SURNAME" + exam.folder,
                                                 exam.dateOfBirth, "ID" + exam.folder, "H" + exam.folder, 1);
        QVERIFY2(patient.success, qPrintable(patient.message));
        // eddInDays is counted from the examination date. For example, F1 on 10 June with 56 days
        // gets an EDD of 5 August.
        const QDate edd = exam.eddInDays ? exam.date.addDays(*exam.eddInDays) : QDate();
        const AddResult session = db->addSession(patient.id, exam.date, edd, "LMP", 31.0);
        QVERIFY2(session.success, qPrintable(session.message));
        // Without an RI the patient has a session only. It then appears among the sessions without
        // a result, at the end of the "Data" sheet.
        if (!exam.ri)
            return;
        const AddResult result = db->addResult(session.id, exam.folder + ".wav", exam.time, *exam.ri, 1.234, 4.5,
                                               140.0, exam.note, exam.outcome, "OP", "INST", "SN", "1.14", 2.5, 3);
        QVERIFY2(result.success, qPrintable(result.message));
    }

    /// The fixture of most tests, between kFrom and kTo; F8 and F9 lie outside.
    void addFixture()
    {
        // Builds an Exam with the defaults above and the four fields most rows differ in.
        auto exam = [](QString folder, QDate date, std::optional<int> edd, std::optional<double> ri) {
            Exam e;
            e.folder = folder;
            e.date = date;
            e.eddInDays = edd;
            e.ri = ri;
            return e;
        };
        // An EDD 56 days away is 280 - 56 = 224 days, or 32w0d. RI 0.78 at 32 weeks is class 2, as
        // riskClass_data shows. The note starts with "=" to check that it is written as text and
        // not as a formula.
        Exam f1 = exam("F1", kFrom, 56, 0.78); // 32w0d, class 2
        f1.note = "=1+1";
        f1.outcome = 1;
        add(f1);
        Exam f2 = exam("F2", kFrom.addDays(1), 56, 0.60); // class 0, no outcome chosen
        f2.note = "ok";
        f2.outcome = -1;
        add(f2);
        // An EDD 300 days away gives a gestational age of 0, so the RI of 1.05 is judged without
        // an age.
        add(exam("F3", kFrom.addDays(2), 300, 1.05));          // unknown GA, class 4
        // No EDD also means an age of 0, and RI 0.75 without an age is class 3.
        add(exam("F4", kFrom.addDays(3), std::nullopt, 0.75)); // no EDD: class 3
        // An RI of 0 counts as no measurement, so the risk class is -1. At 10:00 it is the newest
        // timed result and heads the "Data" sheet.
        Exam f5 = exam("F5", kTo, 56, 0.0);                     // no measurement
        f5.time = QTime(10, 0, 0);
        add(f5);
        Exam f6 = exam("F6", kTo, 56, 0.60); // saved without a time
        f6.time = QTime();
        add(f6);
        // EDD 70 days away is 210 days, or 30w0d. The null birth date shows as age 0 and an empty
        // date cell in row 10.
        Exam f7 = exam("F7", kTo, 70, std::nullopt); // session only, 30w0d
        f7.dateOfBirth = QDate();
        add(f7);
        // F8 (15 June) and F9 (9 June) fall just outside the range. They appear in none of the
        // register's rows, but they do appear in DataHistoryModel's eight results.
        add(exam("F8", kTo.addDays(1), 56, 0.60));
        add(exam("F9", kFrom.addDays(-1), 56, 0.60));
        // A row of an older schema has no outcome at all.
        QSqlQuery query(db->database());
        // Sets F3's outcome to NULL, and column S still shows the routine-care text for it.
        QVERIFY(query.exec("UPDATE result SET outcome=NULL WHERE filename='F3.wav'"));
    }

    // The path writeRegister builds from the home directory's Desktop, with the trailing slash the
    // tests join file names to.
    QString registersFolder() const { return home.path() + "/Desktop/Pelorian Registers/"; }

    // The province must match a combo entry exactly for it to be preselected, as form shows with
    // "gauteng" and "".
    std::unique_ptr<DatabaseExporter> makeExporter(const QString& province = "Gauteng")
    {
        return std::make_unique<DatabaseExporter>(nullptr, db, province, "Central#North", "Clinic",
                                                  prompter);
    }

    // Row 3 holds the headings, so the data rows start at 4. The list has one entry per data row,
    // with "" for empty cells.
    static QStringList column(const RegisterWorkbookReader& book, const QString& sheet, char letter)
    {
        QStringList values;
        for (int row = 4; row <= book.maxRow(sheet); ++row)
            values << book.text(sheet, QString(QLatin1Char(letter)) + QString::number(row));
        return values;
    }

private slots:
    void initTestCase()
    {
        // A key the test knows, so that a second connection can open the exporter's database.
        dbtest::useTestKey();
        // The desktop, where registers go, lies in a private home.
        QVERIFY(home.isValid());
        // With XDG_CONFIG_HOME pointing at an empty folder, QStandardPaths on Unix finds no
        // desktop setting and falls back to $HOME/Desktop. That makes registersFolder the real
        // destination.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        // From here on, QDesktopServices::openUrl for file URLs calls OpenedFiles::open instead of
        // starting a viewer.
        QDesktopServices::setUrlHandler("file", &opened, "open");
    }

    void cleanupTestCase()
    {
        RegisterWorkbookReader::finishReading();
        // Restores the default handling of file URLs once all tests have run.
        QDesktopServices::unsetUrlHandler("file");
    }

    void init()
    {
        // Each test gets its own empty database.
        fresh = std::make_unique<FreshDatabase>();
        QVERIFY(fresh->isValid());
        db = fresh->get();
        prompter = ScriptedPrompter();
        opened.urls.clear();
        // Removes the workbooks of earlier tests, so file listings and same-name checks see only
        // what this test writes.
        QDir(registersFolder()).removeRecursively();
    }

    void cleanup()
    {
        // Cleared before the database is destroyed, because it points into it.
        db = nullptr;
        fresh.reset();
    }

    // g is the gestational age in weeks.days, as the row names read it; 32.4 is 32w4d, which is 32
    // + 4/7 = 32.571 weeks. Without an age (g = 0), RI 1.0 and above is class 4, RI 0.7 and above
    // is class 3, and anything lower is 0. At 32 weeks, 0.68 is class 0 but at 32w4d it is class
    // 1, so the thresholds follow the days as well as the weeks. An RI of zero, a negative RI or
    // NaN gives -1.
    void riskClass_data()
    {
        QTest::addColumn<double>("ri");
        QTest::addColumn<double>("g");
        QTest::addColumn<int>("expected");
        QTest::newRow("ri_1_no_age") << 1.0 << 0.0 << 4;
        QTest::newRow("ri_0.7_no_age") << 0.7 << 0.0 << 3;
        QTest::newRow("ri_0.69_no_age") << 0.69 << 0.0 << 0;
        QTest::newRow("ri_0.68_32w") << 0.68 << 32.0 << 0;
        QTest::newRow("ri_0.69_32w") << 0.69 << 32.0 << 1;
        QTest::newRow("ri_0.78_32w") << 0.78 << 32.0 << 2;
        QTest::newRow("ri_0.68_32w4d_on_32.571") << 0.68 << 32.4 << 1;
        QTest::newRow("ri_0.764_32w4d") << 0.764 << 32.4 << 1;
        QTest::newRow("ri_0.765_32w4d") << 0.765 << 32.4 << 2;
        QTest::newRow("no_measurement") << 0.0 << 32.0 << -1;
        QTest::newRow("negative_ri") << -1.0 << 0.0 << -1;
        QTest::newRow("ri_not_a_number") << std::nan("") << 32.0 << -1;
    }
    void riskClass()
    {
        QFETCH(double, ri);
        QFETCH(double, g);
        QFETCH(int, expected);
        QCOMPARE(makeExporter()->riskClass(ri, g), expected);
    }

    // The age is 280 days minus the days left to the EDD, written as weeks.days. For example, 67
    // days left gives 213 days, which is 30w3d or 30.3. An EDD 10 days past gives 290 days, or
    // 41.3. An EDD 300 days ahead has no age and gives 0, as does a null EDD.
    void gestationalAge_data()
    {
        QTest::addColumn<int>("eddInDays");
        QTest::addColumn<double>("expected");
        QTest::newRow("70_days") << 70 << 30.0;
        QTest::newRow("67_days") << 67 << 30.3;
        QTest::newRow("300_days") << 300 << 0.0;
        QTest::newRow("10_days_past") << -10 << 41.3;
    }
    void gestationalAge()
    {
        QFETCH(int, eddInDays);
        QFETCH(double, expected);
        auto exporter = makeExporter();
        QCOMPARE(exporter->gestationalAge(kToday, kToday.addDays(eddInDays)), expected);
        QCOMPARE(exporter->gestationalAge(kToday, QDate()), 0.0);
    }

    // formatGestationalAge reads the digit after the point as days. 38.4f widened to double is
    // slightly below 38.4, yet it still prints 4d. formatAge prints whole years and months, so one
    // day short of 25 years is "24.11".
    void formatting()
    {
        auto exporter = makeExporter();
        QCOMPARE(exporter->formatGestationalAge(30.3), QString("30w 3d"));
        QCOMPARE(exporter->formatGestationalAge(double(38.4f)), QString("38w 4d"));
        QCOMPARE(exporter->formatGestationalAge(double(30.3f)), QString("30w 3d"));
        QCOMPARE(exporter->formatGestationalAge(18.0), QString("18w 0d"));
        QCOMPARE(exporter->formatAge(kToday.addYears(-25)), QString("25.0"));
        QCOMPARE(exporter->formatAge(kToday.addDays(1).addYears(-25)), QString("24.11"));
        // Born 15 May 1995 and seen on 15 June 2024, the patient is 29 years and 1 month old,
        // which prints as "29.1".
        QCOMPARE(exporter->formatAge(QDate(1995, 5, 15)), QString("29.1"));
        QCOMPARE(exporter->formatAge(QDate()), QString());
        {
            // A patient born on 29 February is a full 23 on 1 March 2023 and still 22 years 11
            // months on the 28th. The braces end the first PinnedDate before the second one is
            // made.
            const PinnedDate leapYearsLater(QDate(2023, 3, 1));
            QCOMPARE(exporter->formatAge(QDate(2000, 2, 29)), QString("23.0"));
        }
        const PinnedDate dayBefore(QDate(2023, 2, 28));
        QCOMPARE(exporter->formatAge(QDate(2000, 2, 29)), QString("22.11"));
    }

    // The form starts with the date range running from six months before kToday up to kToday, the
    // constructor's district and site filled in, and no registerPath yet.
    void form()
    {
        auto exporter = makeExporter();
        auto* ui = exporter->findChild<QComboBox*>("combo_province");
        QCOMPARE(exporter->windowTitle(), QString("Export to Spreadsheet"));
        QCOMPARE(ui->currentText(), QString("Gauteng"));
        QCOMPARE(exporter->findChild<QDateEdit*>("dateEdit_to")->date(), kToday);
        QCOMPARE(exporter->findChild<QDateEdit*>("dateEdit_from")->date(), QDate(2023, 12, 15));
        QCOMPARE(exporter->findChild<QLineEdit*>("edit_district")->text(), QString("Central#North"));
        QCOMPARE(exporter->findChild<QLineEdit*>("edit_site")->text(), QString("Clinic"));
        QCOMPARE(exporter->registerPath, QString());
        QCOMPARE(makeExporter("gauteng")->findChild<QComboBox*>("combo_province")->currentText(),
                 QString("None selected"));
        QCOMPARE(makeExporter("")->findChild<QComboBox*>("combo_province")->currentText(), QString("None selected"));

        // The subset follows the chosen item's text; an unknown text leaves it alone.
        auto* set = exporter->findChild<QComboBox*>("combo_set");
        QCOMPARE(exporter->subsetName(), QString("All data"));
        QMetaObject::invokeMethod(exporter.get(), "on_combo_set_activated", Q_ARG(QString, "Normal only"));
        QCOMPARE(exporter->subsetName(), QString("Normal only"));
        QMetaObject::invokeMethod(exporter.get(), "on_combo_set_activated", Q_ARG(QString, "Something else"));
        QCOMPARE(exporter->subsetName(), QString("Normal only"));
        set->setCurrentIndex(0);
        QTest::keyClick(set, Qt::Key_Down);
        QCOMPARE(exporter->subsetName(), QString("High RI only"));
        QMetaObject::invokeMethod(exporter.get(), "on_combo_set_activated", Q_ARG(QString, "All patients"));
        QCOMPARE(exporter->subsetName(), QString("All data"));
    }

    // The whole workbook of the fixture, as an independent reader sees it.
    void workbook()
    {
        // An interactive write (both flags false) of the whole fixture with subset 0. The first
        // flag is off, so the file is also opened, and the dialog ends Accepted.
        addFixture();
        auto exporter = makeExporter();
        const QString path = exporter->writeRegister(kFrom, kTo, "Gauteng", "Central#North", "Clinic", 0, false, false);
        // The file name is PelorianRegister_, the site, an underscore, then kToday as ddMMyy.
        QCOMPARE(path, registersFolder() + "PelorianRegister_Clinic_150624.xlsx");
        QCOMPARE(exporter->registerPath, path);
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(exporter->result(), int(QDialog::Accepted));

        RegisterWorkbookReader book(path);
        QVERIFY2(book.isValid(), qPrintable(book.error));
        QCOMPARE(book.sheets(), (QStringList{"Data", "Statistics", "Statistics per month", "Statistics per week",
                                             "Statistics per day"}));
        QCOMPARE(book.active(), QString("Data"));
        QCOMPARE(book.property("title"), QString("Pelorian Register"));
        QCOMPARE(book.property("subject"), QString("Clinic"));
        QCOMPARE(book.property("creator"), QString("NOLU-IS"));
        QCOMPARE(book.property("company"), QString("NOLU"));
        QCOMPARE(book.property("category"), QString("Register"));
        QCOMPARE(book.property("keywords"), QString("Pelorian, Register"));
        QCOMPARE(book.property("description"), QString("Auto-generated by the Pelorian software."));

        // Head of the "Data" sheet.
        const QString data = "Data";
        // The title band C1:T1 ends at column T, the twentieth and last column of the data table.
        QCOMPARE(book.merged(data), (QStringList{"A1:B1", "C1:T1"}));
        QCOMPARE(book.text(data, "C1"), QString("Pelorian Register"));
        const QJsonObject title = book.cell(data, "C1");
        QCOMPARE(title.value("fill").toString(), QString("282896"));
        QCOMPARE(title.value("fontColour").toString(), QString("FFFFFF"));
        QVERIFY(title.value("bold").toBool());
        QCOMPARE(title.value("size").toDouble(), 16.0);
        QCOMPARE(title.value("border").toString(), QString("dotted"));
        QCOMPARE(book.cell(data, "A1").value("size").toDouble(), 8.0);
        QVERIFY(book.cell(data, "A1").value("wrap").toBool());
        QCOMPARE(book.text(data, "A1"), QString("*To filter columns, select Row 3 and press CTRL+SHIFT+L"));
        QCOMPARE(book.cell(data, "A1").value("hAlign").toString(), QString("left"));
        QCOMPARE(book.cell(data, "A1").value("vAlign").toString(), QString("center"));
        QVERIFY(!book.cell(data, "A1").value("bold").toBool());
        QCOMPARE(book.cell(data, "A1").value("fill").toString(), QString("282896"));
        QVERIFY(book.cell(data, "C2").value("italic").toBool());
        QCOMPARE(book.cell(data, "C2").value("vAlign").toString(), QString("top"));
        QCOMPARE(book.cell(data, "C2").value("border").toString(), QString());
        QCOMPARE(book.cell(data, "A3").value("size").toDouble(), 10.0);
        QVERIFY(book.cell(data, "A3").value("wrap").toBool());
        QCOMPARE(book.cell(data, "A3").value("border").toString(), QString("dotted"));
        QCOMPARE(book.height(data, 1), 30.0);
        QCOMPARE(book.height(data, 2), 20.0);
        QCOMPARE(book.text(data, "A2"), QString("Date range: from"));
        QCOMPARE(book.cell(data, "A2").value("fill").toString(), QString("F0F0F0"));
        QCOMPARE(book.cell(data, "A2").value("hAlign").toString(), QString("right"));
        QCOMPARE(book.type(data, "B2"), QString("date"));
        QCOMPARE(book.text(data, "B2"), QString("2024-06-10"));
        QCOMPARE(book.cell(data, "B2").value("numberFormat").toString(), QString("yyyy-mm-dd"));
        QCOMPARE(book.cell(data, "B2").value("hAlign").toString(), QString("left"));
        QCOMPARE(book.text(data, "D2"), QString("2024-06-14"));
        QCOMPARE(book.text(data, "F2"), QString("Gauteng"));
        QCOMPARE(book.text(data, "H2"), QString("Central#North"));
        QCOMPARE(book.text(data, "J2"), QString("Clinic"));
        QCOMPARE(book.text(data, "A3"), QString("Examination Date & Time"));
        QCOMPARE(book.text(data, "L3"), QString("Previous Exam?"));
        QCOMPARE(book.text(data, "T3"), QString("Notes"));
        QVERIFY(book.cell(data, "T3").value("bold").toBool());
        // Widths as Excel stores them: the character width plus the cell padding (5/7).
        const QList<QPair<int, double>> widths{{1, 20}, {2, 17}, {3, 15}, {5, 15}, {7, 9}, {12, 9},
                                               {13, 10}, {16, 10}, {17, 32.5}, {18, 15}, {20, 30}};
        // The tolerance of 0.1 allows for rounding in how widths are stored.
        for (const auto& w : widths)
            QVERIFY2(qAbs(book.width(data, w.first) - (w.second + 5.0 / 7.0)) < 0.1, qPrintable(QString::number(w.first)));

        // Rows: results newest first (a result without a time after those with one), then sessions.
        QCOMPARE(column(book, data, 'B'), (QStringList{"F5", "F6", "F4", "F3", "F2", "F1", "F7"}));
        // Timed results show date and minutes. F6, without a time, and F7, a session, show the
        // date only.
        QCOMPARE(column(book, data, 'A'), (QStringList{"2024-06-14 10:00", "2024-06-14", "2024-06-13 09:15",
                                                       "2024-06-12 09:15", "2024-06-11 09:15", "2024-06-10 09:15",
                                                       "2024-06-14"}));
        // F3 and F4, with no age, show 0w 0d. The four results with an EDD 56 days after the
        // examination show 32w 0d, and F7 shows 30w 0d.
        QCOMPARE(column(book, data, 'I'), (QStringList{"32w 0d", "32w 0d", "0w 0d", "0w 0d", "32w 0d", "32w 0d",
                                                       "30w 0d"}));
        // The texts follow the risk classes: F6 and F2 (class 0) read normal, F4 (3) and F3 (4)
        // name the RI rule without an age, F1 (2) reads 95th percentile, and F5 (-1) reads empty.
        QCOMPARE(column(book, data, 'Q'),
                 (QStringList{"", "Normal Result", "RI >= 0.70 (Unknown GA)", "RI >= 1", "Normal Result",
                              "On or above 95th Percentile", "Pelorian attempted but not obtained."}));
        QCOMPARE(column(book, data, 'R'), (QStringList{"", "Green", "Yellow", "Red", "Green", "Red", "Grey"}));
        // Column S follows the outcome: 0 or NULL gives routine care, 1 (F1) a referral, -1 (F2)
        // "Invalid", and the session row "N/A".
        QCOMPARE(column(book, data, 'S'),
                 (QStringList{"Continue routine antenatal care", "Continue routine antenatal care",
                              "Continue routine antenatal care", "Continue routine antenatal care", "Invalid",
                              "Refer to next level of care within 2-3 days", "N/A"}));

        // Value types and formats of a result row (F1 on row 9) and a session row (F7 on row 10).
        QCOMPARE(book.text(data, "C9"), QString("NAMEF1"));
        QCOMPARE(book.type(data, "T9"), QString("string"));
        QCOMPARE(book.text(data, "T9"), QString("=1+1"));
        QCOMPARE(book.type(data, "G9"), QString("number"));
        // Age in whole years on the examination date: 20 March 1990 to 10 June 2024 is 34.
        QCOMPARE(book.value(data, "G9").toInt(), 34);
        QCOMPARE(book.cell(data, "G9").value("hAlign").toString(), QString("center"));
        QCOMPARE(book.type(data, "H9"), QString("date"));
        QCOMPARE(book.text(data, "H9"), QString("1990-03-20"));
        QCOMPARE(book.text(data, "J9"), QString("2024-08-05"));
        QCOMPARE(book.cell(data, "I9").value("numberFormat").toString(), QString("0.0"));
        QCOMPARE(book.value(data, "K9").toDouble(), 31.0);
        QCOMPARE(book.cell(data, "K9").value("numberFormat").toString(), QString("0"));
        QCOMPARE(book.value(data, "L9").toInt(), 1);
        QCOMPARE(book.type(data, "M9"), QString("number"));
        QCOMPARE(book.value(data, "M9").toDouble(), 0.78);
        QCOMPARE(book.cell(data, "M9").value("numberFormat").toString(), QString("0.00"));
        QCOMPARE(book.cell(data, "N9").value("numberFormat").toString(), QString("0"));
        QCOMPARE(book.value(data, "O9").toDouble(), 1.234);
        QCOMPARE(book.value(data, "G10").toInt(), 0);
        QCOMPARE(book.type(data, "H10"), QString("empty"));
        // A session row has no result, so its result and note cells hold a single space.
        QCOMPARE(book.text(data, "M10"), QString(" "));
        QCOMPARE(book.text(data, "T10"), QString(" "));
        QCOMPARE(book.cell(data, "K10").value("numberFormat").toString(), QString("General"));

        // "Statistics": F5 (no measurement) counts in the total and its band only.
        const QString stats = "Statistics";
        QCOMPARE(book.merged(stats), QStringList{"A2:E2"});
        QCOMPARE(book.text(stats, "A2"), QString("Pelorian register: Statistics "));
        QCOMPARE(book.text(stats, "C8"), QString("All data"));
        QCOMPARE(book.type(stats, "C11"), QString("date"));
        QVERIFY(book.cell(stats, "A14").value("bold").toBool());
        QVERIFY(book.cell(stats, "B15").value("italic").toBool());
        // Totals: Normal counts F2 and F6, Yellow F4 counts under the 75th percentile, Red F1 and
        // F3 count under the 95th percentile, and F7 counts as not obtained. That is 6 of the 7
        // rows. Of the 28-34 week rows (F1, F2, F5, F6 and F7), 5 in all, the bands hold 2 + 0 + 1
        // + 1, and F3 and F4 make the 2 under 28 weeks.
        const QList<QPair<int, int>> counts{{14, 7}, {15, 2}, {16, 1}, {17, 2}, {18, 1}, {20, 2},
                                            {22, 5}, {23, 2}, {24, 0}, {25, 1}, {26, 1}, {28, 0}, {30, 0}};
        for (const auto& c : counts)
            QVERIFY2(book.value(stats, "C" + QString::number(c.first)).toInt() == c.second,
                     qPrintable(QString("row %1").arg(c.first)));
        const QList<QPair<QString, QString>> statsLabels{
            {"A4", "Province: "},
            {"A5", "District: "},
            {"A6", "Site: "},
            {"A8", "Subset in this register: "},
            {"A10", "Date Range: "},
            {"B11", "From: "},
            {"B12", "To: "},
            {"A14", "Total # screenings within date range:"},
            {"B15", "Normal: "},
            {"B16", "On or above 75th Percentile: "},
            {"B17", "On or above 95th Percentile: "},
            {"B18", "Pelorian attempted but not obtained: "},
            {"A20", "# Screenings at less than 28 weeks: "},
            {"A22", "# Screenings between 28-34 weeks: "},
            {"B23", "Normal: "},
            {"B24", "On or above 75th Percentile: "},
            {"B25", "On or above 95th Percentile: "},
            {"B26", "Pelorian attempted but not obtained: "},
            {"A28", "# Screenings between 34-37 weeks: "},
            {"A30", "# Screenings at greater than 37 weeks: "},
            {"C4", "Gauteng"},
            {"C5", "Central#North"},
            {"C6", "Clinic"},
        };
        for (const auto& label : statsLabels)
            QVERIFY2(book.text(stats, label.first) == label.second, qPrintable(label.first));
        QCOMPARE(book.cell(stats, "A30").value("hAlign").toString(), QString("left"));
        QCOMPARE(book.cell(stats, "B26").value("hAlign").toString(), QString("right"));
        QVERIFY(!book.cell(stats, "A14").value("wrap").toBool());
        QVERIFY(qAbs(book.width(stats, 2) - (25 + 5.0 / 7.0)) < 0.01);
        QVERIFY(qAbs(book.width(stats, 3) - (15 + 5.0 / 7.0)) < 0.01);

        // The frame shared by the three period sheets.
        struct PeriodHead {
            QString sheet, title, period, band;
        };
        const QList<PeriodHead> periodHeads{
            {"Statistics per day", "Pelorian register: Statistics per day ", "Date", "Total between 28-34 weeks"},
            {"Statistics per month", "Pelorian register: Statistics per month ", "Date (Month)", "Between 28-34 weeks"},
            {"Statistics per week", "Pelorian register: Statistics per week ", "Date (week starting)",
             "#Cases Between 28-34 weeks"},
        };
        for (const PeriodHead& head : periodHeads) {
            // Twelve cells, A2 to L2, the same on each period sheet.
            const QStringList row2{"Date range: from", "2024-06-10", "to:", "2024-06-14", "Province:", "Gauteng",
                                   "District:", "Central#North", "Site:", "Clinic", "Subset:", "All data"};
            // Nine headings, A4 to I4. The loop below expects each to be bold, including the empty
            // I4.
            const QStringList row4{head.period, "Total #cases screened", head.band, "Normal", "Abnormal (>75% + >95%)",
                                   "On or above 75th Percentile", "On or above 95th Percentile",
                                   "Pelorian attempted but not obtained", ""};
            QCOMPARE(book.merged(head.sheet), (QStringList{"A1:L1", "C3:H3"}));
            QCOMPARE(book.text(head.sheet, "A1"), head.title);
            QCOMPARE(book.cell(head.sheet, "A1").value("fill").toString(), QString("282896"));
            QCOMPARE(book.height(head.sheet, 2), 20.0);
            for (int i = 0; i < row2.size(); ++i)
                QCOMPARE(book.text(head.sheet, QString(QChar('A' + i)) + "2"), row2[i]);
            QVERIFY(book.cell(head.sheet, "K2").value("italic").toBool());
            QCOMPARE(book.text(head.sheet, "C3"), QString("Data for 28-34 weeks"));
            for (int i = 0; i < row4.size(); ++i) {
                const QString ref = QString(QChar('A' + i)) + "4";
                QCOMPARE(book.text(head.sheet, ref), row4[i]);
                QVERIFY2(book.cell(head.sheet, ref).value("bold").toBool(), qPrintable(head.sheet + " " + ref));
            }
            QCOMPARE(book.text(head.sheet, "A5"), QString("Totals:"));
            QVERIFY(book.cell(head.sheet, "H5").value("bold").toBool());
        }

        // Period sheets: heads, the totals formulas and the rows.
        const QString perDay = "Statistics per day";
        QCOMPARE(book.merged(perDay), (QStringList{"A1:L1", "C3:H3"}));
        QCOMPARE(book.text(perDay, "A1"), QString("Pelorian register: Statistics per day "));
        QCOMPARE(book.text(perDay, "L2"), QString("All data"));
        QCOMPARE(book.text(perDay, "C3"), QString("Data for 28-34 weeks"));
        QCOMPARE(book.cell(perDay, "C3").value("fill").toString(), QString("DAEEF3"));
        QCOMPARE(book.text(perDay, "E4"), QString("Abnormal (>75% + >95%)"));
        QCOMPARE(book.type(perDay, "B5"), QString("formula"));
        // The totals formula sums the period rows and reaches beyond them. The five day rows give
        // a sum to row 20, while the one-row month and week sheets and an empty day sheet sum to
        // row 15.
        QCOMPARE(book.text(perDay, "B5"), QString("=SUM(B6:B20)"));
        QCOMPARE(book.text(perDay, "H5"), QString("=SUM(H6:H20)"));
        // The reader's "stored" value is the total kept with the formula: 7 screenings, 1 of them
        // not obtained (F7).
        QCOMPARE(book.cell(perDay, "B5").value("stored").toInt(), 7);
        QCOMPARE(book.cell(perDay, "H5").value("stored").toInt(), 1);
        QCOMPARE(book.type(perDay, "A6"), QString("date"));
        QCOMPARE(book.text(perDay, "A10"), QString("2024-06-14"));
        // One row for each of the five days, rows 6 to 10.
        QCOMPARE(book.maxRow(perDay), 10);
        // 14 June: F5, F6 and F7, all at 28-34 weeks: normal F6, not obtained F7.
        QCOMPARE(book.value(perDay, "B10").toInt(), 3);
        QCOMPARE(book.value(perDay, "C10").toInt(), 3);
        QCOMPARE(book.value(perDay, "D10").toInt(), 1);
        QCOMPARE(book.value(perDay, "H10").toInt(), 1);
        QVERIFY(qAbs(book.width(perDay, 1) - (20 + 5.0 / 7.0)) < 0.01);
        QVERIFY(qAbs(book.width(perDay, 10) - (15 + 5.0 / 7.0)) < 0.01);
        QCOMPARE(book.text("Statistics per month", "A6"), QString("2024-Jun"));
        QCOMPARE(book.maxRow("Statistics per month"), 6);
        QCOMPARE(book.text("Statistics per month", "B5"), QString("=SUM(B6:B15)"));
        QCOMPARE(book.value("Statistics per month", "B6").toInt(), 7);
        QCOMPARE(book.text("Statistics per week", "A6"), QString("2024-06-10"));
        // Column E counts the abnormal cases of the 28-34 week band. F1 is the only one, because
        // F5 has no band.
        QCOMPARE(book.value("Statistics per week", "E6").toInt(), 1);
        QCOMPARE(book.maxRow("Statistics per week"), 6);
        QCOMPARE(book.text("Statistics per week", "B5"), QString("=SUM(B6:B15)"));
    }

    // The wrapped header rows are tall enough for every line of their texts, measured in the
    // metrics of the spreadsheets' default face (Carlito has Calibri's widths): otherwise a
    // reader sees "75th Percentile" and "95th Percentile" both as "Percentile".
    void wrappedHeaderRowsShowEveryLine()
    {
        addFixture();
        auto exporter = makeExporter();
        // A silent write, so no file is opened and no prompt is shown while the header rows are
        // measured.
        const QString path = exporter->writeRegister(kFrom, kTo, "Gauteng", "Central", "Clinic", 0, true, false);
        RegisterWorkbookReader book(path);
        QVERIFY2(book.isValid(), qPrintable(book.error));
        QFont header(QStringLiteral("Carlito"));
        header.setBold(true);
        header.setPixelSize(13); // 10 pt at 96 dpi
        const QFontMetricsF metrics(header);
        // The point height the check allows for each wrapped line of a header.
        const double lineHeightPt = 12.0;
        const QList<QPair<QString, int>> rows{{"Data", 3},
                                              {"Statistics per day", 4},
                                              {"Statistics per week", 4},
                                              {"Statistics per month", 4}};
        for (const auto& [sheet, row] : rows) {
            // Starts at one line, so a row of short headings still needs a height for one.
            int most = 1;
            for (int column = 1; column <= 20; ++column) {
                const QString ref = QString(QChar('A' + column - 1)) + QString::number(row);
                const QString text = book.text(sheet, ref);
                if (text.isEmpty())
                    continue;
                QVERIFY(book.cell(sheet, ref).value("wrap").toBool());
                // A column of width w characters is 7 w pixels, less the cell's margins.
                const double pixels = book.width(sheet, column) * 7 - 5;
                // wrapToWidth splits the heading into the lines that fit the column's pixel width.
                // The row must be tall enough for the longest such split.
                most = std::max(most, int(wrapToWidth(text, metrics, pixels).size()));
            }
            // At least one heading must wrap. Otherwise the height check would hold for any row.
            QVERIFY2(most > 1, qPrintable(sheet));
            const double height = book.height(sheet, row);
            QVERIFY2(height >= most * lineHeightPt,
                     qPrintable(QString("%1 row %2: %3 pt for %4 lines").arg(sheet).arg(row).arg(height).arg(most)));
            // Also bounds the height from above, at two spare lines.
            QVERIFY2(height <= (most + 2) * lineHeightPt, qPrintable(QString("%1 row %2 too tall").arg(sheet).arg(row)));
        }
        // The rows around them keep their own heights.
        QCOMPARE(book.height("Data", 2), 20.0);
        // Row 4, the first data row, reports 0, which shows it keeps no height of its own.
        QCOMPARE(book.height("Data", 4), 0.0);
    }

    void subsets_data()
    {
        QTest::addColumn<int>("subset");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("name");
        // F7, the session without a result, is part of every subset and of every total. An unknown
        // code keeps only that row and names the subset "Error".
        QTest::newRow("all") << 0 << QStringList{"F5", "F6", "F4", "F3", "F2", "F1", "F7"} << "All data";
        // High RI keeps F4, F3 and F1 (classes 3, 4 and 2); normal keeps F6 and F2 (class 0). F5,
        // with no measurement, is only in "All data".
        QTest::newRow("high_ri") << 1 << QStringList{"F4", "F3", "F1", "F7"} << "High RI only";
        QTest::newRow("normal") << 2 << QStringList{"F6", "F2", "F7"} << "Normal only";
        QTest::newRow("unknown_code") << 7 << QStringList{"F7"} << "Error";
    }
    void subsets()
    {
        QFETCH(int, subset);
        QFETCH(QStringList, folders);
        QFETCH(QString, name);
        addFixture();
        auto exporter = makeExporter();
        RegisterWorkbookReader book(exporter->writeRegister(kFrom, kTo, "", "", "Clinic", subset, true, false));
        QVERIFY2(book.isValid(), qPrintable(book.error));
        QCOMPARE(column(book, "Data", 'B'), folders);
        QCOMPARE(book.text("Statistics", "C8"), name);
        QCOMPARE(book.value("Statistics", "C14").toInt(), folders.size());
    }

    void anonymise()
    {
        addFixture();
        auto exporter = makeExporter();
        RegisterWorkbookReader book(exporter->writeRegister(kFrom, kTo, "", "", "Clinic", 0, true, true));
        QVERIFY2(book.isValid(), qPrintable(book.error));
        // All seven rows get the same name and surname. The folder, ID, HPRN and birth date of F1
        // on row 9 stay as stored.
        QCOMPARE(column(book, "Data", 'C'), QStringList(QVector<QString>(7, "Jane").toList()));
        QCOMPARE(column(book, "Data", 'D'), QStringList(QVector<QString>(7, "Doe").toList()));
        QCOMPARE(book.text("Data", "B9"), QString("F1"));
        QCOMPARE(book.text("Data", "E9"), QString("IDF1"));
        QCOMPARE(book.text("Data", "F9"), QString("HF1"));
        QCOMPARE(book.text("Data", "H9"), QString("1990-03-20"));
    }

    // Reversed or empty ranges write the head rows only; the statistics keep their frames.
    void emptyRanges()
    {
        addFixture();
        auto exporter = makeExporter();
        // From and to swapped. The per-day sheet then stops at its totals row (5), yet the month
        // sheet still has a June row.
        RegisterWorkbookReader book(exporter->writeRegister(kTo, kFrom, "", "", "", 0, true, false));
        QVERIFY2(book.isValid(), qPrintable(book.error));
        QCOMPARE(book.maxRow("Data"), 3);
        QCOMPARE(book.value("Statistics", "C14").toInt(), 0);
        QCOMPARE(book.maxRow("Statistics per day"), 5);
        QCOMPARE(book.text("Statistics per day", "B5"), QString("=SUM(B6:B15)"));
        QCOMPARE(book.text("Statistics per month", "A6"), QString("2024-Jun"));
    }

    // The site goes into the file name with only separators, control characters and
    // leading dots taken out; an empty site leaves two underscores.
    void fileNames_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("empty") << "" << "PelorianRegister__150624.xlsx";
        QTest::newRow("plain") << "North Clinic" << "PelorianRegister_North Clinic_150624.xlsx";
        QTest::newRow("underscore_hash") << "Central#North_Clinic" << "PelorianRegister_Central#North_Clinic_150624.xlsx";
        // Removing the slashes leaves "....etcx", and stripping the leading dots leaves "etcx". In
        // the next row, the backslash and the tab go, leaving "abc".
        QTest::newRow("traversal") << "../../etc/x" << "PelorianRegister_etcx_150624.xlsx";
        QTest::newRow("backslash_control") << "a\\b\tc" << "PelorianRegister_abc_150624.xlsx";
    }
    void fileNames()
    {
        QFETCH(QString, site);
        QFETCH(QString, fileName);
        auto exporter = makeExporter();
        const QString path = exporter->writeRegister(kFrom, kTo, "", "", site, 0, false, false);
        QCOMPARE(path, registersFolder() + fileName);
        QVERIFY(QFileInfo::exists(path));
        RegisterWorkbookReader book(path);
        // Only the file name is cleaned; the workbook's subject and J2 keep the site as given.
        QCOMPARE(book.property("subject"), site);
        QCOMPARE(book.text("Data", "J2"), site);
    }

    // A second register of the same site on the same day replaces the first file.
    void sameDayReplaces()
    {
        addFixture();
        auto exporter = makeExporter();
        // Subsets 1 and 2 differ, so the surviving file can be told apart by its "Statistics" C8.
        const QString first = exporter->writeRegister(kFrom, kTo, "", "", "Clinic", 1, false, false);
        const QString second = exporter->writeRegister(kFrom, kTo, "", "", "Clinic", 2, false, false);
        QVERIFY(!first.isEmpty());
        QCOMPARE(second, first);
        QCOMPARE(QDir(registersFolder()).entryList(QDir::Files), QStringList{QFileInfo(first).fileName()});
        RegisterWorkbookReader book(second);
        QVERIFY2(book.isValid(), qPrintable(book.error));
        QCOMPARE(book.text("Statistics", "C8"), QString("Normal only"));
    }

    // A workbook that cannot be saved: the warning, no path, nothing opened, and the
    // examiner's file of that name untouched.
    void saveFails()
    {
        // A directory with the workbook's exact name makes the save fail while leaving that entry
        // in place.
        QVERIFY(QDir().mkpath(registersFolder() + "PelorianRegister_Clinic_150624.xlsx"));
        auto exporter = makeExporter();
        prompter.calls.clear();
        QCOMPARE(exporter->writeRegister(kFrom, kTo, "", "", "Clinic", 0, false, false), QString());
        QCOMPARE(exporter->registerPath, QString());
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls[0].title, QString("Error"));
        QCOMPARE(prompter.calls[0].text,
                 QString("Writing to excel file unsuccessful!\n Close file and try again."));
        QVERIFY(opened.urls.isEmpty());
        // A failed interactive write leaves the dialog Rejected and registerPath empty.
        QCOMPARE(exporter->result(), int(QDialog::Rejected));

        // The folder itself cannot be made: a file stands in its place.
        QDir(registersFolder()).removeRecursively();
        QFile blocker(home.path() + "/Desktop/Pelorian Registers");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The second failure gives a second warning, so creating the folder is checked before
        // anything is written.
        QCOMPARE(exporter->writeRegister(kFrom, kTo, "", "", "Clinic", 0, false, false), QString());
        QCOMPARE(prompter.calls.size(), 2);
        // Removed so that later tests can create the registers folder again.
        QVERIFY(blocker.remove());
    }

    // The silent register goes to a private folder under its usual name: the examiner's
    // workbook of the day stays as it was, and nothing is shown or opened.
    void silentRegister()
    {
        addFixture();
        auto interactive = makeExporter();
        // The examiner's own register of the day, kept as bytes to show that the silent write does
        // not touch it.
        const QString own = interactive->writeRegister(kFrom, kTo, "", "", "Clinic", 2, false, false);
        QVERIFY(!own.isEmpty());
        QFile ownFile(own);
        QVERIFY(ownFile.open(QIODevice::ReadOnly));
        const QByteArray ownBytes = ownFile.readAll();
        ownFile.close();
        opened.urls.clear();

        auto exporter = makeExporter();
        prompter.calls.clear();
        // Silent and anonymised, over twenty years up to kToday.
        const QString silent = exporter->writeRegister(kToday.addYears(-20), kToday, "", "", "Clinic", 0, true, true);
        QVERIFY(!silent.isEmpty());
        QVERIFY(silent != own);
        QCOMPARE(QFileInfo(silent).fileName(), QFileInfo(own).fileName());
        QVERIFY(QFileInfo::exists(silent));
        QVERIFY(ownFile.open(QIODevice::ReadOnly));
        QCOMPARE(ownFile.readAll(), ownBytes);
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(prompter.calls.isEmpty());
        // Unlike an interactive write, the silent one leaves the dialog Rejected even though it
        // returns a path.
        QCOMPARE(exporter->result(), int(QDialog::Rejected));

        RegisterWorkbookReader book(silent, false);
        QVERIFY2(book.isValid(), qPrintable(book.error));
        // Five rows of head and totals, plus one row for every calendar day from start to end
        // inclusive, so daysTo + 1.
        QCOMPARE(book.maxRow("Statistics per day"), 5 + int(kToday.addYears(-20).daysTo(kToday)) + 1);
        QCOMPARE(book.text("Data", "C4"), QString("Jane"));

        // The caller deletes the file after the hand-off; the private folder goes with the exporter.
        const QString folder = QFileInfo(silent).absolutePath();
        QVERIFY(QFile::remove(silent));
        exporter.reset();
        // The exporter's private folder disappears with the exporter, once the file in it has been
        // removed.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void generateButton()
    {
        addFixture();
        auto exporter = makeExporter();
        exporter->findChild<QDateEdit*>("dateEdit_from")->setDate(kFrom);
        exporter->findChild<QDateEdit*>("dateEdit_to")->setDate(kTo);
        // Index 0 is the "None selected" entry that F2 then shows.
        exporter->findChild<QComboBox*>("combo_province")->setCurrentIndex(0);
        // The button writes with the form's values. The register is not anonymised, so C4 shows
        // F5's real name.
        QTest::mouseClick(exporter->findChild<QPushButton*>("btn_generate"), Qt::LeftButton);
        QCOMPARE(exporter->registerPath, registersFolder() + "PelorianRegister_Clinic_150624.xlsx");
        RegisterWorkbookReader book(exporter->registerPath);
        QCOMPARE(book.text("Data", "F2"), QString("None selected"));
        QCOMPARE(book.text("Data", "C4"), QString("NAMEF5"));
    }

    // The register's two queries: their columns, header titles and date texts.
    void historyModel()
    {
        addFixture();
        DataHistoryModel model(db);
        model.refreshResults();
        // The result query is not limited to a date range: it returns all eight results, including
        // F8 and F9, but not F7's session.
        QCOMPARE(model.columnCount(), 16);
        QCOMPARE(model.rowCount(), 8);
        const QStringList resultTitles{"Examination Date & Time", "Folder No.", "Name", "Surname", "ID/Passport No.",
                                       "HPRN No.", "Date of Birth", "Est. Date of Delivery",
                                       "Symphysis Fundal height (cm)", "Previous Exam", "Resistance Index",
                                       "Fetal Heart Rate", "Pulsatility Index", "SD Ratio", "Outcome", "Notes"};
        for (int column = 0; column < 16; ++column)
            QCOMPARE(model.headerData(column, Qt::Horizontal, Qt::EditRole).toString(), resultTitles[column]);
        QStringList stamps;
        for (int row = 0; row < model.rowCount(); ++row)
            stamps << model.index(row, 0).data().toString();
        QVERIFY(stamps.contains("2024-06-10 09:15:00"));
        QVERIFY(stamps.contains("2024-06-14 ")); // saved without a time: the date stays

        // The second query lists only sessions with no result, which here means F7 alone.
        model.refreshSessionsWithoutResult();
        QCOMPARE(model.columnCount(), 10);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 0).data().toString(), QString("2024-06-14"));
        QCOMPARE(model.index(0, 1).data().toString(), QString("F7"));
        QCOMPARE(model.headerData(9, Qt::Horizontal, Qt::EditRole).toString(), QString("Previous Exam"));
    }

    void unreadExaminationsWriteNoRegister_data()
    {
        // held runs on a second connection, statement on the exporter's own connection and undo
        // reverses it. error is the SQLite message the warning must end with.
        QTest::addColumn<QString>("held");      // by another connection
        QTest::addColumn<QString>("statement"); // on the exporter's connection
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("error");
        // The other connection's exclusive transaction blocks the exporter's reads until release.
        QTest::newRow("held_exclusively_elsewhere") << "BEGIN EXCLUSIVE"
                                                    << ""
                                                    << ""
                                                    << "database is locked";
        // Renaming the result table makes the examination query fail on a missing table.
        QTest::newRow("results_missing") << ""
                                         << "ALTER TABLE result RENAME TO gone"
                                         << "ALTER TABLE gone RENAME TO result"
                                         << "no such table: result";
    }

    // A register without the examinations would read as a period without any: none is written,
    // the examiner's register of the day stays, and the failure is said (silently: only returned).
    void unreadExaminationsWriteNoRegister()
    {
        QFETCH(QString, held);
        QFETCH(QString, statement);
        QFETCH(QString, undo);
        QFETCH(QString, error);
        addFixture();
        auto exporter = makeExporter();
        // A good register of the day, written first so the failing write can be shown to leave it
        // untouched.
        const QString earlier = exporter->writeRegister(kFrom, kTo, "", "", "Clinic", 0, false,
                                                        false);
        QVERIFY(!earlier.isEmpty());
        const QByteArray earlierBytes = dbtest::fileBytes(earlier);
        opened.urls.clear();

        dbtest::OtherConnection other;
        if (!held.isEmpty())
            QVERIFY(other.exec(held));
        if (!statement.isEmpty())
            QVERIFY(QSqlQuery(db->database()).exec(statement));
        prompter.calls.clear();
        // Subset 1 differs from the earlier write, so any file written would show in the bytes
        // compared below.
        QCOMPARE(exporter->writeRegister(kFrom, kTo, "", "", "Clinic", 1, false, false), QString());
        QCOMPARE(exporter->registerPath, QString());
        // asked() gives each prompt as "title|text". Exactly one warning is shown, and it carries
        // the database's message.
        QCOMPARE(prompter.asked(),
                 QStringList{"Error|The register was not written.\nCannot read the examinations "
                             "from the database: "
                             + error});
        QVERIFY(opened.urls.isEmpty());
        QCOMPARE(dbtest::fileBytes(earlier), earlierBytes);
        QCOMPARE(QDir(registersFolder()).entryList(QDir::Files),
                 QStringList{QFileInfo(earlier).fileName()});

        auto silent = makeExporter();
        prompter.calls.clear();
        // A silent write fails the same way but only returns an empty path, with no prompt.
        QCOMPARE(silent->writeRegister(kFrom, kTo, "", "", "Clinic", 0, true, false), QString());
        QVERIFY(prompter.calls.isEmpty());

        other.release();
        if (!undo.isEmpty())
            QVERIFY(QSqlQuery(db->database()).exec(undo));
        // Once the lock or the rename is undone, the same exporter writes again to the same path,
        // and F5 heads the data as before.
        const QString again = exporter->writeRegister(kFrom, kTo, "", "", "Clinic", 0, false,
                                                      false);
        QCOMPARE(again, earlier);
        RegisterWorkbookReader book(again);
        QVERIFY2(book.isValid(), qPrintable(book.error));
        QCOMPARE(book.text("Data", "C4"), QString("NAMEF5"));
    }

    void nullDatabase()
    {
        // Without a database and without a prompter, a silent write still produces a valid
        // workbook made of head rows only.
        DatabaseExporter exporter(nullptr, nullptr, "", "", "");
        RegisterWorkbookReader book(exporter.writeRegister(kFrom, kTo, "", "", "Empty", 0, true, false));
        QVERIFY2(book.isValid(), qPrintable(book.error));
        QCOMPARE(book.maxRow("Data"), 3);
    }
};

QTEST_MAIN(TestDatabaseExporter)
#include "tst_databaseexporter.moc"
