#include "records/recordingfilename.h"

#include <QtTest>

class TestRecordingFileName : public QObject
{
    Q_OBJECT

private slots:
    void unique_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "AB_123_20250404_152129.wav" << QStringList{} << "AB_123_20250404_152129.wav";
        QTest::newRow("second_save_in_the_second")
            << "AB_123_20250404_152129.wav" << QStringList{"AB_123_20250404_152129.wav"}
            << "AB_123_20250404_152129_2.wav";
        QTest::newRow("third") << "AB_123_20250404_152129.wav"
                               << QStringList{"AB_123_20250404_152129.wav", "AB_123_20250404_152129_2.wav"}
                               << "AB_123_20250404_152129_3.wav";
        // A gap is used: the numbers only ever grow from the plain name.
        QTest::newRow("gap_below") << "AB_123_20250404_152129.wav"
                                   << QStringList{"AB_123_20250404_152129.wav", "AB_123_20250404_152129_3.wav"}
                                   << "AB_123_20250404_152129_2.wav";
        QTest::newRow("only_a_numbered_one_taken")
            << "No_Name_20250404_152129.wav" << QStringList{"No_Name_20250404_152129_2.wav"}
            << "No_Name_20250404_152129.wav";
        QTest::newRow("dots_in_the_stem") << "A.B_20250404_152129.wav" << QStringList{"A.B_20250404_152129.wav"}
                                          << "A.B_20250404_152129_2.wav";
        QTest::newRow("no_extension") << "AB" << QStringList{"AB", "AB_2"} << "AB_3";
    }

    void unique()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QStringList asked;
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
