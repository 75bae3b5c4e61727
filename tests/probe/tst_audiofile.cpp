/*
 * Round-trips stereo 16-bit WAV recordings through AudioFile and checks the results against
 * libsndfile read directly. Writes go through writeWav, optionally under a pending name that
 * completePendingWrite later promotes. Reads go through open, read and getProgress: short batches
 * are padded with zeros and the end is reported through a flag. Other cases cover refusal of bad
 * input and of non-stereo files, full-disk writes simulated with a file-size limit, and
 * settlePendingWrites, which sorts out leftover .part files by asking a callback whether a row
 * exists for each recording.
 */
#include "probe/audiofile.h"

#include "tests/support/filemode.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>

namespace {

// Builds two channels that move in opposite directions, so swapped channels or misplaced frames
// show up. Frame 0 is -32768 on the left and 32767 on the right; frame 1 is -32761 and 32764.
std::vector<std::vector<int16_t>> ramp(int frames)
{
    std::vector<std::vector<int16_t>> channels(2, std::vector<int16_t>(frames));
    for (int i = 0; i < frames; ++i) {
        channels[0][i] = int16_t(i * 7 - 32768);
        channels[1][i] = int16_t(32767 - i * 3);
    }
    return channels;
}

// Writes a file of any channel count straight through libsndfile.
void writeRaw(const QString& path, int channels, int frames, int rate)
{
    // Starts from a zeroed SF_INFO because sf_open in write mode takes the rate, channel count and
    // format from it.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    // A failed QVERIFY here returns from this helper alone. The calling test carries on, though it
    // is already marked failed.
    QVERIFY(file);
    // Every sample is 100; the tests that use this care only about the channel count.
    std::vector<int16_t> samples(std::size_t(frames) * channels, 100);
    QCOMPARE(sf_writef_short(file, samples.data(), frames), sf_count_t(frames));
    sf_close(file);
}

QString infoString(SNDFILE* file, int type)
{
    // sf_get_string gives null when the file lacks that string, and this maps it to an empty
    // QString so it compares equal to an empty expected value.
    const char* text = sf_get_string(file, type);
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

class TestAudioFile : public QObject
{
    Q_OBJECT

private slots:
    void writeThenReadIsBitExact_data();
    void writeThenReadIsBitExact();
    void readsInBatchesToTheEnd();
    void readOfZeroFramesReadsNothing();
    void openTwiceKeepsPosition();
    void refusesFilesThatAreNotStereo_data();
    void refusesFilesThatAreNotStereo();
    void truncatedFileStillEnds();
    void refusesToWriteBadInput();
    void shortWriteLeavesNoFile_data();
    void shortWriteLeavesNoFile();
    void removesOnlyPartialRecordings();
    void settlesWhatAnEndedProgramLeft_data();
    void settlesWhatAnEndedProgramLeft();

private:
    QTemporaryDir dir;
};

void TestAudioFile::writeThenReadIsBitExact_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("pending"); // kept under its pending name, then completed
    QTest::newRow("usb_500_batches") << 32000 << 500 * 256 << "Ama Mensah"
                                     << "03/11/1994" << false;
    QTest::newRow("bluetooth_no_birth_date") << 16000 << 500 * 128 << "Zoë Nkosi"
                                             << "" << false;
    // Zero frames with a blank artist must still produce a readable file.
    QTest::newRow("empty_section") << 32000 << 0 << " "
                                   << "" << false;
    QTest::newRow("usb_pending_then_completed") << 32000 << 500 * 256 << "Ama Mensah"
                                                << "" << true;
}

void TestAudioFile::writeThenReadIsBitExact()
{
    QFETCH(int, rate);
    QFETCH(int, frames);
    QFETCH(QString, artist);
    QFETCH(QString, date);
    QFETCH(bool, pending);
    // Every row uses the same file name, so a copy left by an earlier row is removed first.
    const std::string path = dir.filePath("section.wav").toStdString();
    std::remove(path.c_str());
    const auto channels = ramp(frames);
    QVERIFY(AudioFile::writeWav(path, channels, rate, "P0042", artist.toStdString(),
                                date.toStdString(), pending));
    const QString pendingFile = QString::fromStdString(AudioFile::pendingPath(path));
    // While pending, only the pending name exists; completing it must bring the recording to path.
    if (pending) {
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
        QVERIFY(QFile::exists(pendingFile));
        QVERIFY(AudioFile::completePendingWrite(path));
    }
    // Checked on every row: after a completed or direct write, neither the pending file nor a
    // .part file beside it remains.
    QVERIFY(!QFile::exists(pendingFile));
    QVERIFY(!QFile::exists(pendingFile + ".part"));
    // The recording names the patient.
    QCOMPARE(fileMode(QString::fromStdString(path)), QString("0600"));

    SF_INFO info{};
    // The file is opened with libsndfile itself, so the header and string chunks are checked
    // independently of AudioFile's reader.
    SNDFILE* raw = sf_open(path.c_str(), SFM_READ, &info);
    QVERIFY(raw);
    QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QCOMPARE(info.channels, 2);
    QCOMPARE(info.samplerate, rate);
    QCOMPARE(info.frames, sf_count_t(frames));
    QCOMPARE(infoString(raw, SF_STR_TITLE), QString("Doppler Probe signal"));
    // libsndfile appends its own name and version to the software string.
    QVERIFY(infoString(raw, SF_STR_SOFTWARE).startsWith("NOLU"));
    QCOMPARE(infoString(raw, SF_STR_ARTIST), artist);
    QCOMPARE(infoString(raw, SF_STR_DATE), date);
    // The patient identifier given to writeWav lands in the album string, and the file's own path
    // lands in the track-number string.
    QCOMPARE(infoString(raw, SF_STR_ALBUM), QString("P0042"));
    QCOMPARE(infoString(raw, SF_STR_TRACKNUMBER), QString::fromStdString(path));
    sf_close(raw);

    AudioFile file(path);
    QVERIFY(file.open());
    QCOMPARE(file.getSampleRate(), rate);
    bool end = false;
    // Asks for one frame more than was written. The end flag is set, the written frames come back
    // unchanged, and the last entry of each channel is a padded 0. With frames = 0, that padded
    // zero is all there is.
    const auto read = file.read(frames + 1, &end);
    QVERIFY(end);
    QCOMPARE(read.size(), std::size_t(2));
    for (int k = 0; k < 2; ++k) {
        QVERIFY(std::equal(channels[k].begin(), channels[k].end(), read[k].begin()));
        QCOMPARE(read[k].back(), int16_t(0));
    }
}

void TestAudioFile::readsInBatchesToTheEnd()
{
    const std::string path = dir.filePath("thousand.wav").toStdString();
    const auto channels = ramp(1000);
    // 1000 frames are read 256 at a time: three full batches, then a fourth holding 232 real
    // frames (1000 - 768) followed by 24 zeros.
    QVERIFY(AudioFile::writeWav(path, channels, 32000, "", "", ""));
    AudioFile file(path);
    QCOMPARE(file.getFilePath(), path);
    QVERIFY(file.open());
    QCOMPARE(file.getProgress(), 0.0f);

    bool end = false;
    // The end flag is still false after the third batch, because 768 frames fall short of 1000.
    for (int batch = 0; batch < 4; ++batch) {
        QVERIFY(!end);
        const auto read = file.read(256, &end);
        QCOMPARE(read.size(), std::size_t(2));
        QCOMPARE(read[0].size(), std::size_t(256));
        const int real = batch < 3 ? 256 : 232;
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < real; ++i)
                QCOMPARE(read[k][i], channels[k][batch * 256 + i]);
            for (int i = real; i < 256; ++i)
                QCOMPARE(read[k][i], int16_t(0));
        }
        // After two batches, 512 of 1000 frames have been read, so progress is 0.512.
        if (batch == 1)
            QCOMPARE(file.getProgress(), 0.512f);
    }
    QVERIFY(end);
    QCOMPARE(file.getProgress(), 1.0f);
}

