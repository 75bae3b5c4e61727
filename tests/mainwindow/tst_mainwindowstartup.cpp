// The window's start against the simulated probe: what a start costs (the serial ports are
// listed at most once) and where a window with an empty logging directory keeps what it stores
// (the database, the recordings and the log all in the application data folder), and that
// what it writes there is its user's alone.
#include "platform/serial/serialports.h"
#include "records/outcomedialog.h"
#include "signal/fftwwisdom.h"
#include "tests/mainwindow/recordingwindow.h"
#include "tests/support/filemode.h"

#include <QSqlQuery>
#include <QtTest>

class TestMainWindowStartup : public QObject
{
    Q_OBJECT

private slots:
    void startListsThePortsAtMostOnce_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("fullUi");
        QTest::addColumn<int>("listings");
        // The original probe has no serial port: nothing to look for.
        QTest::newRow("original_probe") << int(ProbeSimulator::Mode::ORIG) << false << 0;
        // USB first: its command port is looked for once.
        QTest::newRow("usb_probe_full_ui") << int(ProbeSimulator::Mode::USB) << true << 1;
    }

    void startListsThePortsAtMostOnce()
    {
        QFETCH(int, mode);
        QFETCH(bool, fullUi);
        QFETCH(int, listings);
        WindowFixture fixture;
        registerDoubleMapMetaType();
        ProbeSimulator::Options options;
        options.mode = ProbeSimulator::Mode(mode);
        ProbeSimulator simulator(options);
        QVERIFY(simulator.plug());
        fixture.settings.insert("AdvancedUIVisible", fullUi);

        const int before = SerialPorts::listings();
        fixture.open();
        QTRY_COMPARE_WITH_TIMEOUT(fixture.widget<QAbstractButton>("label_connStatus")->text(),
                                  QStringLiteral("Probe\n Connected"), 15000);
        QCOMPARE(SerialPorts::listings() - before, listings);
        fixture.close();
        simulator.unplug();
    }

    void emptyLoggingDirectoryStoresInTheDataFolder_data()
    {
        QTest::addColumn<QJsonValue>("loggingDirectory");
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("not_a_text") << QJsonValue(false);
    }

    void emptyLoggingDirectoryStoresInTheDataFolder()
    {
        QFETCH(QJsonValue, loggingDirectory);
        RecordingWindow fixture;
        fixture.settings.insert("LoggingDirectory", loggingDirectory);
        QVERIFY(fixture.start());
        const QString dataFolder = WindowFixture::dataDir();
        QCOMPARE(fixture.window->loggingDirectory(), dataFolder);
        QCOMPARE(QSqlDatabase::database().databaseName(), dataFolder + "/pelorian.sqlite3");

        QVERIFY(fixture.choosePatient("DF 1"));
        QVERIFY(fixture.record(5.0));
        fixture.press("btnGotoBest");
        ModalAnswer<OutcomeDialog> outcome([](OutcomeDialog* dialog) { dialog->reject(); });
        fixture.press("btnSave");

        // The row is in the data folder's database and names the recording beside it.
        QSqlQuery query("SELECT filename FROM result", QSqlDatabase::database());
        QVERIFY(query.next());
        const QString name = query.value(0).toString();
        QVERIFY2(name.startsWith("DF_1_"), qPrintable(name));
        QVERIFY(QFileInfo(WindowFixture::audioFilesDir() + "/" + name).size() > 44);
        QVERIFY(!QFileInfo::exists("/AudioFiles/" + name));
    }

    // The settings name the clinic and the operator, the database the patients; the planner's
    // wisdom lies beside them. All owner-only from the start, also where an earlier version or a
    // change by hand left them and their folders readable by all; a folder the user chose above
    // the data folder keeps its mode.
    void storedFilesAreOwnerOnly_data()
    {
        QTest::addColumn<bool>("olderFiles");
        QTest::addColumn<QString>("chosen"); // the logging directory's parent; empty: none
        QTest::newRow("first_start") << false << QString();
        QTest::newRow("older_files_readable_by_all") << true << QString();
        QTest::newRow("older_files_in_a_chosen_folder") << true << "chosen";
    }

    void storedFilesAreOwnerOnly()
    {
        QFETCH(bool, olderFiles);
        QFETCH(QString, chosen);
        WindowFixture fixture;
        const QString dataFolder = chosen.isEmpty() ? WindowFixture::dataDir()
                                                    : fixture.home.filePath(chosen + "/data");
        if (!chosen.isEmpty())
            fixture.settings.insert("LoggingDirectory", dataFolder);
        const QString wisdom = WindowFixture::dataDir() + "/fftw-wisdom";
        const QString database = dataFolder + "/pelorian.sqlite3";
        const QStringList folders{WindowFixture::dataDir(), dataFolder};
        const QStringList files{WindowFixture::settingsPath(), database, wisdom};
        if (olderFiles) {
            fixture.open();
            fixture.close();
            QFile older(wisdom);
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("not wisdom");
            older.close();
            for (const QString& folder : folders + QStringList{fixture.home.filePath(chosen)})
                QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
            for (const QString& file : files)
                QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x6644)));
        }
        fixture.open();
        // Read while the window runs, before its settings are saved again.
        for (const QString& folder : folders)
            QCOMPARE(fileMode(folder), QString("0700"));
        for (const QString& file : files)
            QCOMPARE(fileMode(file), QString("0600"));
        if (olderFiles && !chosen.isEmpty())
            QCOMPARE(fileMode(fixture.home.filePath(chosen)), QString("0755"));
        QCOMPARE(QSqlDatabase::database().databaseName(), database);
        fixture.close();
        QCOMPARE(fileMode(WindowFixture::settingsPath()), QString("0600"));
        QCOMPARE(WindowFixture::savedSettings().value("Institution").toString(),
                 QString("Western_Central#North_Clinic"));
        QCOMPARE(fileMode(database), QString("0600"));
        QVERIFY(importFftwWisdom(QFile::encodeName(wisdom).toStdString()));
    }
};

QTEST_MAIN(TestMainWindowStartup)
#include "tst_mainwindowstartup.moc"
