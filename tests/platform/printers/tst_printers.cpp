/*
 * Checks that Printers lists the system's printers by default. After offerForTesting it lists only
 * the offered names, matched with case, and creates PDF printers that write '<name>.pdf' into the
 * given folder. cleanup restores system printers after each test.
 */
#include "platform/printers/printers.h"

#include <QPainter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestPrinters : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Printers::useSystemPrinters(); }

    void systemPrintersByDefault()
    {
        QCOMPARE(Printers::availablePrinterNames(), QPrinterInfo::availablePrinterNames());
        QVERIFY(!Printers::createPrinter(QStringLiteral("No such printer here")));
    }

    void offeredPrinterVanishes()
    {
        Printers::offerForTesting({"Ward B Laser", "Reception"});
        QCOMPARE(Printers::availablePrinterNames(), QStringList({"Ward B Laser", "Reception"}));
        QVERIFY(Printers::isAvailable("Reception"));
        QVERIFY(!Printers::isAvailable("reception"));

        Printers::offerForTesting({"Ward B Laser"});
        QVERIFY(!Printers::isAvailable("Reception"));
        // Once a name is withdrawn, both the lookup and createPrinter fail for it.
        QVERIFY(!Printers::createPrinter("Reception"));

        Printers::offerForTesting({});
        QVERIFY(Printers::availablePrinterNames().isEmpty());
    }

    void offeredPrinterWritesPdf()
    {
        QTemporaryDir dir;
        Printers::offerForTesting({"Ward B Laser"}, dir.path());
        auto printer = Printers::createPrinter("Ward B Laser");
        QVERIFY(printer);
        QCOMPARE(printer->outputFormat(), QPrinter::PdfFormat);
        {
            QPainter painter;
            QVERIFY(painter.begin(printer.get()));
            painter.drawText(100, 100, "report");
        }
        // The painter ends at its closing brace, then the printer is destroyed, both before the
        // file is read.
        printer.reset();
        QFile pdf(dir.filePath("Ward B Laser.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
    }
};

QTEST_MAIN(TestPrinters)
#include "tst_printers.moc"
