/*
 * Tests the parser of first-version recording headers against blocks built by firstversion::block.
 * Each test edits a complete block, or its ten sub-chunk values, and checks the status reported,
 * the fields extracted or the id named as missing. Together the cases fix the parser's rules: the
 * header is 540 bytes, the INFO tag lies within bytes 12 to 19, and every id must occur within the
 * block. A value that does not parse leaves its field empty but still gives Ok. The file-name time
 * helpers and the copy of parsed fields into a PatientDetails are checked as well.
 */
#include "mainwindow/firstversionmetadata.h"
#include "tests/mainwindow/firstversionfile.h"

#include <QBuffer>
#include <QtTest>

using firstversion::block;
using firstversion::completeValues;

// Lets Status serve as a column type in the data-driven header test.
Q_DECLARE_METATYPE(FirstVersionInfo::Status)

class TestFirstVersionMetadata : public QObject
{
    Q_OBJECT

private slots:
    void completeBlockGivesEveryField();
    void fieldValues_data();
    void fieldValues();
    void everyIdIsRequired_data();
    void everyIdIsRequired();
    void headerChecks_data();
    void headerChecks();
    void truncatedAtEveryLength();
    void neverReadsPastTheBlock();
    void valueRunningToTheBlockEnd();
    void idsPlacedLateOrEmbedded();
    void timeFromFileName_data();
    void timeFromFileName();
    void applyKeepsFieldsTheBlockLacks();
};

void TestFirstVersionMetadata::completeBlockGivesEveryField()
{
    // The complete values read back with day-first dates, and the time after the session date is
    // ignored. IART is split into name and surname, and blanks and underscores are stripped from
    // the folder.
    const FirstVersionInfo info = parseFirstVersionInfo(block(completeValues()));
    QCOMPARE(info.status, FirstVersionInfo::Ok);
    QCOMPARE(info.sessionDate, QDate(2019, 3, 12));
    QCOMPARE(info.name, QStringLiteral("Jane"));
    QCOMPARE(info.surname, QStringLiteral("Doe"));
    QCOMPARE(info.dateOfBirth, QDate(1990, 7, 5));
    QCOMPARE(info.folder, QStringLiteral("AB1234"));
    QCOMPARE(info.symphysisFundal, 27.5);
    QCOMPARE(info.edd, QDate(2019, 6, 20));
}

void TestFirstVersionMetadata::fieldValues_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    // Names are split at each blank and only the first two parts are kept, so a double blank
    // leaves an empty surname.
    QTest::newRow("three_names_keep_first_two") << QByteArray("IART") << QByteArray("Jane Doe Smith")
                                                << "name+surname" << QVariant("Jane|Doe");
    QTest::newRow("one_name") << QByteArray("IART") << QByteArray("Jane") << "name+surname" << QVariant("Jane|");
    QTest::newRow("double_blank_keeps_empty_part")
        << QByteArray("IART") << QByteArray("Jane  Doe") << "name+surname" << QVariant("Jane|");
    // Only blanks and underscores are removed from the folder; the dot stays.
    QTest::newRow("folder_blanks_underscores_removed")
        << QByteArray("IREC") << QByteArray("AB 12_3.4") << "folder" << QVariant("AB123.4");
    // Day-first dates accept blanks or slashes between their parts. Text that is not a valid date,
    // including 31 February, gives a null QDate.
    QTest::newRow("dob_with_blanks") << QByteArray("IDOB") << QByteArray("05 07 1990") << "dob"
                                     << QVariant(QDate(1990, 7, 5));
    QTest::newRow("dob_with_slashes") << QByteArray("IDOB") << QByteArray("05/07/1990") << "dob"
                                      << QVariant(QDate(1990, 7, 5));
    QTest::newRow("dob_not_a_date") << QByteArray("IDOB") << QByteArray("unknown") << "dob" << QVariant(QDate());
    QTest::newRow("session_date_blanks_and_time")
        << QByteArray("ICRD") << QByteArray("01 02 2018 10:00") << "session" << QVariant(QDate(2018, 2, 1));
    QTest::newRow("edd_impossible_day") << QByteArray("IEDD") << QByteArray("31/02/2019") << "edd"
                                        << QVariant(QDate());
    // A height that is not a finite number written with a dot reads as 0.0. This covers empty,
    // infinite, NaN and overflowing text.
    QTest::newRow("height_not_a_number") << QByteArray("ISFM") << QByteArray("27,5") << "sfh" << QVariant(0.0);
    QTest::newRow("height_empty") << QByteArray("ISFM") << QByteArray("") << "sfh" << QVariant(0.0);
    QTest::newRow("height_infinite")
        << QByteArray("ISFM") << QByteArray("inf") << "sfh" << QVariant(0.0);
    QTest::newRow("height_negative_infinite")
        << QByteArray("ISFM") << QByteArray("-inf") << "sfh" << QVariant(0.0);
    QTest::newRow("height_not_a_number_nan")
        << QByteArray("ISFM") << QByteArray("nan") << "sfh" << QVariant(0.0);
    QTest::newRow("height_beyond_double")
        << QByteArray("ISFM") << QByteArray("1e999") << "sfh" << QVariant(0.0);
    QTest::newRow("height_integer") << QByteArray("ISFM") << QByteArray("31") << "sfh" << QVariant(31.0);
    // Value bytes are read as Latin-1, so the bytes 0xE9 and 0xFC become é and ü.
    QTest::newRow("latin1_name") << QByteArray("IART") << QByteArray("Ren\xe9 M\xfcller") << "name+surname"
                                 << QVariant(QString::fromUtf8("René|Müller"));
}

