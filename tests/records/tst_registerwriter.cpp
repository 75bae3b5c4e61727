#include "records/registerwriter.h"
#include "tests/records/registerworkbookreader.h"
#include "tests/support/filemode.h"
#include "tests/support/freshdatabase.h"
#include "tests/support/pinneddate.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The register writer runs without a QApplication: nothing of it may need widgets.
class TestRegisterWriter : public QObject
{
    Q_OBJECT

    const QDate kToday{2024, 6, 15};
    const PinnedDate today{kToday};

    /// One patient with a session on `date` (EDD 56 days later: 32w0d) and, when `ri` is
    /// above 0, a result of that RI.
    static void addExam(PelorianDatabase* db, const QString& folder, const QDate& date, double ri)
    {
        const AddResult patient = db->addPatient(folder, "NAME" + folder, "SURNAME" + folder,
                                                 QDate(1990, 1, 2), "ID", "H", 0);
        QVERIFY2(patient.success, qPrintable(patient.message));
        const AddResult session = db->addSession(patient.id, date, date.addDays(56), "LMP", 31.0);
        QVERIFY2(session.success, qPrintable(session.message));
        if (ri <= 0.0)
            return;
        const AddResult result = db->addResult(session.id, folder + ".wav", QTime(9, 30), ri, 1.2,
                                               4.5, 140.0, "", 0, "OP", "INST", "SN", "1.14", 2.5,
                                               3);
        QVERIFY2(result.success, qPrintable(result.message));
    }

private slots:
    void cleanupTestCase() { RegisterWorkbookReader::finishReading(); }

    // Rows of the period only, the requested subset of the results, names kept or hidden;
    // the folder is made when missing and the file named after the site and today.
    void writesIntoFolder_data()
    {
        QTest::addColumn<int>("subset");
        QTest::addColumn<bool>("anonymise");
        QTest::addColumn<QStringList>("folders"); // column B, top down
        QTest::addColumn<QString>("firstName");

        QTest::newRow("all") << 0 << false << QStringList{"HIGH", "LOW", "NONE"} << "NAMEHIGH";
        QTest::newRow("high_ri_only") << 1 << false << QStringList{"HIGH", "NONE"} << "NAMEHIGH";
        QTest::newRow("normal_only_anonymised")
            << 2 << true << QStringList{"LOW", "NONE"} << "Jane";
    }

    void writesIntoFolder()
    {
        QFETCH(int, subset);
        QFETCH(bool, anonymise);
        QFETCH(QStringList, folders);
        QFETCH(QString, firstName);
        FreshDatabase db;
        QVERIFY(db.isValid());
        addExam(db.get(), "LOW", QDate(2024, 6, 10), 0.55);
        addExam(db.get(), "HIGH", QDate(2024, 6, 11), 0.95);
        addExam(db.get(), "NONE", QDate(2024, 6, 12), 0.0);
        addExam(db.get(), "LATE", QDate(2024, 6, 14), 0.55);

        RegisterWriter writer(*db.get());
        const QString folder = db.folder().filePath("new/registers");
        const RegisterRequest request{
            QDate(2024, 6, 1), QDate(2024, 6, 13), "Gauteng", "West", "Clinic", subset, anonymise};
        const QString path = writer.write(request, folder);
        QCOMPARE(path, folder + "/PelorianRegister_Clinic_150624.xlsx");
        QCOMPARE(writer.errorString(), QString());

        RegisterWorkbookReader book(path, false);
        QVERIFY2(book.isValid(), qPrintable(book.error));
        QCOMPARE(book.maxRow("Data"), 3 + folders.size());
        for (int i = 0; i < folders.size(); ++i)
            QCOMPARE(book.text("Data", "B" + QString::number(4 + i)), folders[i]);
        QCOMPARE(book.text("Data", "C4"), firstName);
        QCOMPARE(book.text("Data", "F2"), QString("Gauteng"));
    }

    // A folder that cannot be made: no path, and the reason names the folder.
    void folderCannotBeMade()
    {
        FreshDatabase db;
        QVERIFY(db.isValid());
        const QString blocker = db.folder().filePath("file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        RegisterWriter writer(*db.get());
        QCOMPARE(writer.write({kToday, kToday, "", "", "Clinic", 0, false}, blocker + "/registers"),
                 QString());
        QVERIFY2(writer.errorString().contains(blocker + "/registers"),
                 qPrintable(writer.errorString()));
        QCOMPARE(writer.write({kToday, kToday, "", "", "Clinic", 0, false}, QString()), QString());
        QVERIFY(!writer.errorString().isEmpty());

        // A later success clears the reason.
        QVERIFY(!writer.write({kToday, kToday, "", "", "Clinic", 0, false}, db.folder().path())
                     .isEmpty());
        QCOMPARE(writer.errorString(), QString());
    }

    // The register names patients: owner-only, also in place of an older one that was not,
    // and so is each folder made for it; a folder the user chose keeps its permissions.
    void registerIsOwnerOnly_data()
    {
        QTest::addColumn<bool>("chosenFolder");
        QTest::newRow("folders_made") << false;
        QTest::newRow("chosen_folder_with_older_register") << true;
    }

    void registerIsOwnerOnly()
    {
        QFETCH(bool, chosenFolder);
        FreshDatabase db;
        QVERIFY(db.isValid());
        addExam(db.get(), "HIGH", kToday, 0.95);
        const QString desktop = db.folder().filePath("Desktop");
        const QString folder = desktop + "/Pelorian Registers";
        const QString expected = folder + "/PelorianRegister_Clinic_150624.xlsx";
        if (chosenFolder) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
            QFile older(expected);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("an older register");
            older.close();
            QVERIFY(QFile::setPermissions(expected, QFile::Permissions(0x6644)));
        }
        RegisterWriter writer(*db.get());
        QCOMPARE(writer.write({kToday, kToday, "", "", "Clinic", 0, false}, folder), expected);
        QCOMPARE(fileMode(expected), QString("0600"));
        QCOMPARE(fileMode(folder), QString(chosenFolder ? "0755" : "0700"));
        QCOMPARE(fileMode(desktop), QString(chosenFolder ? "0755" : "0700"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(expected).fileName()});
        RegisterWorkbookReader book(expected, false);
        QVERIFY2(book.isValid(), qPrintable(book.error));
        QCOMPARE(book.text("Data", "B4"), QString("HIGH"));
    }

    // A typed site may not lead the file out of the folder.
    void siteStaysInFolder()
    {
        FreshDatabase db;
        QVERIFY(db.isValid());
        RegisterWriter writer(*db.get());
        const QString folder = db.folder().filePath("registers");
        const QString path = writer.write({kToday, kToday, "", "", "../up/../../x", 0, false},
                                          folder);
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
    }
};

QTEST_GUILESS_MAIN(TestRegisterWriter)
#include "tst_registerwriter.moc"