void TestAudioFile::readOfZeroFramesReadsNothing()
{
    const std::string path = dir.filePath("zero.wav").toStdString();
    QVERIFY(AudioFile::writeWav(path, ramp(300), 16000, "", "", ""));
    AudioFile file(path);
    QVERIFY(file.read(10, nullptr).empty()); // not open yet: no channel arrays
    QVERIFY(file.open());
    // After open, reading zero frames yields two empty channels rather than an empty result, and
    // progress stays at 0.
    const auto none = file.read(0, nullptr);
    QCOMPARE(none.size(), std::size_t(2));
    QVERIFY(none[0].empty() && none[1].empty());
    QCOMPARE(file.getProgress(), 0.0f);
}

void TestAudioFile::openTwiceKeepsPosition()
{
    const std::string path = dir.filePath("twice.wav").toStdString();
    const auto channels = ramp(300);
    QVERIFY(AudioFile::writeWav(path, channels, 32000, "", "", ""));
    AudioFile file(path);
    QVERIFY(file.open());
    file.read(100, nullptr);
    // A second open on an already open file keeps the read position: the next frame is index 100,
    // not 0.
    QVERIFY(file.open());
    const auto read = file.read(1, nullptr);
    QCOMPARE(read[0][0], channels[0][100]);
}

