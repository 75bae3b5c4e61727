/*
 * Tests the main window's import of first-version recordings from a chosen directory. Each test
 * writes WAV files carrying first-version field blocks into a temporary input folder, queues that
 * folder as the chooser's answer and invokes the window's add-to-database slot through runImport.
 * Results are read back from the database tables with column(), from the files in the recordings
 * folder, from the prompter's recorded box texts, and from the progress dialog label that init's
 * hook captures while the final box is open. Helpers build synthetic two-channel Doppler signals
 * from stretches, parse stored WAV data chunks and take the newest frames for comparison. init and
 * cleanup build a new window fixture and empty the input folder for every test, so files left by
 * one test never reach the next.
 */
#include "mainwindow/firstversionmetadata.h"
#include "probe/audiofile.h"
#include "probe/pelorianmanager.h"
#include "tests/mainwindow/firstversionfile.h"
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/support/databasetestsupport.h"

#include <QAction>
#include <QCryptographicHash>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstddef>

using namespace recordingfixture;

namespace {

// Starts from the complete field set, so only the folder (IREC) and the names (IART) differ from a
// file that imports. Callers pass spaced or underscored folders such as "AB 12_34", which later
// checks expect to find stored as "AB1234".
QMap<QByteArray, QByteArray> patientValues(const QByteArray& folder, const QByteArray& names)
{
    auto values = firstversion::completeValues();
    values["IREC"] = folder;
    values["IART"] = names;
    return values;
}

// SHA-1 of the whole content. Comparing it before and after a second import shows whether the
// stored file was rewritten.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// One column of every row of a table, in id order (the order the file system listed the files).
QStringList column(const QString& table, const QString& name)
{
    // Passing false does not open the connection again; the query runs on the default connection
    // that the fixture already opened.
    QSqlQuery query(QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false));
    QStringList values;
    // Plain string formatting, so `name` may be a whole SQL expression (patientRows and the
    // session checks pass concatenations) and `table` may be a parenthesised subquery, as long as
    // the result has an id column to sort on.
    query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(name, table));
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// One stretch of a test recording: flow at a heart rate and diastolic shift, or silence
// (heart rate 0).
struct Stretch {
    // Length of the stretch. At 32000 Hz, 2 s gives 64000 frames per channel.
    double seconds;
    // 0 means silence. Any positive rate produces flow from DopplerSignal.
    double heartRateBpm;
    // Passed unchanged into DopplerSignal's settings.
    double diastolicHz;
};
using Stretches = QVector<Stretch>;

using Channels = std::vector<std::vector<int16_t>>;

// The two channels of the stretches one after the other at 32000 Hz.
Channels joinedStretches(const Stretches& stretches)
{
    // Channel 0 receives the generator's i output and channel 1 its q output.
    Channels channels(2);
    for (const Stretch& stretch : stretches) {
        DopplerSignal::Settings settings;
        settings.sampleRateHz = 32000.0;
        // Clamped to at least 1 so a silent stretch still builds valid settings. Its generator is
        // never asked for samples.
        settings.heartRateBpm = qMax(stretch.heartRateBpm, 1.0);
        settings.diastolicHz = stretch.diastolicHz;
        // A new generator for each stretch, so the heart rate and shift change exactly at the
        // stretch boundary.
        DopplerSignal signal(settings);
        // Truncated to whole frames. For example, 52 s gives 1,664,000 frames and 6 s gives
        // 192,000.
        const auto frames = std::size_t(stretch.seconds * settings.sampleRateHz);
        for (std::size_t n = 0; n < frames; ++n) {
            int16_t i = 0;
            int16_t q = 0;
            // Silent stretches push the zero-initialised samples, so both channels stay the same
            // length through silence.
            if (stretch.heartRateBpm > 0.0)
                signal.next(i, q);
            channels[0].push_back(i);
            channels[1].push_back(q);
        }
    }
    return channels;
}

// A first-version recording of those channels.
QByteArray firstVersionOf(const Channels& channels, const QMap<QByteArray, QByteArray>& values)
{
    // The WAV body is built from the channels first, then wrapped with the metadata values.
    return firstversion::withBlock(wavBytes(channels), values);
}

// The samples of a stored 16-bit two-channel WAV, read from its data chunk byte by byte, so
// that the length is the file's own and not what a reader pads.
Channels storedSamples(const QString& path)
{
    // An unreadable file gives an empty Channels. The caller's check for two channels then fails
    // instead of indexing into nothing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Skips the 12-byte RIFF header ("RIFF", size, "WAVE") and walks the chunks, each of which has
    // an 8-byte id-and-size header. The walk stops once fewer than 8 bytes remain.
    for (int at = 12; at + 8 <= bytes.size();) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (bytes.mid(at, 4) == "data") {
            // mid clips to the bytes actually present, so a size larger than the file yields only
            // what is there.
            const QByteArray data = bytes.mid(at + 8, int(size));
            Channels channels(2);
            // Each frame is 4 bytes: two little-endian 16-bit samples, channel 0 first. A trailing
            // partial frame is dropped.
            for (int n = 0; n + 4 <= data.size(); n += 4) {
                channels[0].push_back(qFromLittleEndian<qint16>(data.constData() + n));
                channels[1].push_back(qFromLittleEndian<qint16>(data.constData() + n + 2));
            }
            return channels;
        }
        // RIFF chunks are padded to an even length. A 5-byte chunk therefore advances 8 + 5 + 1 =
        // 14 bytes.
        at += 8 + int(size) + int(size % 2);
    }
    // No data chunk found, so the result is empty.
    return {};
}

// The newest `frames` frames of the channels.
Channels tail(const Channels& channels, std::size_t frames)
{
    // When a channel is shorter than `frames`, min takes the whole channel. For 500 × 256 = 128000
    // frames at 32000 Hz this is the last 4 s.
    Channels last;
    for (const auto& channel : channels)
        last.emplace_back(channel.end() - std::ptrdiff_t(std::min(frames, channel.size())),
                          channel.end());
    return last;
}

