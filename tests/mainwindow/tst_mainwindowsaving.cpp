// Saving a recorded section through the main window: the WAV, its result row, the outcome
// asked afterwards, and every way a save can fail without losing the recording.
#include "mainwindow/mainwindow.h"

#include "database/peloriandatabase.h"
#include "probe/pelorianmanager.h"
#include "records/outcomedialog.h"
#include "records/patientdialog.h"
#include "tests/mainwindow/recordingwindow.h"
#include "tests/mainwindow/storedwav.h"
#include "tests/support/databasetestsupport.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

// One result-table row as resultRows reads it; outcome -2 stands for a NULL outcome column, which
// keeps a row with no chosen outcome apart from any stored value.
struct Row {
    QString filename;
    double ri = 0;
    QString note;
    int outcome = -2;
};

// Reads every result row over the default connection in id order, so rows.last() is the newest
// insert.
QList<Row> resultRows()
{
    QList<Row> rows;
    QSqlQuery query("SELECT filename, resistance_index, note, outcome FROM result ORDER BY id",
                    QSqlDatabase::database());
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toDouble(), query.value(2).toString(),
                     query.value(3).isNull() ? -2 : query.value(3).toInt()});
    return rows;
}

} // namespace

class TestMainWindowSaving : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingWindow> fixture;

    // Sets the note field directly, without key events.
    void type(const QString& note) { fixture->widget<QLineEdit>("note_edit")->setText(note); }