void TestFirstVersionMetadata::fieldValues()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, value);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    auto values = completeValues();
    // QMap keeps its keys sorted, so replacing one value leaves the order of the sub-chunks in the
    // block unchanged.
    values[id] = value;
    const FirstVersionInfo info = parseFirstVersionInfo(block(values));
    // A value that fails to parse never changes the status; only its field comes out empty or
    // zero.
    QCOMPARE(info.status, FirstVersionInfo::Ok);
    QVariant actual;
    if (field == QLatin1String("name+surname"))
        actual = info.name + QLatin1Char('|') + info.surname;
    else if (field == QLatin1String("folder"))
        actual = info.folder;
    else if (field == QLatin1String("dob"))
        actual = info.dateOfBirth;
    else if (field == QLatin1String("session"))
        actual = info.sessionDate;
    else if (field == QLatin1String("edd"))
        actual = info.edd;
    else
        actual = info.symphysisFundal;
    QCOMPARE(actual, expected);
}

void TestFirstVersionMetadata::everyIdIsRequired_data()
{
    QTest::addColumn<QByteArray>("id");
    // One row per id, named after that id.
    for (const QByteArray& id : completeValues().keys())
        QTest::newRow(id.constData()) << id;
}

void TestFirstVersionMetadata::everyIdIsRequired()
{
    QFETCH(QByteArray, id);
    auto values = completeValues();
    // Removing a sub-chunk moves the later ones forward and lengthens the zero tail. The parser
    // must name exactly the removed id.
    values.remove(id);
    const FirstVersionInfo info = parseFirstVersionInfo(block(values));
    QCOMPARE(info.status, FirstVersionInfo::MissingField);
    QCOMPARE(info.missingId, QString::fromLatin1(id));
}

