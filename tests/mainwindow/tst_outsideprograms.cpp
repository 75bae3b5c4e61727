/*
 * Checks that outsideProgramPath joins an absolute folder and a base name into a program path
 * ending in .exe on Windows and in nothing elsewhere, and that it returns an empty text otherwise.
 */
#include "mainwindow/outsideprograms.h"

#include <QtTest>

class TestOutsidePrograms : public QObject
{
    Q_OBJECT

private slots:
    void paths_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("baseName");
        QTest::addColumn<QString>("path");

#ifdef Q_OS_WIN
        const QString exe = QStringLiteral(".exe");
#else
        const QString exe;
#endif
        QTest::newRow("upload") << "/opt/pelorian" << "upload_to_gcloud_fn" << "/opt/pelorian/upload_to_gcloud_fn" + exe;
        QTest::newRow("activator") << "/opt/pelorian" << "PeloActivator" << "/opt/pelorian/PeloActivator" + exe;
        // The folder's trailing slash must not appear twice in the path.
        QTest::newRow("updater") << "/opt/pelorian/" << "maintenancetool" << "/opt/pelorian/maintenancetool" + exe;
        QTest::newRow("folder_with_blank") << "/opt/my tools" << "HalverdinTool" << "/opt/my tools/HalverdinTool" + exe;
        // A relative or empty folder would leave the lookup to the working directory.
        QTest::newRow("relative_folder") << "bin" << "PeloActivator" << QString();
        QTest::newRow("empty_folder") << "" << "PeloActivator" << QString();
        QTest::newRow("empty_name") << "/opt/pelorian" << "" << QString();
    }

    void paths()
    {
        QFETCH(QString, folder);
        QFETCH(QString, baseName);
        QFETCH(QString, path);
        QCOMPARE(outsideProgramPath(folder, baseName), path);
    }
};

// Runs without an application object, since only the path function is called.
QTEST_APPLESS_MAIN(TestOutsidePrograms)
#include "tst_outsideprograms.moc"