int rowCount(const QString& table)
{
    // Counts rows by reading every id, which reuses column's default connection.
    return column(table, QStringLiteral("id")).size();
}

// Chosen folders from the script, and every information box also shown for real, as the
// examiner meets it.
class RealInformationBoxes : public ScriptedPrompter
{
public:
    // The scripted call is made first, so asked() lists this box and the while-open hook runs. The
    // standard prompter then shows a real modal box that blocks until it is answered.
    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        ScriptedPrompter::information(parent, title, text);
        Prompter::standard().information(parent, title, text);
    }
};

} // namespace

// Needed for QTest::addColumn<Stretches> and QFETCH to carry the vector through the data tables.
Q_DECLARE_METATYPE(Stretches)

class TestMainWindowImport : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before every test function and cleanup after it. Each *_data slot supplies
    // the rows for the slot of the same name.
    void init();
    void cleanup();
    void importsEachFileOnItsOwn();
    void importingAgainAddsAndReplacesNothing();
    void directoryProblems_data();
    void directoryProblems();
    void storesTheMeasuredSection_data();
    void storesTheMeasuredSection();
    void refusesFilesWithoutFolder_data();
    void refusesFilesWithoutFolder();
    void failedResultCanBeImportedAgain_data();
    void failedResultCanBeImportedAgain();
    void refusedFileStoresNothing_data();
    void refusedFileStoresNothing();
    void heightMustBeFinite_data();
    void heightMustBeFinite();
    void refusedFileLeavesTheCurrentPatient_data();
    void refusedFileLeavesTheCurrentPatient();
    void folderTextsStayInTheRecordingsFolder_data();
    void folderTextsStayInTheRecordingsFolder();
    void storedRecordingsSurviveAnyAnswer_data();
    void storedRecordingsSurviveAnyAnswer();
    void finalBoxIsTheOnlyOneAndAnswers();

private:
    // The patient panel as shown: "No Patient Details", or folder|name|session date.
    QString header() const;
    // Runs the import of `input`, keeping the progress dialog's label as the final box saw it.
    void runImport(const QString& input);
    // The final box's count.
    void expectImported(int files);
    // The stored recording is the newest four seconds (500 batches of 256 frames) of `source`,
    // as it was recorded, in either channel order.
    void expectStoredSection(const QString& name, const Channels& source);
    // Nothing of any file is stored: no session, result or recording, and the patients as
    // `patients`.
    void expectNothingStored(const QStringList& patients);
    // Every patient row as one pipe-joined string, with nulls shown as empty, in id order. A whole
    // table can then be compared in a single QCOMPARE.
    static QStringList patientRows();
    // The recordings folder holds `files` and nothing else (no pending file), the result rows
    // name `rowed` of them, and the first one's bytes are still `firstBytes`.
    static void expectRecordings(const QStringList& files, const QStringList& rowed,
                                 const QByteArray& firstBytes);

    // A new fixture per test, made in init and destroyed in cleanup.
    std::unique_ptr<WindowFixture> f;
    // One temporary folder for the whole test object. cleanup empties it between tests.
    QTemporaryDir input;
    // The progress dialog's label as last seen while a scripted box was open. Tests search it for
    // per-file lines.
    QString progressLabel;
};

void TestMainWindowImport::init()
{
    // Another connection may hold the database as another program would.
    dbtest::useTestKey();
    // Each test gets a new window and prompter, so no scripted answers or recorded calls carry
    // over.
    f = std::make_unique<WindowFixture>();
    QVERIFY(input.isValid());
    f->open();
    // The hook runs while each scripted box is open, which includes the final count box. At that
    // moment the progress dialog still holds the per-file lines ("Could not parse file: …",
    // "Already imported: …") that the tests look for.
    f->prompter.setWhileOpen([this](const ScriptedPrompter::Call&) {
        if (auto* progress = f->window->findChild<QProgressDialog*>())
            progressLabel = progress->labelText();
    });
}

void TestMainWindowImport::cleanup()
{
    // The fixture goes first, so the window is gone before files under the input folder are
    // removed.
    f.reset();
    // removeRecursively deletes the folder itself, so mkpath creates it again for the next test.
    // The QTemporaryDir object lives on and still refers to that path.
    QDir(input.path()).removeRecursively();
    QDir().mkpath(input.path());
    progressLabel.clear();
}

void TestMainWindowImport::runImport(const QString& directory)
{
    // The queued path answers the folder chooser. An empty string stands for a cancelled chooser,
    // as in directoryProblems.
    f->prompter.paths.push_back(directory);
    QVERIFY(f->call("on_actionAddToDatabase_triggered"));
}

void TestMainWindowImport::expectImported(int files)
{
    // asked() entries read "title|text", and the final box is the last prompt of an import.
    QCOMPARE(f->prompter.asked().last(),
             QStringLiteral(
                 "Pelorian v1.0 file import|Successfully processed %1 files.\nImport complete.")
                 .arg(files));
}

void TestMainWindowImport::expectStoredSection(const QString& name, const Channels& source)
{
    // Exactly one result row, naming this file.
    QCOMPARE(column("result", "filename"), QStringList{name});
    const Channels stored = storedSamples(WindowFixture::audioFilesDir() + "/" + name);
    QCOMPARE(stored.size(), std::size_t(2));
    // 500 batches of 256 frames: 128000 frames, which is 4 s at 32000 Hz.
    QCOMPARE(stored.at(0).size(), std::size_t(500 * 256));
    const Channels newest = tail(source, 500 * 256);
    // Accepts either channel order, because only the newest section is pinned, not which channel
    // holds i.
    QVERIFY((stored == newest || stored == Channels{newest.at(1), newest.at(0)}));
}