private slots:
    void init()
    {
        // A key the test knows, so that a second connection can open the window's database.
        dbtest::useTestKey();
        fixture = std::make_unique<RecordingWindow>();
        // Reports go to a folder in the fixture's home; the printer name "Not Installed" matches
        // no printer, which printsTheSavedResultToPdf uses to get a PDF.
        fixture->settings.insert("PrintDirectory", fixture->home.filePath("reports"));
        fixture->settings.insert("Printer", "Not Installed");
        QVERIFY(fixture->start());
    }

    void cleanup() { fixture.reset(); }

    void savesTheSectionWithItsResultAndOutcome()
    {
        QVERIFY(fixture->choosePatient("AB 12.3"));
        QVERIFY(fixture->record(5.0));
        fixture->press("btnGotoBest");
        type("fundal height checked twice");
        // The outcome dialog opens after the pauses; the examiner picks the second outcome.
        ModalAnswer<OutcomeDialog> outcome([](OutcomeDialog* dialog) {
            dialog->findChild<QComboBox*>("comboBox")->setCurrentIndex(1);
            dialog->on_buttonBox_accepted();
            dialog->accept();
        });
        fixture->press("btnSave");
        // answered counts how often the dialog was handled; the save must ask for the outcome
        // exactly once.
        QCOMPARE(outcome.answered, 1);

        const QList<Row> rows = resultRows();
        QCOMPARE(rows.size(), 1);
        // The patient text "AB 12.3" reaches the file name as AB_123_: the space becomes an
        // underscore and the dot is dropped.
        QVERIFY2(rows[0].filename.startsWith("AB_123_"), qPrintable(rows[0].filename));
        QVERIFY(rows[0].filename.endsWith(".wav"));
        QVERIFY2(qAbs(rows[0].ri - 0.60) < 0.05, qPrintable(QString::number(rows[0].ri)));
        QCOMPARE(rows[0].note, QString("fundal height checked twice"));
        QCOMPARE(rows[0].outcome, 1);
        // More than 44 bytes means the WAV holds samples beyond a canonical PCM header.
        QVERIFY(QFileInfo(WindowFixture::audioFilesDir() + "/" + rows[0].filename).size() > 44);
        // The recordings folder must grant no read bit to group or others.
        QCOMPARE(QFileInfo(WindowFixture::audioFilesDir()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        QCOMPARE(fixture->state(), QString("Results"));
        // A finished save moves the window to Results and clears the note.
        QVERIFY(fixture->widget<QLineEdit>("note_edit")->text().isEmpty());
        QVERIFY(fixture->prompter.calls.isEmpty());
        // The recording is saved: another RECORD asks nothing before it starts.
        QVERIFY(fixture->record(0.5));
        QVERIFY(fixture->prompter.calls.isEmpty());
    }

    void takenNamesAreNeverOverwritten_data()
    {
        QTest::addColumn<bool>("onDisk");
        QTest::addColumn<bool>("inDatabase");
        QTest::newRow("file_in_the_folder") << true << false;
        QTest::newRow("row_in_the_database") << false << true;
        QTest::newRow("both") << true << true;
    }

    void takenNamesAreNeverOverwritten()
    {
        QFETCH(bool, onDisk);
        QFETCH(bool, inDatabase);
        QVERIFY(fixture->choosePatient("CD 7"));
        QVERIFY(fixture->record(4.5));
        // Every name the save could take in the next seconds, and its "_2", is taken already.
        QDir audio(WindowFixture::audioFilesDir());
        QVERIFY(audio.mkpath("."));
        QStringList taken;
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = 0; s < 8; ++s) {
            const QString stem = "CD_7_" + now.addSecs(s).toString("yyyyMMdd_HHmmss");
            // Eight seconds, each with a plain and a _2 name, give 16 taken names.
            taken << stem + ".wav" << stem + "_2.wav";
        }
        for (const QString& name : taken) {
            if (onDisk) {
                QFile file(audio.filePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("earlier recording");
            }
            if (inDatabase) {
                QSqlQuery insert(QSqlDatabase::database());
                // Rows go under session 1 with a placeholder RI; only their file names matter, as
                // names the database already holds.
                insert.prepare("INSERT INTO result (session_id, filename, resistance_index) VALUES (1, ?, 0.5)");
                insert.addBindValue(name);
                QVERIFY(insert.exec());
            }
        }
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));

        const QList<Row> rows = resultRows();
        const Row& added = rows.last();
        // The new name must be none of the taken ones yet still carry the patient's prefix.
        QVERIFY2(!taken.contains(added.filename), qPrintable(added.filename));
        QVERIFY2(added.filename.startsWith("CD_7_"), qPrintable(added.filename));
        QVERIFY(QFileInfo(audio.filePath(added.filename)).size() > 44);
        // With seeded rows the count is 16 plus the one added; otherwise only the added row
        // exists.
        QCOMPARE(rows.size(), inDatabase ? taken.size() + 1 : 1);
        // Each earlier file keeps its bytes, so no taken name on disk was written over.
        if (onDisk) {
            for (const QString& name : taken) {
                QFile file(audio.filePath(name));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), QByteArray("earlier recording"));
            }
        }
    }

    void failedSaveIsRetried_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("box");
        // box is the start of the expected critical message, title and text joined by '|' as
        // prompter.asked() shows them; database failures append the SQLite error text.
        const QString notWritten =
            "Failed to save audio file|Something went wrong while trying to save the audio file.";
        const QString notAdded = "Result Add Failed|Failed to add result to database:\n";
        QTest::newRow("folder_cannot_be_made") << "folder" << notWritten;
        // Nothing fits on the disk: the WAV cannot even be created.
        QTest::newRow("disk_full") << "disk" << notWritten;
        QTest::newRow("database_read_only") << "readonly" << notAdded;
        QTest::newRow("database_locked_by_another_connection")
            << "locked" << notAdded + "database is locked";
        // Readers wait too: every statement of the save would wait in turn.
        QTest::newRow("database_held_exclusively")
            << "exclusive" << notAdded + "database is locked";
        QTest::newRow("trigger_refuses_the_row") << "trigger" << notAdded + "results refused";
    }

    void failedSaveIsRetried()
    {
        QFETCH(QString, failure);
        QFETCH(QString, box);
        QVERIFY(fixture->choosePatient("EF 9"));
        QVERIFY(fixture->record(4.5));
        fixture->press("btnGotoBest");
        const QString ri = fixture->widget<QLabel>("lblRiValue")->text();
        const int offset = fixture->widget<QScrollBar>("recordedScrollBar")->value();
        const int batches = fixture->recordedBatches();
        QSqlQuery own(QSqlDatabase::database());
        QSqlDatabase locker;
        rlimit fileSize{};
        // Keeps the current file-size limit so it can be restored as soon as the save returns.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &fileSize), 0);
        // Passing RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
        // makes the write fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (failure == "folder") {
            // A file where the recordings folder belongs: the folder can never be made.
            QFile blocker(WindowFixture::audioFilesDir());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (failure == "disk") {
            rlimit none = fileSize;
            none.rlim_cur = 0;
            // A soft limit of zero fails any write that grows a file, so the WAV cannot be
            // written.
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &none), 0);
        } else if (failure == "readonly") {
            // query_only makes SQLite reject every write on the default connection until it is
            // switched off again.
            QVERIFY(own.exec("PRAGMA query_only = ON"));
        } else if (failure == "locked" || failure == "exclusive") {
            // A second connection takes the lock: BEGIN IMMEDIATE shuts out other writers only,
            // BEGIN EXCLUSIVE readers as well; it is held until the ROLLBACK below.
            locker = QSqlDatabase::cloneDatabase(QSqlDatabase::database(), "locker");
            locker.setPassword(dbtest::testKey());
            QVERIFY(locker.open());
            QVERIFY(QSqlQuery(locker).exec(failure == "locked" ? "BEGIN IMMEDIATE"
                                                               : "BEGIN EXCLUSIVE"));
        } else {
            // The trigger aborts every insert into result with the message the box must show.
            QVERIFY(
                own.exec("CREATE TRIGGER refuse BEFORE INSERT ON result BEGIN SELECT RAISE(ABORT, "
                         "'results refused'); END"));
        }
        type("kept for the next try");
        // The outcome dialog would be rejected if it appeared, but answered must stay 0: a failed
        // save never asks for the outcome.
        ModalAnswer<OutcomeDialog> outcome([](OutcomeDialog* dialog) { dialog->reject(); });
        QElapsedTimer clock;
        clock.start();
        fixture->press("btnSave");
        const qint64 waited = clock.elapsed();
        // Limit and signal handler are put back before the checks that read files or the database.
        setrlimit(RLIMIT_FSIZE, &fileSize);
        std::signal(SIGXFSZ, oldHandler);
        QTest::qWait(100);

        // One box, within the one busy wait of the locked database.
        QVERIFY2(waited < 7000, qPrintable(QString::number(waited)));
        QCOMPARE(fixture->prompter.calls.size(), 1);
        QCOMPARE(fixture->prompter.calls[0].kind, ScriptedPrompter::Kind::Critical);
        QVERIFY2(fixture->prompter.asked()[0].startsWith(box), qPrintable(fixture->prompter.asked()[0]));
        QCOMPARE(outcome.answered, 0);
        // Rolling back frees the lock so resultRows can read; under the exclusive lock even that
        // read would be refused.
        if (locker.isValid())
            QVERIFY(QSqlQuery(locker).exec("ROLLBACK"));
        QVERIFY(resultRows().isEmpty());
        // No WAV without its row, no partial file.
        QCOMPARE(QDir(WindowFixture::audioFilesDir()).entryList(QDir::Files), QStringList());
        // The window is as it was before SAVE: the same section, measured, still unsaved.
        QCOMPARE(fixture->state(), QString("PostRecording"));
        QVERIFY(fixture->widget<QAbstractButton>("btnSave")->isEnabled());
        QVERIFY(fixture->widget<QScrollBar>("recordedScrollBar")->isVisible());
        QCOMPARE(fixture->widget<QScrollBar>("recordedScrollBar")->value(), offset);
        QCOMPARE(fixture->widget<QLabel>("lblRiValue")->text(), ri);
        QCOMPARE(fixture->widget<QLineEdit>("note_edit")->text(), QString("kept for the next try"));
        QCOMPARE(fixture->recordedBatches(), batches);
        // Declining the overwrite question must leave the unsaved section in place and no
        // recording running.
        fixture->prompter.answers = {false};
        fixture->press("btnRecord");
        QCOMPARE(fixture->prompter.asked().last(),
                 QString("Overwrite recording?|Overwrite and continue to start a new recording?"));
        QVERIFY(!fixture->manager()->isRecording());
        QCOMPARE(fixture->recordedBatches(), batches);

        // The cause goes away; SAVE again stores the section once, under a free name.
        if (failure == "folder")
            QVERIFY(QFile::remove(WindowFixture::audioFilesDir()));
        else if (failure == "readonly")
            QVERIFY(own.exec("PRAGMA query_only = OFF"));
        else if (failure == "trigger")
            QVERIFY(own.exec("DROP TRIGGER refuse"));
        fixture->prompter.calls.clear();
        // Closing and removing the locker drops its lock; the disk limit was restored already, so
        // every failure kind is gone before the retry.
        if (locker.isValid()) {
            locker.close();
            locker = QSqlDatabase();
            QSqlDatabase::removeDatabase("locker");
        }
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
        QVERIFY2(fixture->prompter.calls.isEmpty(),
                 qPrintable(fixture->prompter.asked().join('\n')));
        QCOMPARE(fixture->state(), QString("Results"));
        const QList<Row> rows = resultRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].note, QString("kept for the next try"));
        QCOMPARE(QDir(WindowFixture::audioFilesDir()).entryList(QDir::Files),
                 QStringList{rows[0].filename});
        // The row holds what the window shows of the saved file, close to the section measured.
        const double shown =
            fixture->widget<QLabel>("lblRiValue")->text().section(" = ", 1).toDouble();
        // The row's RI matches the label to two decimals and stays within 0.05 of the value shown
        // before the failed save.
        QCOMPARE(QString::number(rows[0].ri, 'f', 2), QString::number(shown, 'f', 2));
        QVERIFY2(qAbs(rows[0].ri - ri.section(" = ", 1).toDouble()) < 0.05, qPrintable(ri));
        const StoredWav wav = StoredWav::read(WindowFixture::audioFilesDir() + "/"
                                              + rows[0].filename);
        // The retried file carries the whole section: two channels at 32000 Hz and the expected
        // sample count per channel.
        QCOMPARE(wav.channels, 2);
        QCOMPARE(wav.rate, 32000);
        QCOMPARE(int(wav.samples[0].size()), 500 * 256);
        // The recording is saved now: RECORD asks nothing.
        QVERIFY(fixture->record(0.5));
        // A second RECORD asking nothing shows the window now counts the section as saved.
        QVERIFY(fixture->prompter.calls.isEmpty());
    }

    void startRemovesPartialRecordings()
    {
        // A write cut short by a crash leaves its partial file; the next start clears it away.
        fixture->close();
        QDir audio(WindowFixture::audioFilesDir());
        QVERIFY(audio.mkpath("."));
        const QStringList names = {"AB_1_20250404_152129.wav", "AB_1_20250404_152130.wav.part"};
        for (const QString& name : names) {
            QFile file(audio.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
        }
        fixture->open();
        // Only the .wav.part file goes; the complete WAV stays although no row names it.
        QCOMPARE(audio.entryList(QDir::Files), QStringList{names[0]});
    }

    // Wherever the program ends during a save, the next start finds each recording and its
    // row both or neither. Ended while the commit waits for a reader: the disk as it is then
    // (copied) is what the next start finds. Ended after a commit, before the rename: the
    // first save's recording is put back under its pending name.
    void endedSaveLeavesRecordingAndRowBothOrNeither()
    {
        QVERIFY(fixture->choosePatient("KL 4"));
        QVERIFY(fixture->record(4.5));
        fixture->press("btnGotoBest");
        // The first save completes normally, giving one row and the bytes the final check
        // compares.
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
        QCOMPARE(resultRows().size(), 1);
        const QString first = resultRows()[0].filename;
        const QByteArray firstBytes = dbtest::fileBytes(WindowFixture::audioFilesDir() + "/"
                                                        + first);
        QVERIFY(firstBytes.size() > 500 * 256 * 4);

        QVERIFY(fixture->record(4.5));
        fixture->press("btnGotoBest");
        {
            // A second connection opens a read transaction and runs a SELECT, holding a shared
            // lock that keeps the window's commit waiting.
            QSqlDatabase reader = QSqlDatabase::cloneDatabase(QSqlDatabase::database(), "reader");
            reader.setPassword(dbtest::testKey());
            QVERIFY(reader.open());
            QSqlQuery read(reader);
            QVERIFY(read.exec("BEGIN"));
            QVERIFY(read.exec("SELECT count(*) FROM result") && read.next());

            namespace fs = std::filesystem;
            QTemporaryDir ended;
            const fs::path audio = QFile::encodeName(WindowFixture::audioFilesDir()).toStdString();
            const fs::path data = QFile::encodeName(WindowFixture::dataDir()).toStdString();
            const fs::path copy = QFile::encodeName(ended.path()).toStdString();
            std::atomic<bool> copied{false};
            // Polls every 10 ms, up to 20 s, for the rollback journal and a .wav.part, waits 300
            // ms more, then copies the recordings folder and each pelorian.sqlite3* file into the
            // temporary folder; copied is false if any step failed.
            std::thread end([&] {
                // The commit waits once the recording is written and the row is in the journal.
                const auto waiting = [&] {
                    std::error_code ignored;
                    if (!fs::exists(data / "pelorian.sqlite3-journal", ignored))
                        return false;
                    for (const auto& entry : fs::directory_iterator(audio, ignored)) {
                        const std::string name = entry.path().filename().string();
                        if (name.size() > 9 && name.compare(name.size() - 9, 9, ".wav.part") == 0)
                            return true;
                    }
                    return false;
                };
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!waiting() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::error_code failed;
                fs::copy(audio, copy / "AudioFiles", fs::copy_options::recursive, failed);
                for (const auto& entry : fs::directory_iterator(data, failed))
                    if (entry.path().filename().string().rfind("pelorian.sqlite3", 0) == 0)
                        fs::copy_file(entry.path(), copy / entry.path().filename(), failed);
                copied = !failed;
            });
            // Blocks the main thread until the commit gives up on the reader's lock, while the
            // thread takes its copy of the disk.
            QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
            end.join();
            QVERIFY(copied);
            // finish releases the SELECT so its transaction can be rolled back.
            read.finish();
            QVERIFY(read.exec("ROLLBACK"));
            // The reader outlasted the commit's wait: this save gave up, leaving nothing.
            QVERIFY2(fixture->prompter.asked().contains(
                         "Result Add Failed|Failed to add result to database:\ndatabase is locked"),
                     qPrintable(fixture->prompter.asked().join('\n')));
            QCOMPARE(QDir(WindowFixture::audioFilesDir()).entryList(QDir::Files),
                     QStringList{first});

            // The window closes, the live recordings folder is deleted, and each copied entry is
            // moved into the data folder over the live database files, as if the program had ended
            // when the copy was taken.
            fixture->close();
            QVERIFY(QDir(WindowFixture::audioFilesDir()).removeRecursively());
            for (const QString& name :
                 QDir(ended.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile::remove(WindowFixture::dataDir() + "/" + name);
                QVERIFY(QFile::rename(ended.filePath(name), WindowFixture::dataDir() + "/" + name));
            }
        }
        QSqlDatabase::removeDatabase("reader");
        QDir audio(WindowFixture::audioFilesDir());
        QStringList left = audio.entryList(QDir::Files, QDir::Name);
        // The copy holds the first recording and the second save's pending .wav.part.
        QCOMPARE(left.size(), 2);
        QVERIFY2(left.contains(first)
                     && left.filter(QRegularExpression("\\.wav\\.part$")).size() == 1,
                 qPrintable(left.join(' ')));
        QVERIFY(audio.rename(first, first + ".part"));

        fixture->open();

        // On start SQLite rolls back the copied hot journal, dropping the second row; its
        // .wav.part is removed, and the first recording, which has a row, gets its name back with
        // unchanged bytes.
        QCOMPARE(audio.entryList(QDir::Files), QStringList{first});
        QCOMPARE(resultRows().size(), 1);
        QCOMPARE(resultRows()[0].filename, first);
        QCOMPARE(dbtest::fileBytes(audio.filePath(first)), firstBytes);
    }

    // A folder text that an older database or import holds, whatever it is, names a
    // recording directly in the recordings folder, which the history opens.
    void oddFolderTextsSaveInTheRecordingsFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("colon_first") << ":evil"
                                     << "evil_";
        QTest::newRow("parent_folders") << "../../up"
                                        << "up_";
        QTest::newRow("drive_and_backslash") << "C:\\drive"
                                             << "Cdrive_";
    }

    void oddFolderTextsSaveInTheRecordingsFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, prefix);
        // Listed now and compared at the end, so no file may appear in the working folder.
        const QStringList workingFolder = QDir::current().entryList(QDir::AllEntries
                                                                    | QDir::Hidden);
        // Seeds patient 7 with the odd folder text, a session dated today and one earlier result,
        // so the history table has a row to activate.
        QSqlQuery seed(QSqlDatabase::database());
        seed.prepare("INSERT INTO patient (id, folder, name, surname) VALUES (7, ?, 'Ann', 'Odd')");
        seed.addBindValue(folder);
        QVERIFY(seed.exec());
        seed.prepare("INSERT INTO session (id, patient_id, date) VALUES (7, 7, ?)");
        seed.addBindValue(QDate::currentDate().toString("yyyy-MM-dd"));
        QVERIFY(seed.exec());
        QVERIFY(seed.exec("INSERT INTO result (id, session_id, filename, resistance_index) "
                          "VALUES (7, 7, 'earlier.wav', 0.5)"));
        QVERIFY(fixture->call("refreshTableView"));
        auto* table = fixture->widget<QTableView>("tableView");
        QVERIFY(fixture->call("on_tableView_activated",
                              Q_ARG(QModelIndex, table->model()->index(0, 3))));
        // One yes is queued for a question the window may ask while recording starts.
        fixture->prompter.answers = {true};
        QVERIFY(fixture->record(4.5));
        fixture->press("btnGotoBest");
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));

        const QList<Row> rows = resultRows();
        QCOMPARE(rows.size(), 2);
        const QString name = rows[1].filename;
        QVERIFY2(name.startsWith(prefix + QDate::currentDate().toString("yyyyMMdd")),
                 qPrintable(name));
        // Hidden entries count too: the new recording must be the only file, with nothing written
        // under a dot name.
        QCOMPARE(QDir(WindowFixture::audioFilesDir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{name});
        const StoredWav wav = StoredWav::read(WindowFixture::audioFilesDir() + "/" + name);
        QCOMPARE(wav.channels, 2);
        QCOMPARE(int(wav.samples[0].size()), 500 * 256);
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), workingFolder);
        // The history opens it: the label shows the file it opened.
        fixture->widget<QLabel>("lblFileName")->clear();
        int row = 0;
        // Column 6 of the history model holds file names; this finds the new recording's row.
        while (row < table->model()->rowCount() && table->model()->index(row, 6).data() != name)
            ++row;
        QVERIFY(fixture->call("on_tableView_activated",
                              Q_ARG(QModelIndex, table->model()->index(row, 3))));
        // QTRY_COMPARE retries until the label shows the absolute path, since opening may finish
        // after the call returns.
        QTRY_COMPARE(fixture->widget<QLabel>("lblFileName")->text(),
                     QDir(WindowFixture::audioFilesDir()).absolutePath() + "/" + name);
    }

    void printsTheSavedResultToPdf()
    {
        QVERIFY(fixture->choosePatient("PR 1"));
        QVERIFY(fixture->record(4.5));
        fixture->press("btnGotoBest");
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
        QCOMPARE(fixture->state(), QString("Results"));
        // No printer of that name: a PDF named like the recordings, opened, with a notice.
        fixture->press("btnPrint");
        // Exactly one URL is opened: a PDF in the reports folder, named with the patient prefix,
        // over 1000 bytes, with only the wait notice shown and the window not maximized.
        QCOMPARE(fixture->opened.urls.size(), 1);
        const QFileInfo pdf(fixture->opened.urls[0].toLocalFile());
        QCOMPARE(pdf.absolutePath(), QFileInfo(fixture->home.filePath("reports")).absoluteFilePath());
        QVERIFY2(pdf.fileName().startsWith("PR_1_") && pdf.fileName().endsWith(".pdf"), qPrintable(pdf.fileName()));
        QVERIFY(pdf.size() > 1000);
        QCOMPARE(fixture->prompter.asked(), QStringList{"|Please wait for the file to open."});
        QVERIFY(!fixture->window->isMaximized());
    }

    void saveWithoutPatientSavesNothing()
    {
        // A patient dialog cancelled at SAVE: nothing written, nothing added.
        ModalAnswer<PatientDialog> cancel([](PatientDialog* dialog) { dialog->reject(); });
        // With true and no patient chosen, saveProcess opens the patient dialog, rejected here.
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, true));
        QCOMPARE(cancel.answered, 1);
        QCOMPARE(fixture->prompter.asked(),
                 QStringList{"Patient information required|Please complete patient information to save an "
                             "audio recording."});
        QVERIFY(resultRows().isEmpty());
        // A cancelled save does not even create the recordings folder.
        QVERIFY(!QFileInfo::exists(WindowFixture::audioFilesDir()));
    }
};

QTEST_MAIN(TestMainWindowSaving)
#include "tst_mainwindowsaving.moc"