void TestFirstVersionMetadata::headerChecks_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<FirstVersionInfo::Status>("status");
    // Bytes 12 to 19 of the good block hold WAVEINFO, so INFO starts at byte 12. Each copy
    // rewrites those eight bytes.
    const QByteArray good = block(completeValues());
    QByteArray tagAt16 = good;
    tagAt16.replace(12, 8, "WAVEINFO");
    QByteArray zeroBeforeTag = good;
    // INFO still lies in bytes 16 to 19 here, yet the zero byte at 14 gets the header rejected.
    zeroBeforeTag.replace(12, 8, QByteArray("WA\0EINFO", 8));
    QByteArray noTag = good;
    noTag.replace(12, 8, QByteArray("LIST\x08\x02\x00\x00", 8));
    QByteArray tagAcross20 = good;
    // INFO now spans bytes 18 to 21, crossing byte 19, and is not accepted.
    tagAcross20.replace(12, 8, "ABCDEFIN");
    tagAcross20.replace(20, 2, "FO");
    QTest::newRow("tag_at_12") << good << FirstVersionInfo::Ok;
    QTest::newRow("tag_at_16") << tagAt16 << FirstVersionInfo::Ok;
    QTest::newRow("zero_byte_before_tag") << zeroBeforeTag << FirstVersionInfo::NoInfoBlock;
    QTest::newRow("no_tag") << noTag << FirstVersionInfo::NoInfoBlock;
    QTest::newRow("tag_running_past_byte_19") << tagAcross20 << FirstVersionInfo::NoInfoBlock;
    // The RIFF size in bytes 4 to 7 must be at least 22: 21 is rejected and 22 is accepted.
    QTest::newRow("riff_size_21") << block(completeValues(), 21) << FirstVersionInfo::NoInfoBlock;
    QTest::newRow("riff_size_22") << block(completeValues(), 22) << FirstVersionInfo::Ok;
    // These rows treat the size as signed: 0x80000000, negative as a 32-bit int, is rejected,
    // while the largest positive value passes.
    QTest::newRow("riff_size_negative") << block(completeValues(), 0x80000000u) << FirstVersionInfo::NoInfoBlock;
    QTest::newRow("riff_size_largest") << block(completeValues(), 0x7fffffffu) << FirstVersionInfo::Ok;
    QTest::newRow("all_zero") << QByteArray(540, '\0') << FirstVersionInfo::NoInfoBlock;
}

void TestFirstVersionMetadata::headerChecks()
{
    QFETCH(QByteArray, header);
    QFETCH(FirstVersionInfo::Status, status);
    QCOMPARE(parseFirstVersionInfo(header).status, status);
}

void TestFirstVersionMetadata::truncatedAtEveryLength()
{
    const QByteArray whole = block(completeValues());
    // Every length from 0 up to one byte short of the header must give Truncated, ahead of any tag
    // or id check. The full block then gives Ok.
    for (int length = 0; length < kFirstVersionHeaderBytes; ++length) {
        const FirstVersionInfo info = parseFirstVersionInfo(whole.left(length));
        if (info.status != FirstVersionInfo::Truncated)
            QFAIL(qPrintable(QStringLiteral("%1 bytes read as status %2").arg(length).arg(info.status)));
    }
    QCOMPARE(parseFirstVersionInfo(whole).status, FirstVersionInfo::Ok);
}

void TestFirstVersionMetadata::neverReadsPastTheBlock()
{
    // A device with more bytes behind the block: the reader takes 540 and leaves the rest.
    QByteArray bytes = block(completeValues()) + QByteArray(1000, 'x');
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(readFirstVersionInfo(device).status, FirstVersionInfo::Ok);
    // Reading from a device must stop exactly at the header's end, leaving the bytes behind it
    // unread.
    QCOMPARE(device.pos(), qint64(kFirstVersionHeaderBytes));
    // An id whose only occurrence lies behind the block does not count.
    auto values = completeValues();
    values.remove("ISFT");
    // These twelve bytes are the id, a size of 5 and four value bytes, all behind byte 540.
    const QByteArray withIdBehind = block(values) + QByteArray("ISFT\x05\0\0\0Pelo", 12);
    QCOMPARE(parseFirstVersionInfo(withIdBehind).status, FirstVersionInfo::MissingField);
}

void TestFirstVersionMetadata::valueRunningToTheBlockEnd()
{
    // The last value has no zero byte before the block ends: it stops at byte 540, and the
    // bytes behind the block are not part of it.
    auto values = completeValues();
    values.remove("ISFT");
    QByteArray header = block(values);
    // Block bytes 510 to 517 take the ISFT id and a size of 22. The 22 value bytes then fill 518
    // to 539 with no zero byte.
    header.replace(510, 8, QByteArray("ISFT\x16\0\0\0", 8));
    header.replace(518, 22, QByteArray(22, 'P'));
    header += QByteArray("rian and more", 13);
    QCOMPARE(parseFirstVersionInfo(header).status, FirstVersionInfo::Ok);
    // An id in the block's last bytes, reached by a zero-free run from byte 499 of the info
    // area, whose value would start behind the block.
    header = block(values);
    // Info bytes 499 to 515 are block bytes 519 to 535. With ISFT at 536 to 539, the zero-free run
    // from 499 reaches the id.
    header.replace(20 + 499, 17, QByteArray(17, 'x'));
    header.replace(536, 4, "ISFT");
    header += QByteArray("\x04\0\0\0text", 8);
    // Ok: finding the id is enough, even though its size and value lie outside the block.
    QCOMPARE(parseFirstVersionInfo(header).status, FirstVersionInfo::Ok);
}