void TestMainWindowImport::expectNothingStored(const QStringList& patients)
{
    QCOMPARE(patientRows(), patients);
    QCOMPARE(rowCount("session"), 0);
    QCOMPARE(rowCount("result"), 0);
    // Hidden files are listed too, so a leftover temporary file from an aborted save also fails
    // the check.
    QCOMPARE(QDir(WindowFixture::audioFilesDir()).entryList(QDir::Files | QDir::Hidden),
             QStringList());
}

void TestMainWindowImport::expectRecordings(const QStringList& files, const QStringList& rowed,
                                            const QByteArray& firstBytes)
{
    // Sorted by name so `files` can be given in a fixed order. Rows are sorted as well, because
    // insertion order is not checked.
    QCOMPARE(QDir(WindowFixture::audioFilesDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             files);
    QStringList rows = column("result", "filename");
    rows.sort();
    QCOMPARE(rows, rowed);
    // The first file is the one stored by the earlier import. Its bytes must be unchanged whatever
    // the second import answered.
    QCOMPARE(dbtest::fileBytes(WindowFixture::audioFilesDir() + "/" + files.first()), firstBytes);
}

QStringList TestMainWindowImport::patientRows()
{
    return column("patient",
                  "id || '|' || ifnull(folder, '') || '|' || ifnull(name, '') || '|' || "
                  "ifnull(surname, '') || '|' || ifnull(date_of_birth, '') || '|' || "
                  "ifnull(idnumber, '') || '|' || ifnull(hprn, '') || '|' || ifnull(prevexam, '')");
}

void TestMainWindowImport::importsEachFileOnItsOwn()
{
    // A stored patient of the same folder keeps its ID and HPRN numbers; a new patient never
    // receives another patient's.
    MainWindow& window = *f->window;
    Q_UNUSED(window);
    // The seeded patient has folder AB1234, an ID number, an HPRN and prevexam 1. It becomes row
    // 1.
    QSqlQuery seed(QSqlDatabase::database());
    QVERIFY(seed.exec("INSERT INTO patient (folder, name, surname, idnumber, hprn, prevexam) "
                      "VALUES ('AB1234', 'Old', 'Name', '8001015009087', 'H1', 1)"));

    const QString dir = input.path();
    // "AB 12_34" must join the seeded AB1234 patient, as must the next file, whose folder is
    // already plain.
    QVERIFY(writeFile(dir + "/AB1234_093015.wav", firstVersionRecording(patientValues("AB 12_34", "Jane Doe Smith"))));
    QVERIFY(writeFile(dir + "/AB1234_094500.WAV", firstVersionRecording(patientValues("AB1234", "Jane Doe"))));
    QVERIFY(writeFile(dir + "/CD5678_101500.wav", firstVersionRecording(patientValues("CD5678", "Mary Major"))));
    // An odd name: no time in it, and a character outside ASCII.
    QVERIFY(writeFile(dir + QString::fromUtf8("/é x.wav"), firstVersionRecording(patientValues("EF9", "Eve"))));
    // Silence cannot be measured: nothing is stored for it, least of all the previous file's samples.
    QVERIFY(writeFile(dir + "/GH1_120000.wav", firstVersionRecording(patientValues("GH1", "Gail"), false)));
    auto missing = firstversion::completeValues();
    // Dropping ISFT leaves a required field missing, so the file is refused as unparsable.
    missing.remove("ISFT");
    QVERIFY(writeFile(dir + "/missing_111111.wav", firstVersionRecording(missing)));
    const QByteArray whole = firstVersionRecording(patientValues("TR1", "Trunc"));
    // Every prefix shorter than the first-version header, from zero bytes upward, must be refused
    // without aborting the import.
    for (int length = 0; length < kFirstVersionHeaderBytes; ++length)
        QVERIFY(writeFile(dir + QStringLiteral("/trunc_%1.wav").arg(length, 3, 10, QLatin1Char('0')), whole.left(length)));
    // Not a .wav file, so the import must ignore it entirely.
    QVERIFY(writeFile(dir + "/notes.txt", "not a recording"));

    runImport(dir);

    // Four files import: the two AB1234 files, CD5678 and the é x file. The silent, the
    // field-missing and every truncated file are not counted.
    QCOMPARE(f->prompter.asked().last(),
             QStringLiteral("Pelorian v1.0 file import|Successfully processed 4 files.\nImport complete."));
    QStringList stored = QDir(WindowFixture::audioFilesDir()).entryList(QDir::Files, QDir::Name);
    // Stored names are folder, date, then what follows the first underscore of the input name. The
    // é x file has no underscore and keeps its whole name.
    QCOMPARE(stored, QStringList({"AB1234_20190312_093015.wav", "AB1234_20190312_094500.wav",
                                  "CD5678_20190312_101500.wav", QString::fromUtf8("EF9_20190312_é x.wav")}));
    // The stored patient is row 1; the new ones follow in the order their files came.
    QStringList folders = column("patient", "folder");
    // The seeded patient keeps id 1 and its folder. The rest are sorted because only their set
    // matters.
    QCOMPARE(folders.takeFirst(), QStringLiteral("AB1234"));
    folders.sort();
    // The silent file that could not be measured left no patient behind.
    QCOMPARE(folders, QStringList({"CD5678", "EF9"}));
    // New patients get no ID number or HPRN from the file. Null reads back as an empty string.
    QCOMPARE(column("patient", "idnumber"), QStringList({"8001015009087", "", ""}));
    QCOMPARE(column("patient", "hprn"), QStringList({"H1", "", ""}));
    // New patients start with prevexam 0, while the seeded patient keeps its 1.
    QCOMPARE(column("patient", "prevexam"), QStringList({"1", "0", "0"}));
    // The seeded patient's names are replaced by the names parsed from the files.
    QCOMPARE(column("patient", "name").first(), QStringLiteral("Jane"));
    QCOMPARE(column("patient", "surname").first(), QStringLiteral("Doe"));
    // Four results but three sessions: the two AB1234 recordings share one session.
    QCOMPARE(column("session", "estimation_method"), QStringList({"N/A", "N/A", "N/A"}));
    QStringList times = column("result", "time");
    times.sort();
    // The empty time belongs to the é x file, whose name carries no time.
    QCOMPARE(times, QStringList({"", "09:30:15", "09:45:00", "10:15:00"}));
    QCOMPARE(column("result", "probe_sn"), QStringList({"?v1.0", "?v1.0", "?v1.0", "?v1.0"}));
    QCOMPARE(column("result", "sw_version"), QStringList({"Orig_Pelorian_2.1.3.62", "Orig_Pelorian_2.1.3.62", "Orig_Pelorian_2.1.3.62", "Orig_Pelorian_2.1.3.62"}));
    // Each synthetic flow recording must measure to a plausible resistance index, strictly between
    // 0.3 and 0.9.
    for (const QString& ri : column("result", "resistance_index"))
        QVERIFY2(ri.toDouble() > 0.3 && ri.toDouble() < 0.9, qPrintable(ri));
    for (const QString& file : stored) {
        // Every stored file must open with the probe's own AudioFile reader.
        AudioFile audio((WindowFixture::audioFilesDir() + "/" + file).toStdString());
        QVERIFY2(audio.open(), qPrintable(file));
    }

    QVERIFY(progressLabel.contains("Could not parse file: " + dir + "/missing_111111.wav"));
    // Steps of 53 sample the prefix lengths instead of checking each one.
    for (int length = 0; length < kFirstVersionHeaderBytes; length += 53)
        QVERIFY(progressLabel.contains(QStringLiteral("Could not parse file: %1/trunc_%2.wav")
                                           .arg(dir).arg(length, 3, 10, QLatin1Char('0'))));
    QVERIFY(progressLabel.contains("Error processing file: " + dir + "/GH1_120000.wav"));
    // Non-WAV files produce no progress line at all.
    QVERIFY(!progressLabel.contains("notes.txt"));
    // The import does not switch the window away from its startup screen.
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
    // The hash is unchanged, so the stored file was not overwritten by the new recording.
    QCOMPARE(fileHash(storedPath), before);
    // No second result row and no second patient were added.
    QCOMPARE(column("result", "filename").size(), 2);
    QCOMPARE(column("patient", "folder").size(), 2);
    QVERIFY(progressLabel.contains("Already imported: " + dir + "/AB1234_093015.wav"));
}

void TestMainWindowImport::directoryProblems_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("asked");
    // Cancelling the chooser ends the import after the chooser prompt, with no further box.
    QTest::newRow("cancelled") << QString() << QStringList{"Select input directory|/home"};
    QTest::newRow("missing") << QStringLiteral("/no/such/folder")
                             << QStringList{"Select input directory|/home",
                                            "Pelorian v1.0 file import|Cannot find the input directory"};
    // "<input>" is replaced by the real temporary path in the test itself.
    QTest::newRow("no_recordings") << QStringLiteral("<input>")
                                   << QStringList{"Select input directory|/home",
                                                  "Pelorian v1.0 file import|No wav files found in input directory!"};
}

