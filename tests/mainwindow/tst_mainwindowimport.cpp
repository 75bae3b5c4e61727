#include "mainwindow/firstversionmetadata.h"
#include "probe/audiofile.h"
#include "tests/mainwindow/firstversionfile.h"
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/windowfixture.h"

#include <QCryptographicHash>
#include <QProgressDialog>
#include <QSqlQuery>

using namespace recordingfixture;

namespace {

QMap<QByteArray, QByteArray> patientValues(const QByteArray& folder, const QByteArray& names)
{
    auto values = firstversion::completeValues();
    values["IREC"] = folder;
    values["IART"] = names;
    return values;
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// One column of every row of a table, in id order (the order the file system listed the files).
QStringList column(const QString& table, const QString& name)
{
    QSqlQuery query(QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false));
    QStringList values;
    query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(name, table));
    while (query.next())
        values << query.value(0).toString();
    return values;
}

} // namespace

class TestMainWindowImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importsEachFileOnItsOwn();
    void importingAgainAddsAndReplacesNothing();
    void directoryProblems_data();
    void directoryProblems();

private:
    // Runs the import of `input`, keeping the progress dialog's label as the final box saw it.
    void runImport(const QString& input);

    std::unique_ptr<WindowFixture> f;
    QTemporaryDir input;
    QString progressLabel;
};

void TestMainWindowImport::init()
{
    f = std::make_unique<WindowFixture>();
    QVERIFY(input.isValid());
    f->open();
    f->prompter.setWhileOpen([this](const ScriptedPrompter::Call&) {
        if (auto* progress = f->window->findChild<QProgressDialog*>())
            progressLabel = progress->labelText();
    });
}

void TestMainWindowImport::cleanup()
{
    f.reset();
    QDir(input.path()).removeRecursively();
    QDir().mkpath(input.path());
    progressLabel.clear();
}

void TestMainWindowImport::runImport(const QString& directory)
{
    f->prompter.paths.push_back(directory);
    QVERIFY(f->call("on_actionAddToDatabase_triggered"));
}

