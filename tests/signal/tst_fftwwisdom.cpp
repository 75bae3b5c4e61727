#include "signal/dopplerprocessor.h"
#include "signal/fftwwisdom.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The planner's wisdom survives a round trip through its file; a missing or damaged file
// is refused, and planning then simply starts afresh.
class TestFftwWisdom : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath("fftw-wisdom").toStdString();
        { DopplerProcessor processor(256); }
        QVERIFY(exportFftwWisdom(path));
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("fftwf_wisdom"));
        QVERIFY(importFftwWisdom(path));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not_wisdom") << QByteArray("settings, not wisdom\n");
        QTest::newRow("truncated") << QByteArray("(fftw-3.3.10 fftwf_wisdom #x4be12fff #x7b2df9b2 #xa5975329 #x385b0041\n  (fftwf_codelet_n1fv_");
    }

    void refused()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("fftw-wisdom");
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QVERIFY(!importFftwWisdom(path.toStdString()));
        // Planning still works after a refused file.
        DopplerProcessor processor(256);
        QCOMPARE(processor.size(), 256);
    }

    void unwritableTarget()
    {
        QVERIFY(!exportFftwWisdom("/nonexistent-folder/fftw-wisdom"));
    }
};

QTEST_APPLESS_MAIN(TestFftwWisdom)
#include "tst_fftwwisdom.moc"