void TestAudioFile::refusesFilesThatAreNotStereo_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("mono") << 1;
    QTest::newRow("three_channels") << 3;
}

void TestAudioFile::refusesFilesThatAreNotStereo()
{
    QFETCH(int, channels);
    const QString path = dir.filePath(QString("channels%1.wav").arg(channels));
    // 512 frames of constant samples at 32 kHz; only the channel count differs between rows.
    writeRaw(path, channels, 512, 32000);
    AudioFile file(path.toStdString());
    QVERIFY(!file.open());
    // After a refused open, read behaves as it does before any open and returns no channel arrays.
    QVERIFY(file.read(256, nullptr).empty());

    AudioFile missing(dir.filePath("missing.wav").toStdString());
    QVERIFY(!missing.open());
}

void TestAudioFile::truncatedFileStillEnds()
{
    const QString path = dir.filePath("truncated.wav");
    QVERIFY(AudioFile::writeWav(path.toStdString(), ramp(4096), 32000, "", "", ""));
    QFile cut(path);
    // Halving the file leaves a header that still claims 4096 frames, while only about half of
    // them remain.
    QVERIFY(cut.resize(cut.size() / 2));

    AudioFile file(path.toStdString());
    QVERIFY(file.open());
    bool end = false;
    int reads = 0;
    // The cap of 100 reads stops the loop if the end is never reported.
    while (!end && reads < 100) {
        file.read(256, &end);
        ++reads;
    }
    QVERIFY(end);
    // 4096 frames in batches of 256 take 16 reads, so the end must come no later than the header's
    // full length would allow. Progress still finishes at 1.
    QVERIFY(reads <= 16);
    QCOMPARE(file.getProgress(), 1.0f);
}

void TestAudioFile::refusesToWriteBadInput()
{
    const std::string path = dir.filePath("bad.wav").toStdString();
    // The second channel is one frame shorter than the first: 99 against 100.
    auto unequal = ramp(100);
    unequal[1].pop_back();
    QVERIFY(!AudioFile::writeWav(path, unequal, 32000, "", "", ""));
    // A single channel is refused too, and neither refusal leaves a file at path.
    QVERIFY(!AudioFile::writeWav(path, {ramp(10)[0]}, 32000, "", "", ""));
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
    // A path inside a folder that does not exist must make writeWav return false.
    QVERIFY(!AudioFile::writeWav(dir.filePath("no/such/folder.wav").toStdString(), ramp(10),
                                 32000, "", "", ""));
}

void TestAudioFile::shortWriteLeavesNoFile_data()
{
    QTest::addColumn<int>("limit");
    // Nothing fits: the file is made but its header cannot be written, so the open fails.
    QTest::newRow("file_cannot_be_created") << 0;
    // 128000 stereo 16-bit frames are 512000 bytes of samples, far past 64 KiB, so the write stops
    // partway.
    QTest::newRow("samples_cut_short") << 64 * 1024;
}

void TestAudioFile::shortWriteLeavesNoFile()
{
    QFETCH(int, limit);
    const std::string kept = dir.filePath("kept.wav").toStdString();
    const auto earlier = ramp(1000);
    // A good recording is written before the limit is set, so the test can later check that a
    // failed overwrite leaves it alone.
    QVERIFY(AudioFile::writeWav(kept, earlier, 16000, "", "", ""));

    // A file-size limit stands in for a full disk: the samples stop reaching the file.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = rlim_t(limit);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring the
    // signal makes the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string path = dir.filePath("full.wav").toStdString();
    const bool written = AudioFile::writeWav(path, ramp(500 * 256), 32000, "", "", "");
    const bool overwritten = AudioFile::writeWav(kept, ramp(500 * 256), 32000, "", "", "");
    // The limit and the handler are restored before any QVERIFY. A failed check returns at once
    // and would otherwise leave the limit in force for the remaining tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!written);
    QVERIFY(!overwritten);
    // Neither the new path nor a .part staging file for either target may survive the failed
    // writes.
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
    QVERIFY(!QFile::exists(QString::fromStdString(path + ".part")));
    QVERIFY(!QFile::exists(QString::fromStdString(kept + ".part")));

    // The recording that was there before the failed write is intact.
    AudioFile file(kept);
    QVERIFY(file.open());
    QCOMPARE(file.getSampleRate(), 16000);
    bool end = false;
    const auto back = file.read(1000, &end);
    QVERIFY(end);
    // Comparing with the earlier ramp shows the old content came back whole, with nothing of the
    // attempted overwrite.
    QCOMPARE(back, earlier);
}