void TestMainWindowImport::directoryProblems()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, asked);
    // The folder exists but holds no WAV, so it reaches the "No wav files" branch.
    writeFile(input.path() + "/readme.txt", "no recordings here");
    runImport(choice == "<input>" ? input.path() : choice);
    QCOMPARE(f->prompter.asked(), asked);
    // None of these cases creates the recordings folder.
    QVERIFY(!QFileInfo::exists(WindowFixture::audioFilesDir()));
}

void TestMainWindowImport::storesTheMeasuredSection_data()
{
    // Each stretch is {seconds, heart rate, diastolic Hz}.
    QTest::addColumn<Stretches>("stretches");
    QTest::addColumn<double>("newestRi"); // of the flow in the newest four seconds; 0: none there
    // 6 s in total, so the newest 4 s are all flow and the RI is about 0.5.
    QTest::newRow("6s_silence_then_flow") << Stretches{{2, 0, 0}, {4, 150, 600}} << 0.5;
    // The newest 4 s are the slow flow only, so an RI near 0.8 shows that the measurement uses the
    // end of the recording, not its start.
    QTest::newRow("6s_fast_flow_then_slow") << Stretches{{2, 150, 600}, {4, 110, 240}} << 0.8;
    QTest::newRow("10s_silence_then_flow") << Stretches{{5, 0, 0}, {5, 140, 480}} << 0.6;
    QTest::newRow("10s_slow_flow_then_fast") << Stretches{{5, 110, 240}, {5, 150, 600}} << 0.5;
    QTest::newRow("60s_slow_flow_then_fast") << Stretches{{52, 110, 240}, {8, 150, 600}} << 0.5;
    // The last 5 s are silent, so the newest 4 s hold no flow. RI 0 marks the case where the
    // import must store nothing.
    QTest::newRow("60s_flow_then_silence") << Stretches{{55, 150, 600}, {5, 0, 0}} << 0.0;
}

