/*
 * Checks the register handed to the upload program at shut-down. silentRegisterRequest builds the
 * request from a pinned date and a site. handOverSilentRegister writes the register from a fresh
 * database under a parent folder, passes its path to a callback, and then removes the file and its
 * folder. When writing fails, the callback is never called and an empty path comes back.
 */
#include "mainwindow/silentregister.h"

#include "signal/clock.h"
#include "tests/support/freshdatabase.h"
#include "tests/support/pinneddate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The register handed to the upload program at shut-down: written, handed over while its
// folder exists, then gone; never handed over when it could not be written.
class TestSilentRegister : public QObject
{
    Q_OBJECT

private slots:
    void request()
    {
        PinnedDate pinned(QDate(2026, 2, 28));
        const RegisterRequest r = silentRegisterRequest("Gauteng,Tshwane,Clinic A");
        QCOMPARE(r.to, QDate(2026, 2, 28));
        // The range ends on the pinned day and starts twenty years earlier: 2026-02-28 gives
        // 2006-02-28.
        QCOMPARE(r.from, QDate(2006, 2, 28));
        QCOMPARE(r.site, QStringLiteral("Gauteng,Tshwane,Clinic A"));
        // The site text holds comma-separated parts, yet province and district stay empty; the
        // whole text goes into site.
        QVERIFY(r.province.isEmpty());
        QVERIFY(r.district.isEmpty());
        QCOMPARE(r.subset, 0);
        QVERIFY(r.anonymise);
    }

    void handedOverThenDeleted()
    {
        FreshDatabase db;
        QVERIFY(db.isValid());
        QTemporaryDir parent;
        QStringList handed;
        bool existedDuringUpload = false;
        const QString path = handOverSilentRegister(*db.get(), "Clinic A", parent.path(), [&](const QString& p) {
            handed << p;
            // The file has to be checked inside the callback, because it must already be gone once
            // handOverSilentRegister returns.
            existedDuringUpload = QFileInfo(p).isFile() && QFileInfo(p).size() > 0;
        });
        QCOMPARE(handed, QStringList{path});
        QVERIFY(existedDuringUpload);
        QVERIFY(QFileInfo(path).isAbsolute());
        QVERIFY(QFileInfo(path).fileName().startsWith("PelorianRegister_Clinic A_"));
        QVERIFY(!QFile::exists(path));
        // The file's own folder is removed as well, and nothing else may be left under the parent.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
        QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void notWrittenNothingHandedOver_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("parentIsAFile");
        // The parent path is a plain file, so no folder can be made beneath it.
        QTest::newRow("no_private_folder") << "Clinic A" << true;
        // A name longer than any file system allows: the workbook cannot be saved.
        QTest::newRow("workbook_not_saved") << QString(300, QLatin1Char('A')) << false;
    }

    void notWrittenNothingHandedOver()
    {
        QFETCH(QString, site);
        QFETCH(bool, parentIsAFile);
        FreshDatabase db;
        QTemporaryDir root;
        QString parent = root.path();
        if (parentIsAFile) {
            parent = root.filePath("file");
            QFile f(parent);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        int uploads = 0;
        // Either failure logs one of these warnings; ignoreMessage keeps them quiet, and the test
        // also fails if no such warning appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^(No folder for|The register to upload could not)"));
        QVERIFY(handOverSilentRegister(*db.get(), site, parent, [&](const QString&) { ++uploads; }).isEmpty());
        QCOMPARE(uploads, 0);
    }
};

QTEST_GUILESS_MAIN(TestSilentRegister)
#include "tst_silentregister.moc"