void TestAudioFile::removesOnlyPartialRecordings()
{
    QTemporaryDir folder;
    const QStringList partial = {"AB_1_20250404_152129.wav.part",
                                 "No_Name_20250404_152130_2.wav.part"};
    const QStringList kept = {"AB_1_20250404_152129.wav", "notes.part", "AB_1.wav.part.txt"};
    for (const QString& name : partial + kept) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(folder.path()).mkdir("folder.wav.part"));

    // The callback reports no row for any name, so no pending file is kept, and removed counts the
    // two .wav.part files.
    const auto noRows = [](const std::string&) { return std::optional<bool>(false); };
    QCOMPARE(AudioFile::settlePendingWrites(folder.path().toStdString(), noRows).removed, 2);
    QDir after(folder.path());
    // Only names ending exactly in .wav.part are removed. notes.part lacks .wav, AB_1.wav.part.txt
    // continues after .part, and the finished .wav is untouched.
    QCOMPARE(after.entryList(QDir::Files, QDir::Name),
             QStringList({"AB_1.wav.part.txt", "AB_1_20250404_152129.wav", "notes.part"}));
    // A directory whose name ends in .wav.part is left in place.
    QVERIFY(after.exists("folder.wav.part"));
    // A folder that is not there yet (the first start) is no error.
    QCOMPARE(
        AudioFile::settlePendingWrites(folder.filePath("missing").toStdString(), noRows).removed,
        0);
}

void TestAudioFile::settlesWhatAnEndedProgramLeft_data()
{
    // Each file holds its own name; "?" among the rows: the database cannot be read.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("after"); // "name=content"
    // A pending file with a row is renamed to its final name, and the content A.wav.part shows
    // which file became A.wav. Because the callback matches rows exactly, the name it receives
    // must be the final name without .part.
    QTest::newRow("pending_with_row")
        << QStringList{"A.wav.part"} << QStringList{"A.wav"} << QStringList{"A.wav=A.wav.part"};
    // No row for the recording, so the pending file is removed.
    QTest::newRow("pending_without_row")
        << QStringList{"A.wav.part"} << QStringList{"B.wav"} << QStringList{};
    // If the rows cannot be read, the pending file is left exactly as it was.
    QTest::newRow("rows_unreadable")
        << QStringList{"A.wav.part"} << QStringList{"?"} << QStringList{"A.wav.part=A.wav.part"};
    // A write cut short is never the recording a row names, whatever the rows say.
    QTest::newRow("cut_short_with_row")
        << QStringList{"A.wav.part.part"} << QStringList{"A.wav"} << QStringList{};
    // A name with another .part after .wav.part is removed even when the rows cannot be read.
    QTest::newRow("cut_short_rows_unreadable")
        << QStringList{"A.wav.part.part.part"} << QStringList{"?"} << QStringList{};
    // The pending file is completed and its cut-short rewrite beside it is removed.
    QTest::newRow("pending_beside_its_cut_short_rewrite")
        << QStringList{"A.wav.part", "A.wav.part.part"} << QStringList{"A.wav"}
        << QStringList{"A.wav=A.wav.part"};
    // A recording an earlier failed import left without a row is replaced by the one whose
    // row went in.
    QTest::newRow("pending_replaces_recording_without_row")
        << QStringList{"A.wav", "A.wav.part"} << QStringList{"A.wav"}
        << QStringList{"A.wav=A.wav.part"};
    // Only the .wav.part suffix in exactly this case is settled. B.WAV.part stays, as do stored
    // recordings and unrelated files.
    QTest::newRow("stored_recordings_and_other_files_stay")
        << QStringList{"A.wav", "notes.part", "B.WAV.part", "A.wav.part.txt"}
        << QStringList{"A.wav"}
        << QStringList{"A.wav=A.wav", "A.wav.part.txt=A.wav.part.txt", "B.WAV.part=B.WAV.part",
                       "notes.part=notes.part"};
}

void TestAudioFile::settlesWhatAnEndedProgramLeft()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, after);
    QTemporaryDir folder;
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
    // Maps the rows column onto the callback's three answers: no value when the rows are
    // unreadable, otherwise true or false for each name.
    AudioFile::settlePendingWrites(folder.path().toStdString(), [&](const std::string& name) {
        return rows.contains("?")
            ? std::optional<bool>()
            : std::optional<bool>(rows.contains(QString::fromStdString(name)));
    });
    QStringList found;
    // Listed sorted by name, so the comparison with after does not depend on directory order.
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        found << name + "=" + QString::fromUtf8(file.readAll());
    }
    QCOMPARE(found, after);
}

// Runs with a core application only, since no widgets are involved.
QTEST_GUILESS_MAIN(TestAudioFile)
#include "tst_audiofile.moc"