void TestMainWindowImport::storesTheMeasuredSection()
{
    QFETCH(Stretches, stretches);
    QFETCH(double, newestRi);
    const Channels source = joinedStretches(stretches);
    const QString file = input.path() + "/AB1234_093015.wav";
    QVERIFY(writeFile(file, firstVersionOf(source, firstversion::completeValues())));

    // The recordings folder does not exist before this call.
    runImport(input.path());

    // The import made the recordings folder, for its owner only.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Every group and other bit must be clear.
    QCOMPARE(QFile::permissions(WindowFixture::audioFilesDir()) & others, QFile::Permissions());
    // A measurement over silence fails the file as a whole.
    if (newestRi == 0.0) {
        // Measured on silence: nothing is stored, not even the patient.
        expectImported(0);
        QVERIFY(progressLabel.contains("Error processing file: " + file));
        expectNothingStored({});
        return;
    }
    expectImported(1);
    expectStoredSection(QStringLiteral("AB1234_20190312_093015.wav"), source);
    const double ri = column("result", "resistance_index").value(0).toDouble();
    const double heartRate = column("result", "heart_rate").value(0).toDouble();
    // The stored RI must be within 0.1 of the flow in the newest 4 s.
    QVERIFY2(qAbs(ri - newestRi) < 0.1, qPrintable(QString::number(ri)));
    // The stored recording, measured again, gives the stored indices.
    auto* manager = f->window->findChild<PelorianManager*>();
    QVERIFY(manager);
    const MeasurementResult again = manager->measureFile(
        (WindowFixture::audioFilesDir() + "/AB1234_20190312_093015.wav").toStdString());
    QVERIFY2(qAbs(double(again.ri) - ri) < 0.03,
             qPrintable(QStringLiteral("%1 %2").arg(again.ri).arg(ri)));
    QVERIFY2(qAbs(double(again.heartRate) - heartRate) < 3.0,
             qPrintable(QStringLiteral("%1 %2").arg(again.heartRate).arg(heartRate)));
}

void TestMainWindowImport::refusesFilesWithoutFolder_data()
{
    // Each value becomes empty once blanks and underscores are removed, the same removal that
    // turns "AB 12_34" into "AB1234".
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("underscore") << QByteArray("_");
    QTest::newRow("blanks") << QByteArray("   ");
    QTest::newRow("blanks_and_underscores") << QByteArray(" _ _ ");
}

void TestMainWindowImport::refusesFilesWithoutFolder()
{
    // Two women without folder numbers, and a patient without one that an older database holds:
    // none of them joins or changes another.
    QFETCH(QByteArray, folder);
    // The seeded patient's folder is empty, so a new file whose folder also comes out empty must
    // not be matched to it.
    QSqlQuery seed(QSqlDatabase::database());
    QVERIFY(seed.exec("INSERT INTO patient (folder, name, surname, idnumber, hprn, prevexam) "
                      "VALUES ('', 'Old', 'Name', '8001015009087', 'H1', 1)"));
    // Snapshot used to prove that the seeded row is untouched.
    const QStringList before = patientRows();
    const QString dir = input.path();
    QVERIFY(writeFile(dir + "/first_093015.wav",
                      firstVersionRecording(patientValues(folder, "Jane Doe"))));
    QVERIFY(writeFile(dir + "/second_101500.wav",
                      firstVersionRecording(patientValues(folder, "Mary Major"))));

    runImport(dir);

    expectImported(0);
    // Both files are refused at parsing, so neither joins the other as the same folder.
    QVERIFY(progressLabel.contains("Could not parse file: " + dir + "/first_093015.wav"));
    QVERIFY(progressLabel.contains("Could not parse file: " + dir + "/second_101500.wav"));
    expectNothingStored(before);
}

void TestMainWindowImport::failedResultCanBeImportedAgain_data()
{
    QTest::addColumn<bool>("storedPatient");
    QTest::newRow("new_patient") << false;
    QTest::newRow("stored_patient") << true;
}

void TestMainWindowImport::failedResultCanBeImportedAgain()
{
    QFETCH(bool, storedPatient);
    // The stored case seeds AB1234 with an ID number, an HPRN and prevexam 1. These must survive
    // the later successful import.
    QSqlQuery sql(QSqlDatabase::database());
    if (storedPatient)
        QVERIFY(sql.exec("INSERT INTO patient (folder, name, surname, idnumber, hprn, prevexam) "
                         "VALUES ('AB1234', 'Old', 'Name', '8001015009087', 'H1', 1)"));
    const QString name = QStringLiteral("AB1234_20190312_093015.wav");
    const QStringList before = patientRows();
    const Channels source = joinedStretches({{6, 140, 480}});
    const QString file = input.path() + "/AB1234_093015.wav";
    QVERIFY(writeFile(file, firstVersionOf(source, firstversion::completeValues())));
    // The database refuses the result row as a full disk would.
    QVERIFY(sql.exec("CREATE TRIGGER refuse_result BEFORE INSERT ON result "
                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));

    runImport(input.path());

    expectImported(0);
    QVERIFY2(progressLabel.contains("Result Add Failed: ")
                 && progressLabel.contains("database or disk is full")
                 && progressLabel.contains(file),
             qPrintable(progressLabel));
    // Nothing of the file remains, not even its patient, session or recording. The failed file
    // therefore is not recorded as already imported.
    expectNothingStored(before);

    // With the trigger gone, the same file imports on the next run.
    QVERIFY(sql.exec("DROP TRIGGER refuse_result"));
    runImport(input.path());

    expectImported(1);
    expectStoredSection(name, source);
    QStringList patients = patientRows();
    QCOMPARE(patients.size(), 1);
    // section drops the id, which differs between the two cases. The stored patient keeps its ID
    // number, HPRN and prevexam, while the names and date of birth come from the file.
    QCOMPARE(patients.first().section('|', 1),
             storedPatient ? QStringLiteral("AB1234|Jane|Doe|1990-07-05|8001015009087|H1|1")
                           : QStringLiteral("AB1234|Jane|Doe|1990-07-05|||0"));
    // The session takes its date, expected delivery date and symphysis-fundal height from the
    // complete values.
    QCOMPARE(
        column("session", "date || '|' || expected_date_of_delivery || '|' || symphysis_fundal"),
        QStringList{"2019-03-12|2019-06-20|27.5"});
}

void TestMainWindowImport::refusedFileStoresNothing_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("line");
    // An impossible calendar date in ICRD.
    QTest::newRow("impossible_session_date") << QByteArray("ICRD") << QByteArray("31/02/2019 09:30")
                                             << QStringLiteral("Invalid session date: ");
    // A 300-character folder gets as far as saving the recording, which fails.
    // folderTextsStayInTheRecordingsFolder shows that 200 characters still import.
    QTest::newRow("folder_of_300_characters") << QByteArray("IREC") << QByteArray(300, 'A')
                                              << QStringLiteral("Failed to save audio file: ");
}

