/*
 * Checks the program's compiled-in Qt resources after initPelorianResources registers them. Every
 * image under :/images must decode, and chosen images must have exact sizes and colours. The
 * notification sounds must be 16-bit PCM WAV files of sensible length, with quieter _soft
 * variants. The main style sheet must hold its placeholders and balanced braces.
 */
#include "resources/pelorianresources.h"

#include <QDataStream>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtTest>

class TestPelorianResources : public QObject
{
    Q_OBJECT

private slots:
    // Registration runs once before any test, because every ":/" path below depends on it.
    void initTestCase() { initPelorianResources(); }

    void everyImageLoads()
    {
        int count = 0;
        // Without the Subdirectories flag, QDirIterator lists only the top level of :/images.
        QDirIterator it(QStringLiteral(":/images"));
        while (it.hasNext()) {
            const QString path = it.next();
            QImageReader reader(path);
            const QImage image = reader.read();
            // The reader's error string goes into the failure message, so a broken file names its
            // own cause.
            QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
            ++count;
        }
        // 139 images of the main program plus the nomogram tool's icon.
        QCOMPARE(count, 140);
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("shortcuts") << "shortcuts.png" << QSize(2112, 1082);
        QTest::newRow("down_arrow") << "downarrow.png" << QSize(48, 48);
        QTest::newRow("up_arrow") << "uparrow.png" << QSize(48, 48);
        QTest::newRow("check_mark") << "checkmark.png" << QSize(48, 48);
        QTest::newRow("reset") << "reset.png" << QSize(48, 48);
        QTest::newRow("correct") << "correct.png" << QSize(48, 48);
        QTest::newRow("wrong_grayscale") << "wronggrayscale.png" << QSize(48, 48);
        QTest::newRow("cursor_red") << "cursor_red.png" << QSize(43, 43);
        QTest::newRow("cursor_green") << "cursor_green.png" << QSize(43, 43);
        // Names with spaces, brackets and an upper-case suffix must resolve under ":/images/"
        // exactly as written.
        QTest::newRow("name_with_spaces") << "Pelorian logo small.jpg" << QSize(240, 64);
        QTest::newRow("name_with_brackets") << "folder (2).png" << QSize(64, 64);
        QTest::newRow("upper_case_suffix") << "background dark.PNG" << QSize(512, 512);
        QTest::newRow("tool_icon") << "Medical-report.ico" << QSize(64, 64);
        QTest::newRow("program_icon") << "pelorian.ico" << QSize(64, 64);
        QTest::newRow("battery_full") << "batt6.png" << QSize(64, 64);
    }

    void sizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QImage image(":/images/" + name);
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.size(), size);
    }

    // The marks and cursors must be clearly coloured where it matters: red versus green
    // is how the examiner reads the nomogram point and the tracker.
    void markColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("reddish");
        QTest::newRow("correct") << "correct.png" << false;
        QTest::newRow("wrong") << "wrong.png" << true;
        QTest::newRow("cursor_red") << "cursor_red.png" << true;
        QTest::newRow("cursor_green") << "cursor_green.png" << false;
    }

    void markColours()
    {
        QFETCH(QString, name);
        QFETCH(bool, reddish);
        const QImage image(":/images/" + name);
        // The pixel sampled is at the horizontal centre, a fifth of the height down plus 2. For a
        // 48x48 mark that is (24, 11), and for a 43x43 cursor (21, 10). The top-left corner must
        // be fully transparent.
        const QColor edge = image.pixelColor(image.width() / 2, image.height() / 5 + 2);
        QCOMPARE(edge.red() > edge.green(), reddish);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    void sounds_data()
    {
        QTest::addColumn<QString>("name");
        // Each base name gets a plain row and a "_soft" row, so there are six rows in all.
        for (const char* name : {"connected", "disconnected", "BattLow1"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
            QTest::newRow(qPrintable(QString(name) + "_soft")) << QString::fromLatin1(name) + "_soft";
        }
    }

    void sounds()
    {
        QFETCH(QString, name);
        QFile file(":/sounds/" + name + ".wav");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file must be longer than the canonical 44-byte WAV header, so at least one data byte
        // follows.
        QVERIFY(bytes.size() > 44);
        QCOMPARE(bytes.left(4), QByteArray("RIFF"));
        QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
        // Bytes 20 to 43 hold the fmt fields, followed by the data chunk id and size. WAV stores
        // them little-endian.
        QDataStream in(bytes.mid(20, 24));
        in.setByteOrder(QDataStream::LittleEndian);
        quint16 format, channels, blockAlign, bits;
        quint32 rate, byteRate, dataSize;
        char data[4];
        in >> format >> channels >> rate >> byteRate >> blockAlign >> bits;
        in.readRawData(data, 4);
        in >> dataSize;
        // Format 1 is uncompressed PCM, which the 16-bit peak scan below relies on.
        QCOMPARE(format, quint16(1));
        QCOMPARE(bits, quint16(16));
        QCOMPARE(QByteArray(data, 4), QByteArray("data"));
        // The data size must equal the rest of the file, so no extra chunks may follow the header.
        QCOMPARE(int(dataSize), bytes.size() - 44);
        // A notification tone lasts a fraction of a second to a second.
        const double seconds = double(dataSize) / byteRate;
        QVERIFY(seconds > 0.2 && seconds < 1.5);
    }

    void softTonesAreQuieter()
    {
        // The peak scan assumes the 44-byte header and 16-bit samples checked in sounds(), and a
        // trailing odd byte is skipped by the division by 2.
        auto peak = [](const QString& path) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll().mid(44);
            const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
            int best = 0;
            for (int i = 0; i < bytes.size() / 2; ++i)
                best = std::max(best, std::abs(int(samples[i])));
            return best;
        };
        for (const char* name : {"connected", "disconnected", "BattLow1"}) {
            const int loud = peak(QString(":/sounds/%1.wav").arg(name));
            const int soft = peak(QString(":/sounds/%1_soft.wav").arg(name));
            // The loud peak must exceed 10000 of the 32767 maximum. The soft peak must stay
            // audible above 1000 yet below half the loud one.
            QVERIFY(loud > 10000);
            QVERIFY(soft > 1000 && soft < loud / 2);
        }
    }

    void styleSheet()
    {
        QFile file(QStringLiteral(":/stylesheets/main.css"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains("@WindowColor"));
        QVERIFY(text.contains("@CheckBoxCheckedImage"));
        // Equal counts of opening and closing braces are a cheap structural check: they do not
        // prove the braces are in the right order.
        QCOMPARE(text.count('{'), text.count('}'));
    }
};

QTEST_MAIN(TestPelorianResources)
#include "tst_pelorianresources.moc"