void TestFirstVersionMetadata::idsPlacedLateOrEmbedded()
{
    // Searches start at info bytes 0..499 and run to the next zero byte: an id at byte 505
    // (block byte 525) is still found from a start in its zero-free run.
    auto values = completeValues();
    values.remove("ICOP");
    QByteArray header = block(values);
    // Info bytes 495 to 504 become non-zero, so searches starting there run on into ICOP at info
    // bytes 505 to 508.
    header.replace(20 + 495, 10, QByteArray("xxxxxxxxxx"));
    header.replace(20 + 505, 4, "ICOP");
    QCOMPARE(parseFirstVersionInfo(header).status, FirstVersionInfo::Ok);
    // After a zero byte at 499, a search from 499 stops at once and 500 is never a start.
    header.replace(20 + 499, 1, QByteArray(1, '\0'));
    QCOMPARE(parseFirstVersionInfo(header).status, FirstVersionInfo::MissingField);
    // An id inside another sub-chunk's value counts as found there.
    values = completeValues();
    values.remove("IGAS");
    // The four x bytes stand where a size would follow the embedded id, and the parse is still Ok.
    values["ITCH"] = "IGASxxxx28";
    const FirstVersionInfo info = parseFirstVersionInfo(block(values));
    QCOMPARE(info.status, FirstVersionInfo::Ok);
}

void TestFirstVersionMetadata::timeFromFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time");
    // The text is the last six characters before the extension, or fewer for a shorter name, so
    // recording.wav gives ording. It is read as hours, minutes and seconds, and anything that is
    // not a valid time gives a null QTime.
    QTest::newRow("usual") << "AB1234_093015.wav" << "093015" << QTime(9, 30, 15);
    QTest::newRow("upper_extension") << "x_235959.WAV" << "235959" << QTime(23, 59, 59);
    QTest::newRow("not_a_time") << "recording.wav" << "ording" << QTime();
    QTest::newRow("hour_25") << "a_250000.wav" << "250000" << QTime();
    QTest::newRow("short_name") << "a.wav" << "a" << QTime();
    QTest::newRow("extension_only") << ".wav" << "" << QTime();
}

void TestFirstVersionMetadata::timeFromFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, text);
    QFETCH(QTime, time);
    QCOMPARE(firstVersionTimeText(fileName), text);
    QCOMPARE(firstVersionTime(fileName), time);
}

void TestFirstVersionMetadata::applyKeepsFieldsTheBlockLacks()
{
    PatientDetails patient;
    patient.id = 17;
    patient.idNumber = QStringLiteral("8001015009087");
    patient.hprn = QStringLiteral("H1");
    patient.prevExam = true;
    patient.estimationMethod = EstimationLmp;
    // Applying the complete block resets id to 0 and the estimation method to not available, and
    // takes the folder from IREC. It keeps idNumber, hprn and prevExam, which no sub-chunk
    // carries.
    applyFirstVersionInfo(parseFirstVersionInfo(block(completeValues())), patient);
    QCOMPARE(patient.id, 0);
    QCOMPARE(patient.estimationMethod, int(EstimationNotAvailable));
    QCOMPARE(patient.folder, QStringLiteral("AB1234"));
    QCOMPARE(patient.idNumber, QStringLiteral("8001015009087"));
    QCOMPARE(patient.hprn, QStringLiteral("H1"));
    QVERIFY(patient.prevExam);
}

// Runs without an application object, which none of these tests uses.
QTEST_APPLESS_MAIN(TestFirstVersionMetadata)
#include "tst_firstversionmetadata.moc"