void TestMainWindowImport::refusedFileStoresNothing()
{
    // The stored patient of the folder is neither renamed nor given a session.
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, value);
    QFETCH(QString, line);
    QSqlQuery seed(QSqlDatabase::database());
    QVERIFY(seed.exec("INSERT INTO patient (folder, name, surname, idnumber, hprn, prevexam) "
                      "VALUES ('AB1234', 'Old', 'Name', '8001015009087', 'H1', 1)"));
    const QStringList before = patientRows();
    auto values = firstversion::completeValues();
    // Exactly one field is replaced; all others stay complete.
    values[id] = value;
    const QString file = input.path() + "/AB1234_093015.wav";
    QVERIFY(writeFile(file, firstVersionRecording(values)));

    runImport(input.path());

    expectImported(0);
    // The message prefix is followed directly by the input file's path.
    QVERIFY2(progressLabel.contains(line + file), qPrintable(progressLabel));
    expectNothingStored(before);
}

void TestMainWindowImport::heightMustBeFinite_data()
{
    QTest::addColumn<QByteArray>("height");
    QTest::addColumn<QString>("stored");
    // Any non-finite ISFM height is stored as the real 0.0.
    QTest::newRow("infinite") << QByteArray("inf") << QStringLiteral("real|0.0");
    QTest::newRow("negative_infinite") << QByteArray("-inf") << QStringLiteral("real|0.0");
    QTest::newRow("not_a_number") << QByteArray("nan") << QStringLiteral("real|0.0");
    QTest::newRow("number") << QByteArray("31.5") << QStringLiteral("real|31.5");
}

void TestMainWindowImport::heightMustBeFinite()
{
    QFETCH(QByteArray, height);
    QFETCH(QString, stored);
    auto values = firstversion::completeValues();
    values["ISFM"] = height;
    const Channels source = joinedStretches({{6, 140, 480}});
    QVERIFY(writeFile(input.path() + "/AB1234_093015.wav", firstVersionOf(source, values)));

    runImport(input.path());

    expectImported(1);
    // typeof shows the column holds an SQLite real, not text or null, as well as its value.
    QCOMPARE(column("session", "typeof(symphysis_fundal) || '|' || symphysis_fundal"),
             QStringList{stored});
    expectStoredSection(QStringLiteral("AB1234_20190312_093015.wav"), source);
}

QString TestMainWindowImport::header() const
{
    // The no-patient label and the three detail labels are checked by visibility, so the function
    // reports whichever the panel shows.
    if (f->widget<QLabel>("lblNoPatientDetails")->isVisible())
        return f->widget<QLabel>("lblNoPatientDetails")->text();
    return f->widget<QLabel>("lblFolderValue")->text() + "|"
        + f->widget<QLabel>("lblPatientValue")->text() + "|"
        + f->widget<QLabel>("lblCapturedValue")->text();
}

void TestMainWindowImport::refusedFileLeavesTheCurrentPatient_data()
{
    QTest::addColumn<bool>("storedBefore"); // a successful import made a stored woman current
    QTest::addColumn<QString>("refusal");
    // Ten rows: each of the five refusals, first on an empty window and then after a stored woman
    // was made current, named for example "after_stored_woman_silent".
    for (const bool storedBefore : {false, true}) {
        for (const char* refusal :
             {"no_folder", "impossible_date", "silent", "missing_field", "result_refused"})
            QTest::newRow(qPrintable(QStringLiteral("%1_%2").arg(
                storedBefore ? "after_stored_woman" : "first", refusal)))
                << storedBefore << QString(refusal);
    }
}

void TestMainWindowImport::refusedFileLeavesTheCurrentPatient()
{
    QFETCH(bool, storedBefore);
    QFETCH(QString, refusal);
    QString before = QStringLiteral("No Patient Details");
    if (storedBefore) {
        // A separate folder, so the refused file written later to `input` is imported on its own.
        QTemporaryDir good;
        QVERIFY(writeFile(good.path() + "/AB1234_093015.wav",
                          firstVersionRecording(patientValues("AB 12_34", "Jane Doe"))));
        runImport(good.path());
        expectImported(1);
        before = QStringLiteral("AB1234|Jane Doe|12/03/2019");
        // The woman on show is the stored one, with her session on that date.
        QCOMPARE(column("(SELECT s.id, p.folder || '|' || p.name || ' ' || p.surname || '|' "
                        "|| s.date AS shown FROM patient p JOIN session s ON s.patient_id = p.id)",
                        "shown"),
                 QStringList{"AB1234|Jane Doe|2019-03-12"});
    }
    QCOMPARE(header(), before);
    const QStringList patientsBefore = patientRows();

    // Another woman, on today's date, in a file that is refused.
    auto values = patientValues("ZZ9", "Nofolder Today");
    values["ICRD"] = QDate::currentDate().toString("dd/MM/yyyy").toLatin1() + " 09:30";
    bool flow = true;
    QSqlQuery sql(QSqlDatabase::database());
    // Each branch refuses the file at a different stage: folder, date, measurement, a missing IGAS
    // field, or the result insert.
    if (refusal == "no_folder")
        values["IREC"] = " _ ";
    else if (refusal == "impossible_date")
        values["ICRD"] = "31/02/2019 09:30";
    else if (refusal == "silent")
        flow = false;
    else if (refusal == "missing_field")
        values.remove("IGAS");
    else
        QVERIFY(sql.exec("CREATE TRIGGER refuse_result BEFORE INSERT ON result "
                         "BEGIN SELECT RAISE(ABORT, 'results refused'); END"));
    QVERIFY(writeFile(input.path() + "/ZZ9_101500.wav", firstVersionRecording(values, flow)));

    runImport(input.path());

    // Every refusal counts zero imported files.
    expectImported(0);
    // The panel and the patient table are exactly as before, even though the refused file names a
    // different woman on today's date.
    QCOMPARE(header(), before);
    QCOMPARE(patientRows(), patientsBefore);
}