void TestMainWindowImport::importsEachFileOnItsOwn()
{
    // A stored patient of the same folder keeps its ID and HPRN numbers; a new patient never
    // receives another patient's.
    MainWindow& window = *f->window;
    Q_UNUSED(window);
    QSqlQuery seed(QSqlDatabase::database());
    QVERIFY(seed.exec("INSERT INTO patient (folder, name, surname, idnumber, hprn, prevexam) "
                      "VALUES ('AB1234', 'Old', 'Name', '8001015009087', 'H1', 1)"));

    const QString dir = input.path();
    QVERIFY(writeFile(dir + "/AB1234_093015.wav", firstVersionRecording(patientValues("AB 12_34", "Jane Doe Smith"))));
    QVERIFY(writeFile(dir + "/AB1234_094500.WAV", firstVersionRecording(patientValues("AB1234", "Jane Doe"))));
    QVERIFY(writeFile(dir + "/CD5678_101500.wav", firstVersionRecording(patientValues("CD5678", "Mary Major"))));
    // An odd name: no time in it, and a character outside ASCII.
    QVERIFY(writeFile(dir + QString::fromUtf8("/é x.wav"), firstVersionRecording(patientValues("EF9", "Eve"))));
    // Silence cannot be measured: nothing is stored for it, least of all the previous file's samples.
    QVERIFY(writeFile(dir + "/GH1_120000.wav", firstVersionRecording(patientValues("GH1", "Gail"), false)));
    auto missing = firstversion::completeValues();
    missing.remove("ISFT");
    QVERIFY(writeFile(dir + "/missing_111111.wav", firstVersionRecording(missing)));
    const QByteArray whole = firstVersionRecording(patientValues("TR1", "Trunc"));
    for (int length = 0; length < kFirstVersionHeaderBytes; ++length)
        QVERIFY(writeFile(dir + QStringLiteral("/trunc_%1.wav").arg(length, 3, 10, QLatin1Char('0')), whole.left(length)));
    QVERIFY(writeFile(dir + "/notes.txt", "not a recording"));

    runImport(dir);

    QCOMPARE(f->prompter.asked().last(),
             QStringLiteral("Pelorian v1.0 file import|Successfully processed 4 files.\nImport complete."));
    QStringList stored = QDir(WindowFixture::audioFilesDir()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(stored, QStringList({"AB1234_20190312_093015.wav", "AB1234_20190312_094500.wav",
                                  "CD5678_20190312_101500.wav", QString::fromUtf8("EF9_20190312_é x.wav")}));
    // The stored patient is row 1; the new ones follow in the order their files came.
    QStringList folders = column("patient", "folder");
    QCOMPARE(folders.takeFirst(), QStringLiteral("AB1234"));
    folders.sort();
    QCOMPARE(folders, QStringList({"CD5678", "EF9", "GH1"}));
    QCOMPARE(column("patient", "idnumber"), QStringList({"8001015009087", "", "", ""}));
    QCOMPARE(column("patient", "hprn"), QStringList({"H1", "", "", ""}));
    QCOMPARE(column("patient", "prevexam"), QStringList({"1", "0", "0", "0"}));
    QCOMPARE(column("patient", "name").first(), QStringLiteral("Jane"));
    QCOMPARE(column("patient", "surname").first(), QStringLiteral("Doe"));
    QCOMPARE(column("session", "estimation_method"), QStringList({"N/A", "N/A", "N/A", "N/A"}));
    QStringList times = column("result", "time");
    times.sort();
    QCOMPARE(times, QStringList({"", "09:30:15", "09:45:00", "10:15:00"}));
    QCOMPARE(column("result", "probe_sn"), QStringList({"?v1.0", "?v1.0", "?v1.0", "?v1.0"}));
    QCOMPARE(column("result", "sw_version"), QStringList({"Orig_Pelorian_2.1.3.62", "Orig_Pelorian_2.1.3.62", "Orig_Pelorian_2.1.3.62", "Orig_Pelorian_2.1.3.62"}));
    for (const QString& ri : column("result", "resistance_index"))
        QVERIFY2(ri.toDouble() > 0.3 && ri.toDouble() < 0.9, qPrintable(ri));
    for (const QString& file : stored) {
        AudioFile audio((WindowFixture::audioFilesDir() + "/" + file).toStdString());
        QVERIFY2(audio.open(), qPrintable(file));
    }

    QVERIFY(progressLabel.contains("Could not parse file: " + dir + "/missing_111111.wav"));
    for (int length = 0; length < kFirstVersionHeaderBytes; length += 53)
        QVERIFY(progressLabel.contains(QStringLiteral("Could not parse file: %1/trunc_%2.wav")
                                           .arg(dir).arg(length, 3, 10, QLatin1Char('0'))));
    QVERIFY(progressLabel.contains("Error processing file: " + dir + "/GH1_120000.wav"));
    QVERIFY(!progressLabel.contains("notes.txt"));
    QCOMPARE(f->state(), QStringLiteral("Startup"));
}

void TestMainWindowImport::importingAgainAddsAndReplacesNothing()
{
    const QString dir = input.path();
    QVERIFY(writeFile(dir + "/AB1234_093015.wav", firstVersionRecording(patientValues("AB1234", "Jane Doe"))));
    QVERIFY(writeFile(dir + "/CD5678_101500.wav", firstVersionRecording(patientValues("CD5678", "Mary Major"))));
    runImport(dir);
    QCOMPARE(f->prompter.asked().last(),
             QStringLiteral("Pelorian v1.0 file import|Successfully processed 2 files.\nImport complete."));
    const QString storedPath = WindowFixture::audioFilesDir() + "/AB1234_20190312_093015.wav";
    const QByteArray before = fileHash(storedPath);

    // The same folder again, and a different recording under a name that is already stored.
    QVERIFY(writeFile(dir + "/AB1234_093015.wav", firstVersionRecording(patientValues("AB1234", "Jane Doe"), true, 8.0)));
    runImport(dir);
    QCOMPARE(f->prompter.asked().last(),
             QStringLiteral("Pelorian v1.0 file import|Successfully processed 0 files.\nImport complete."));
    QCOMPARE(fileHash(storedPath), before);
    QCOMPARE(column("result", "filename").size(), 2);
    QCOMPARE(column("patient", "folder").size(), 2);
    QVERIFY(progressLabel.contains("Already imported: " + dir + "/AB1234_093015.wav"));
}

void TestMainWindowImport::directoryProblems_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("cancelled") << QString() << QStringList{"Select input directory|/home"};
    QTest::newRow("missing") << QStringLiteral("/no/such/folder")
                             << QStringList{"Select input directory|/home",
                                            "Pelorian v1.0 file import|Cannot find the input directory"};
    QTest::newRow("no_recordings") << QStringLiteral("<input>")
                                   << QStringList{"Select input directory|/home",
                                                  "Pelorian v1.0 file import|No wav files found in input directory!"};
}

void TestMainWindowImport::directoryProblems()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, asked);
    writeFile(input.path() + "/readme.txt", "no recordings here");
    runImport(choice == "<input>" ? input.path() : choice);
    QCOMPARE(f->prompter.asked(), asked);
    QVERIFY(!QFileInfo::exists(WindowFixture::audioFilesDir()));
}

QTEST_MAIN(TestMainWindowImport)
#include "tst_mainwindowimport.moc"
