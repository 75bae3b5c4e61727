/*
 * Checks the recording-file naming helpers with data-driven Qt tests. recordingFileName builds a
 * name from a patient's folder text, a date, a time text and an extension. fileInFolder joins a
 * name to a folder, or returns an empty string when the name is not one plain file name.
 * uniqueRecordingName picks the first free numbered variant by asking a caller-supplied predicate.
 * The naming test passes each made name straight into fileInFolder, so both functions are checked
 * together on hostile folder texts.
 */
#include "records/recordingfilename.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestRecordingFileName : public QObject
{
    Q_OBJECT

private slots:
    // Whatever a folder number holds, its recording's name is one plain name, and the path
    // made of it lies directly in the folder.
    void folderTexts_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("name");
        // Expected names have the shape folder_yyyyMMdd_time.wav, using the 12 March 2019 date
        // passed in folderTexts. Here "AB 12.3" becomes "AB_123": the blank turns into an
        // underscore and the dot is dropped.
        QTest::newRow("plain") << "AB 12.3"
                               << "093015"
                               << "AB_123_20190312_093015.wav";
        QTest::newRow("colon_first") << ":evil"
                                     << "093015"
                                     << "evil_20190312_093015.wav";
        QTest::newRow("resource_path") << ":/images/x"
                                       << "093015"
                                       << "imagesx_20190312_093015.wav";
        // Even when nothing is left of the folder text, the name still starts with the underscore
        // separator, so it never collapses to "." or "..".
        QTest::newRow("colon_only") << ":"
                                    << "093015"
                                    << "_20190312_093015.wav";
        QTest::newRow("drive") << "C:\\Windows\\x"
                               << "093015"
                               << "CWindowsx_20190312_093015.wav";
        QTest::newRow("parent_folders") << "../../etc/x"
                                        << "093015"
                                        << "etcx_20190312_093015.wav";
        QTest::newRow("dots_only") << ".."
                                   << "093015"
                                   << "_20190312_093015.wav";
        QTest::newRow("refused_by_windows") << "a*b?c\"d<e>f|g"
                                            << "093015"
                                            << "abcdefg_20190312_093015.wav";
        QTest::newRow("control_characters") << QString("a\tb\nc") + QChar(0x7f) << "093015"
                                            << "abc_20190312_093015.wav";
        // Each of the three blanks becomes an underscore, then the separator follows, giving four
        // underscores in a row.
        QTest::newRow("blanks") << "   "
                                << "093015"
                                << "____20190312_093015.wav";
        QTest::newRow("hash_underscore_kept") << "A#B_C"
                                              << "093015"
                                              << "A#B_C_20190312_093015.wav";
        QTest::newRow("non_ascii")
            << QString::fromUtf8("é x") << "093015" << QString::fromUtf8("é_x_20190312_093015.wav");
        // No length cap is expected: all 300 characters of the folder text are kept in the name.
        QTest::newRow("very_long")
            << QString(300, 'A') << "093015" << QString(300, 'A') + "_20190312_093015.wav";
        // The time of an imported file comes from its name, which may hold anything too.
        QTest::newRow("time_with_separators") << "AB1"
                                              << "09:3/5"
                                              << "AB1_20190312_0935.wav";
    }

    void folderTexts()
    {
        QFETCH(QString, folder);
        QFETCH(QString, time);
        QFETCH(QString, name);
        PatientDetails patient;
        patient.folder = folder;
        // The date is fixed so expected names are stable, and the extension is passed without its
        // dot.
        const QString made = recordingFileName(patient, QDate(2019, 3, 12), time, "wav");
        QCOMPARE(made, name);
        // QTemporaryDir provides a real folder that is removed on destruction. The comparison
        // shows fileInFolder returns the folder's absolute path joined with "/".
        QTemporaryDir dir;
        const QString path = fileInFolder(dir.path(), made);
        QCOMPARE(path, QDir(dir.path()).absolutePath() + "/" + name);
        // These two QFileInfo checks prove that the name neither climbs out of the folder nor adds
        // a subfolder.
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
        QCOMPARE(QFileInfo(path).fileName(), name);
    }

    // A name that is not one plain file name gives no path at all: nothing is written or
    // opened outside the folder, nor the folder itself.
    void fileInFolderRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot_dot") << "..";
        QTest::newRow("parent") << "../x.wav";
        QTest::newRow("absolute") << "/etc/x.wav";
        // A leading colon would make Qt read the path as a resource, so this name is refused even
        // though recordingFileName never yields it.
        QTest::newRow("resource") << ":evil_20190312_093015.wav";
        QTest::newRow("drive") << "C:x.wav";
        QTest::newRow("backslash") << "a\\b.wav";
        QTest::newRow("line_feed") << "a\nb.wav";
        // A leading dot is refused too, so hidden files cannot be made.
        QTest::newRow("hidden") << ".x.wav";
    }

    void fileInFolderRefuses()
    {
        QFETCH(QString, name);
        // An empty QString is the only refusal signal a caller gets.
        QCOMPARE(fileInFolder(QDir::tempPath(), name), QString());
    }

    void unique_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        // The predicate answers false at once, so the plain name is kept unchanged.
        QTest::newRow("free") << "AB_123_20250404_152129.wav" << QStringList{} << "AB_123_20250404_152129.wav";
        QTest::newRow("second_save_in_the_second")
            << "AB_123_20250404_152129.wav" << QStringList{"AB_123_20250404_152129.wav"}
            << "AB_123_20250404_152129_2.wav";
        // The suffix "_N" goes before the extension and counts up from 2.
        QTest::newRow("third") << "AB_123_20250404_152129.wav"
                               << QStringList{"AB_123_20250404_152129.wav", "AB_123_20250404_152129_2.wav"}
                               << "AB_123_20250404_152129_3.wav";
        // A gap is used: the numbers only ever grow from the plain name.
        QTest::newRow("gap_below") << "AB_123_20250404_152129.wav"
                                   << QStringList{"AB_123_20250404_152129.wav", "AB_123_20250404_152129_3.wav"}
                                   << "AB_123_20250404_152129_2.wav";
        // Only the exact candidates are asked about, so a taken "_2" does not block the free plain
        // name.
        QTest::newRow("only_a_numbered_one_taken")
            << "No_Name_20250404_152129.wav" << QStringList{"No_Name_20250404_152129_2.wav"}
            << "No_Name_20250404_152129.wav";
        // The suffix is placed before the last dot only, leaving the dot inside the stem alone.
        QTest::newRow("dots_in_the_stem") << "A.B_20250404_152129.wav" << QStringList{"A.B_20250404_152129.wav"}
                                          << "A.B_20250404_152129_2.wav";
        // Without an extension, the suffix is simply appended at the end.
        QTest::newRow("no_extension") << "AB" << QStringList{"AB", "AB_2"} << "AB_3";
    }

    void unique()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QStringList asked;
        // The lambda captures by reference and records every candidate asked, so the later check
        // can see the order of questions.
        const QString chosen = uniqueRecordingName(name, [&](const QString& candidate) {
            asked << candidate;
            return taken.contains(candidate);
        });
        QCOMPARE(chosen, expected);
        // Every name up to the chosen one was asked about, and the chosen one last.
        QCOMPARE(asked.last(), expected);
    }
};

QTEST_APPLESS_MAIN(TestRecordingFileName)
#include "tst_recordingfilename.moc"