void TestMainWindowImport::folderTextsStayInTheRecordingsFolder_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QString>("name");
    const QString time = QStringLiteral("_20190312_093015.wav");
    // Colons, slashes, backslashes and control characters are dropped from the folder before it
    // becomes part of the file name.
    QTest::newRow("colon_first") << QByteArray(":evil") << "evil" + time;
    QTest::newRow("resource_path") << QByteArray(":/images/evil") << "imagesevil" + time;
    QTest::newRow("parent_folders") << QByteArray("../../evil") << "evil" + time;
    QTest::newRow("absolute_path") << QByteArray("/tmp/evil") << "tmpevil" + time;
    QTest::newRow("drive_and_backslash") << QByteArray("C:\\evil") << "Cevil" + time;
    QTest::newRow("control_characters") << QByteArray("ev\til\x01") << "evil" + time;
    // A folder of dots leaves nothing, so the name starts with the underscore before the date.
    QTest::newRow("dots_only") << QByteArray("...") << time;
    // '#' is kept; only the colon goes.
    QTest::newRow("hash_kept") << QByteArray("#4:2") << "#42" + time;
    QTest::newRow("long") << QByteArray(200, 'A') << QString(200, 'A') + time;
}

void TestMainWindowImport::folderTextsStayInTheRecordingsFolder()
{
    QFETCH(QByteArray, folder);
    QFETCH(QString, name);
    // Snapshot of the working directory, to show that nothing was written beside it.
    const QStringList workingFolder = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);
    const Channels source = joinedStretches({{6, 140, 480}});
    auto values = firstversion::completeValues();
    values["IREC"] = folder;
    QVERIFY(writeFile(input.path() + "/AB1234_093015.wav", firstVersionOf(source, values)));

    runImport(input.path());

    expectImported(1);
    // The one recording lies in the recordings folder under the name its row holds.
    QCOMPARE(QDir(WindowFixture::audioFilesDir()).entryList(QDir::Files | QDir::Hidden),
             QStringList{name});
    expectStoredSection(name, source);
    // The working directory is unchanged, and the input folder still holds only its source file.
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), workingFolder);
    QCOMPARE(QDir(input.path()).entryList(QDir::Files), QStringList{"AB1234_093015.wav"});
    // The history opens it.
    auto* table = f->widget<QTableView>("tableView");
    // Activating column 3 of the first history row opens the recording. QTRY_COMPARE waits for the
    // window to reach Results.
    QVERIFY(f->call("on_tableView_activated", Q_ARG(QModelIndex, table->model()->index(0, 3))));
    QTRY_COMPARE(f->state(), QStringLiteral("Results"));
    // The opened path is the recordings folder plus the stored name, so the name held in the row
    // resolves to the file.
    QCOMPARE(f->widget<QLabel>("lblFileName")->text(),
             QDir(WindowFixture::audioFilesDir()).absolutePath() + "/" + name);
}

void TestMainWindowImport::storedRecordingsSurviveAnyAnswer_data()
{
    QTest::addColumn<QString>("second"); // what the second import finds
    QTest::addColumn<QString>("held");   // by another program while it runs
    QTest::addColumn<QString>("line");   // of the second import; empty: imported
    QTest::addColumn<QString>("retry");  // of the same import once the lock is gone
    const QString readFailure = QStringLiteral("Database Read Failure: database is locked ");
    const QString imported = QStringLiteral("Already imported: ");
    const QString withoutRow = QStringLiteral("Recording already stored: ");
    // Three lock states held by another connection during the second import: none, BEGIN IMMEDIATE
    // and BEGIN EXCLUSIVE.
    const struct {
        const char* name;
        QString held;
    } locks[] = {{"free", QString()},
                 {"write_locked", QStringLiteral("BEGIN IMMEDIATE")},
                 {"held_exclusively", QStringLiteral("BEGIN EXCLUSIVE")}};
    for (const auto& lock : locks) {
        // Per these rows, only the exclusive lock stops the import from reading; the immediate
        // lock still allows reads but not writes.
        const bool reads = lock.held != QLatin1String("BEGIN EXCLUSIVE");
        // Adds a row named "<case>_<lock>", such as "new_file_write_locked", and returns it so the
        // line and retry columns can follow.
        const auto row = [&](const char* second) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1_%2").arg(second, lock.name)))
                << QString(second) << lock.held;
        };
        // An unreadable database gives a read failure first. The retry then finds the file already
        // imported.
        row("same_file") << (reads ? imported : readFailure) << imported;
        // Another recording whose name would be the stored one's.
        row("other_recording_same_name") << (reads ? imported : readFailure) << imported;
        // A result the examiner deleted: its recording stays, without a row.
        row("recording_without_row") << (reads ? withoutRow : readFailure) << withoutRow;
        // A new file imports when the database is free, and then reads "Already imported" on
        // retry. Under a read-allowing lock the result insert fails with "database is locked", and
        // the retry imports it.
        row("new_file") << (reads ? (lock.held.isEmpty()
                                         ? QString()
                                         : QStringLiteral("Result Add Failed: database is locked "))
                                  : readFailure)
                        << (lock.held.isEmpty() ? imported : QString());
    }
}

void TestMainWindowImport::storedRecordingsSurviveAnyAnswer()
{
    QFETCH(QString, second);
    QFETCH(QString, held);
    QFETCH(QString, line);
    QFETCH(QString, retry);
    QVERIFY(writeFile(input.path() + "/AB1234_093015.wav",
                      firstVersionRecording(patientValues("AB1234", "Jane Doe"))));
    runImport(input.path());
    expectImported(1);
    const QString storedName = QStringLiteral("AB1234_20190312_093015.wav");
    const QString newName = QStringLiteral("CD5678_20190312_101500.wav");
    const QByteArray stored = dbtest::fileBytes(WindowFixture::audioFilesDir() + "/" + storedName);
    QVERIFY(!stored.isEmpty());
    QStringList rowed{storedName};
    // Deleting the result rows leaves the stored recording without a row.
    if (second == "recording_without_row") {
        QVERIFY(QSqlQuery(QSqlDatabase::database()).exec("DELETE FROM result"));
        rowed.clear();
    }

    // A second folder, so the second import sees only the file chosen for this case.
    QTemporaryDir again;
    QString file = again.path() + "/AB1234_093015.wav";
    QByteArray bytes = firstVersionRecording(patientValues("AB1234", "Jane Doe"));
    if (second == "other_recording_same_name") {
        // Different bytes under the same input name, so the stored name would be the same.
        bytes = firstVersionRecording(patientValues("AB1234", "Jane Doe"), true, 8.0);
    } else if (second == "new_file") {
        file = again.path() + "/CD5678_101500.wav";
        bytes = firstVersionRecording(patientValues("CD5678", "Mary Major"));
    }
    QVERIFY(writeFile(file, bytes));
    // An empty expected line means the new file was imported, so its name joins the rows and the
    // folder listing. A retry that answers "Already imported" adds nothing, because the name is
    // only added for an empty line.
    const auto expectAnswer = [&](const QString& expected) {
        if (expected.isEmpty())
            rowed << newName;
        QStringList files{storedName};
        if (rowed.contains(newName))
            files << newName;
        expectRecordings(files, rowed, stored);
        // QCOMPARE only returns from expectRecordings, so the failure is checked here before
        // further checks run.
        if (QTest::currentTestFailed())
            return;
        // The folder chooser and the count: the line says why, no box.
        QCOMPARE(f->prompter.asked().size(), 2);
        expectImported(expected.isEmpty() ? 1 : 0);
        if (!expected.isEmpty())
            QVERIFY2(progressLabel.contains(expected + file), qPrintable(progressLabel));
    };

    // The other connection is opened before the import and its transaction begun. Releasing it
    // right after the import lets the checks, and the retry, run unlocked.
    auto other = std::make_unique<dbtest::OtherConnection>();
    if (!held.isEmpty())
        QVERIFY(other->exec(held));
    // Cleared so that asked() counts only this import's prompts.
    f->prompter.calls.clear();
    runImport(again.path());
    other.reset();
    expectAnswer(line);
    if (QTest::currentTestFailed())
        return;

    f->prompter.calls.clear();
    runImport(again.path());
    expectAnswer(retry);
}

void TestMainWindowImport::finalBoxIsTheOnlyOneAndAnswers()
{
    // An import quicker than the progress dialog's minimum duration: the dialog must not come
    // up later over the final box, which then answers the keyboard.
    QVERIFY(writeFile(input.path() + "/AB1234_093015.wav",
                      firstVersionRecording(patientValues("AB1234", "Jane Doe"))));
    // Real boxes, so the final count is a genuine modal QMessageBox that can take a keypress.
    RealInformationBoxes boxes;
    boxes.paths.push_back(input.path());
    // The window uses the local `boxes` only for this trigger. The fixture's prompter is handed
    // back before `boxes` goes out of scope.
    f->window->setPrompter(boxes);
    QString onTop;
    bool progressShown = false;
    bool forced = false;
    // Timers bound to this context are dropped when it is destroyed at the end of the test, so a
    // pending timer cannot fire into freed locals.
    QObject context;
    boxes.setWhileOpen([&](const ScriptedPrompter::Call& call) {
        // Only the information box matters; the folder chooser call is skipped.
        if (call.kind != ScriptedPrompter::Kind::Information)
            return;
        // QPointer becomes null if the dialog is deleted before the timer fires.
        QPointer<QProgressDialog> progress = f->window->findChild<QProgressDialog*>();
        QVERIFY(progress);
        // Past the dialog's own time to appear, the examiner presses Return.
        QTimer::singleShot(progress->minimumDuration() + 500, &context, [&, progress] {
            progressShown = progress && progress->isVisible();
            QWidget* top = QApplication::activeModalWidget();
            onTop = top ? top->windowTitle() + "|" + top->metaObject()->className() : QString();
            if (auto* box = qobject_cast<QMessageBox*>(top))
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        // A box the key did not reach is closed later, so that the test ends.
        QTimer::singleShot(progress->minimumDuration() + 3000, &context, [&] {
            forced = true;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(window))
                    box->done(QMessageBox::Ok);
                else if (auto* dialog = qobject_cast<QProgressDialog*>(window))
                    dialog->cancel();
            }
        });
    });

    // Returns only once the real final box is closed.
    f->widget<QAction>("actionAddToDatabase")->trigger();
    f->window->setPrompter(f->prompter);

    // The active modal widget was the final box itself, titled as the import.
    QCOMPARE(onTop, QStringLiteral("Pelorian v1.0 file import|QMessageBox"));
    QVERIFY(!progressShown);
    QVERIFY(!forced);
    QCOMPARE(boxes.asked(),
             QStringList({"Select input directory|/home",
                          "Pelorian v1.0 file import|Successfully processed 1 files.\nImport "
                          "complete."}));
    QCOMPARE(column("result", "filename"), QStringList{"AB1234_20190312_093015.wav"});
    // Gives any late dialog time to appear before checking that no message box or progress dialog
    // is still visible.
    QTest::qWait(500);
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(
            !window->isVisible()
                || !(qobject_cast<QMessageBox*>(window) || qobject_cast<QProgressDialog*>(window)),
            qPrintable(window->windowTitle()));
}

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindowImport)
#include "tst_mainwindowimport.moc"
