#include "platform/printers/printers.h"
#include "plots/nomogramplot.h"
#include "plots/pointsplot.h"
#include "records/examreport.h"
#include "records/recordingfilename.h"
#include "records/reportprinting.h"
#include "tests/support/filemode.h"
#include "tests/support/pinneddate.h"
#include "tests/support/scriptedprompter.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cmath>

/// Records the files that the code under test asks the desktop to open.
class OpenedFiles : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

/// One word of a PDF page as pdftotext places it, in points from the page's top left.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

class TestExamReport : public QObject
{
    Q_OBJECT

    const QDate kToday{2024, 6, 15};
    const PinnedDate today{kToday};
    ScriptedPrompter prompter;
    QTemporaryDir dir{QDir::tempPath() + "/tst_examreport-XXXXXX"};
    OpenedFiles opened;
    

    static QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    PatientDetails patient() const
    {
        PatientDetails p;
        p.id = 42;
        p.folder = "AB 12.3";
        p.name = "ANNA";
        p.surname = "SMITH";
        p.dateOfBirth = QDate(1990, 3, 20);
        p.sessionDate = kToday;
        p.edd = kToday.addDays(56); // 32 weeks
        p.estimationMethod = EstimationLmp;
        p.symphysisFundal = 30.6;
        p.hprn = "HP77";
        p.idNumber = "ID-NOT-PRINTED";
        return p;
    }

    /// A picture that fills whatever box it gets with one colour.
    static ReportPicture solid(const QColor& colour)
    {
        return [colour](QPainter& painter, const QRectF& box) { painter.fillRect(box, colour); };
    }

    ReportContents contents() const
    {
        ReportContents c;
        c.patient = patient();
        c.indices.ri = 0.78f;
        c.indices.pi = 1.234f;
        c.indices.sdRatio = 4.5f;
        c.indices.heartRate = 140.4f;
        c.pointsImage = solid(Qt::red);
        c.nomogramImage = solid(Qt::blue);
        c.examiner = "OPERATOR ONE";
        c.probeSerial = "SN-0042";
        c.recommendation.heading = "Above 95th Percentile";
        c.recommendation.steps = QStringList{"Refer for specialist obstetric opinion!"};
        c.notes = "Patient reported reduced movements";
        return c;
    }

    /// A screen-resolution PDF printer of the given paper width (A4 height; 0: A4).
    QPrinter* pdfPrinter(const QString& path, double widthMm) const
    {
        auto* printer = new QPrinter(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        // A4 explicitly: Qt's default page size follows the default printer or the locale.
        printer->setPageSize(widthMm > 0 ? QPageSize(QSizeF(widthMm, 297), QPageSize::Millimeter, QString(),
                                                     QPageSize::ExactMatch)
                                         : QPageSize(QPageSize::A4));
        return printer;
    }

    QString render(const QString& name, double widthMm, const ReportContents& c, int* resolution = nullptr)
    {
        const QString path = dir.filePath(name);
        QPrinter* printer = pdfPrinter(path, widthMm);
        if (resolution)
            *resolution = printer->resolution();
        ExamReport report(printer, c.patient, c.indices, c.pointsImage, c.nomogramImage, c.examiner, c.probeSerial,
                          c.recommendation, c.notes);
        if (!report.print())
            return QString();
        return path;
    }

    static QList<Word> words(const QString& pdf)
    {
        const QString html = run("pdftotext", {"-bbox", pdf, "-"});
        QList<Word> list;
        QRegularExpression re("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
        auto it = re.globalMatch(html);
        while (it.hasNext()) {
            const auto m = it.next();
            list << Word{m.captured(5).replace("&amp;", "&"), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()};
        }
        return list;
    }

    static Word find(const QList<Word>& list, const QString& text, int occurrence = 0)
    {
        for (const Word& w : list) {
            if (w.text == text && occurrence-- == 0)
                return w;
        }
        return Word{QString(), -1, -1, -1, -1};
    }

    static Word findLast(const QList<Word>& list, const QString& text)
    {
        for (int i = list.size() - 1; i >= 0; --i) {
            if (list[i].text == text)
                return list[i];
        }
        return Word{QString(), -1, -1, -1, -1};
    }

    static double pageWidthPts(const QString& pdf) { return pageSizePts(pdf).width(); }

    static QSizeF pageSizePts(const QString& pdf)
    {
        const QRegularExpression re("Page size:\\s+([\\d.]+) x ([\\d.]+)");
        const QRegularExpressionMatch m = re.match(run("pdfinfo", {pdf}));
        return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }

    /// Bounding box of the pixels near `colour` on the page rendered at `dpi`.
    QRect colourBox(const QString& pdf, int dpi, const QColor& colour) const
    {
        const QString prefix = dir.filePath(QFileInfo(pdf).baseName());
        run("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", pdf, prefix});
        const QImage image(prefix + ".png");
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(line[x]);
                if (qAbs(c.red() - colour.red()) < 30 && qAbs(c.green() - colour.green()) < 30
                    && qAbs(c.blue() - colour.blue()) < 30)
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    }

    /// The rows of the page rendered at `dpi`, from row `fromRow` down, that are black
    /// horizontal rules at least `minLength` pixels long (one entry per rule, its first row;
    /// coloured pictures are not black), and in `inkBelow` the first inked row below the last.
    /// The boxes above the notes have full-width edges of their own: start below them.
    QVector<int> blackRules(const QString& pdf, int dpi, double minLength, int fromRow,
                            int* inkBelow = nullptr) const
    {
        const QString prefix = dir.filePath(QFileInfo(pdf).baseName() + "-rules");
        run("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", pdf, prefix});
        const QImage image = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
        QVector<int> rules;
        bool previous = false;
        int ink = -1;
        for (int y = std::max(0, fromRow); y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            int black = 0;
            for (int x = 0; x < image.width(); ++x)
                black += qRed(line[x]) < 100 && qGreen(line[x]) < 100 && qBlue(line[x]) < 100 ? 1 : 0;
            const bool rule = black >= minLength;
            if (rule && !previous) {
                rules << y;
                ink = -1;
            } else if (!rule && black > 0 && ink < 0 && !rules.isEmpty()) {
                ink = y;
            }
            previous = rule;
        }
        if (inkBelow)
            *inkBelow = ink;
        return rules;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QDesktopServices::setUrlHandler("file", &opened, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler("file");
        Printers::useSystemPrinters();
    }

    void init() { opened.urls.clear(); }

    // A4: one page, every text in reading order, the tables side by side, the pictures
    // side by side in the band, and the three signature captions on one baseline.
    void a4Page()
    {
        int dpi = 0;
        const QString pdf = render("a4.pdf", 0, contents(), &dpi);
        QVERIFY(!pdf.isEmpty());
        const QString info = run("pdfinfo", {pdf});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));

        const QString text = run("pdftotext", {"-layout", pdf, "-"});
        const QStringList order{"Pelorian Doppler Analysis", "Printed on: 15/06/2024", "Patient Information",
                                "Results", "Folder:", "AB 12.3", "Examination Date:", "15/06/2024",
                                "Full Name:", "ANNA SMITH", "Operator:", "OPERATOR ONE", "Date of Birth:", "20/03/1990",
                                "Probe SN:", "SN-0042", "ID no:", "42", "HPRN no:", "HP77", "Resistance Index:", "0.78",
                                "EDD:", "10/08/2024", "Pulsatility Index:", "1.23", "GA:", "32weeks, 0days (LMP)",
                                "S/D Ratio:", "4.50", "SF:", "30.6 cm", "Foetal Heart Rate:", "140", "RI-zscore:",
                                "Suggested Management", "Above 95th Percentile",
                                "- Refer for specialist obstetric opinion!", "These management guidelines",
                                "Halverdin et al", "nomogram.", "Additional Notes", "Patient reported reduced movements",
                                "Name", "Signature", "Date"};
        int at = 0;
        for (const QString& expected : order) {
            const int found = text.indexOf(expected, at);
            QVERIFY2(found >= 0, qPrintable("missing or out of order: " + expected + "\n" + text));
            at = found + expected.size();
        }
        QVERIFY(!text.contains("ID-NOT-PRINTED"));
        // The z-score of RI 0.78 at 32 weeks.
        QVERIFY(text.contains(QString::number(computeRiZScore(32.0, double(0.78f)), 'f', 2)));

        const QList<Word> list = words(pdf);
        const double width = pageWidthPts(pdf);
        QVERIFY(qAbs(width - 595.0) < 2);
        QVERIFY(find(list, "Results").xMin > width / 2 - 2);
        QVERIFY(find(list, "Examination").xMin > width / 2);
        QVERIFY(qAbs(find(list, "Folder:").yMin - find(list, "Examination").yMin) < 5);
        const Word name = find(list, "Name");
        QVERIFY(name.xMax < width * 0.3);
        QCOMPARE(find(list, "Signature").yMin, name.yMin);
        QVERIFY(find(list, "Signature").xMin > width * 0.35);
        const Word date = findLast(list, "Date");
        QCOMPARE(date.yMin, name.yMin);
        QVERIFY(date.xMin > width * 0.75);

        // The band: the spectrum picture on 65 % of the width, the nomogram on the rest, 250 px high.
        const double w = width / 72.0 * dpi - 2 * 10 / 25.4 * dpi;
        const QRect red = colourBox(pdf, dpi, Qt::red);
        const QRect blue = colourBox(pdf, dpi, Qt::blue);
        QVERIFY2(qAbs(red.height() - 250) <= 2, qPrintable(QString::number(red.height())));
        QVERIFY2(qAbs(red.width() - 0.65 * w) <= 3, qPrintable(QString::number(red.width())));
        QVERIFY(qAbs(blue.width() - (0.35 * w - 6)) <= 3);
        QCOMPARE(blue.top(), red.top());
        QVERIFY(qAbs(blue.left() - red.right() - 4) <= 2);
    }

    // Paper 100 mm wide: smaller fonts, the tables and pictures one under the other, and a
    // footer of two full-width rules with centred captions. Paper 130 mm wide has the
    // smaller fonts but the full-page arrangement.
    void narrowPages_data()
    {
        QTest::addColumn<double>("widthMm");
        QTest::addColumn<bool>("fullLayout");
        QTest::newRow("100mm") << 100.0 << false;
        QTest::newRow("130mm") << 130.0 << true;
    }
    void narrowPages()
    {
        QFETCH(double, widthMm);
        QFETCH(bool, fullLayout);
        int dpi = 0;
        const QString pdf = render(QString("narrow%1.pdf").arg(widthMm), widthMm, contents(), &dpi);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
        const QList<Word> list = words(pdf);
        const double width = pageWidthPts(pdf);

        // Title fonts: 16 pt instead of 20 pt on both.
        const QString a4 = render("a4fonts.pdf", 0, contents());
        const Word bigTitle = find(words(a4), "Pelorian");
        const Word title = find(list, "Pelorian");
        QVERIFY2((title.yMax - title.yMin) / (bigTitle.yMax - bigTitle.yMin) < 0.9, "smaller title font");

        const Word examination = find(list, "Examination");
        if (fullLayout) {
            QVERIFY(examination.xMin > width / 2);
            QVERIFY(find(list, "Signature").xMin > width * 0.35);
            return;
        }
        QVERIFY(examination.xMin < 20);
        QVERIFY(examination.yMin > find(list, "SF:").yMin);
        const Word caption = find(list, "Name");
        QCOMPARE(find(list, "&").yMin, caption.yMin);
        const Word signature = find(list, "Signature");
        QVERIFY(qAbs((caption.xMin + signature.xMax) / 2 - width / 2) < 3);
        const Word date = findLast(list, "Date");
        QVERIFY(date.yMin > caption.yMin);
        QVERIFY(qAbs((date.xMin + date.xMax) / 2 - width / 2) < 3);

        // Pictures stacked over the full width, 125 px each.
        const double w = width / 72.0 * dpi - 2 * 3 / 25.4 * dpi;
        const QRect red = colourBox(pdf, dpi, Qt::red);
        const QRect blue = colourBox(pdf, dpi, Qt::blue);
        QVERIFY(qAbs(red.height() - 125) <= 2);
        QVERIFY(qAbs(red.width() - w) <= 3);
        QVERIFY(qAbs(blue.top() - red.bottom() - 1) <= 2);
        QVERIFY(qAbs(blue.width() - red.width()) <= 2);
    }

    // Ruled lines fill the room the notes leave above the footer; notes that run past the
    // page end leave none.
    void ruledLines_data()
    {
        QTest::addColumn<int>("noteWords");
        QTest::addColumn<bool>("ruled");
        QTest::newRow("short_notes") << 5 << true;
        QTest::newRow("notes_past_the_page") << 1500 << false;
    }
    void ruledLines()
    {
        QFETCH(int, noteWords);
        QFETCH(bool, ruled);
        ReportContents c = contents();
        QStringList notes;
        for (int i = 0; i < noteWords; ++i)
            notes << QString("word%1").arg(i);
        c.notes = notes.join(' ');
        int dpi = 0;
        const QString pdf = render(QString("ruled%1.pdf").arg(noteWords), 0, c, &dpi);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
        const double w = pageWidthPts(pdf) / 72.0 * dpi - 2 * 10 / 25.4 * dpi;
        int footer = -1;
        const int notesHeading = int(std::ceil(find(words(pdf), "Notes").yMax / 72.0 * dpi));
        const QVector<int> rules = blackRules(pdf, dpi, 0.95 * w, notesHeading, &footer);
        if (ruled) {
            // The lines fill the room: evenly spaced, and no room for one more above the footer,
            // whatever the fonts make of the text above them. Below the last line the report keeps
            // under 2 x 5 + 35 units free, then 2 x 5 + 50 up to the signature lines: 105 units
            // in all, three line pitches of 35.
            QVERIFY2(rules.size() >= 2, qPrintable(QString::number(rules.size())));
            const int pitch = rules[1] - rules[0];
            for (int i = 2; i < rules.size(); ++i)
                QVERIFY(qAbs(rules[i] - rules[i - 1] - pitch) <= 1);
            QVERIFY(footer > rules.last());
            QVERIFY2(footer - rules.last() < 3 * pitch,
                     qPrintable(QString("%1 px left below the last line, pitch %2").arg(footer - rules.last()).arg(pitch)));
        } else {
            QCOMPARE(rules.size(), 0);
        }
    }

    // Realistic long names, a long operator and a long advice heading: every word stays on the
    // page and clear of every other word, on a full page and on narrow (receipt) paper.
    void longTextsStayApart_data()
    {
        QTest::addColumn<double>("widthMm");
        QTest::newRow("a4") << 0.0;
        QTest::newRow("130mm") << 130.0;
        QTest::newRow("100mm") << 100.0;
        QTest::newRow("80mm") << 80.0;
    }
    void longTextsStayApart()
    {
        QFETCH(double, widthMm);
        ReportContents c = contents();
        c.patient.folder = "MATERNITY WARD 7 FOLDER 2024-000123";
        c.patient.name = "NOMVULA THANDEKA PRECIOUS";
        c.patient.surname = "KHUMALO-DLAMINI-MTHEMBU";
        c.patient.hprn = "HPRN-4471-2209-8812-0031";
        c.examiner = "SISTER NOKUTHULA MAGDALENE VAN DER WESTHUIZEN";
        c.probeSerial = "PELO-USB-2024-000017-REV-C";
        c.recommendation.heading = "RI >= 0.70 (Unknown GA)";
        c.recommendation.steps = QStringList{"Refer for specialist opinion!"};
        const QString pdf = render(QString("long%1.pdf").arg(widthMm), widthMm, c);
        QVERIFY(!pdf.isEmpty());
        QVERIFY(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
        const QSizeF page = pageSizePts(pdf);
        const QList<Word> list = words(pdf);
        // Wrapped or not, every character of the long values is printed (pdftotext joins a
        // word broken after a hyphen, so blanks and hyphens are left out of the comparison).
        const QRegularExpression gaps("[\\s-]");
        const QString text = run("pdftotext", {pdf, "-"}).remove(gaps);
        for (QString part : {c.patient.name, c.patient.surname, c.examiner, c.patient.folder, c.patient.hprn})
            QVERIFY2(text.contains(part.remove(gaps)), qPrintable(part + " not printed whole"));

        // Glyph boxes of neighbouring lines may touch; a real overprint covers far more.
        const double slack = 1.0;
        for (int i = 0; i < list.size(); ++i) {
            const Word& a = list[i];
            QVERIFY2(a.xMin >= 0 && a.yMin >= 0 && a.xMax <= page.width() && a.yMax <= page.height(),
                     qPrintable(QString("%1 leaves the page").arg(a.text)));
            for (int j = i + 1; j < list.size(); ++j) {
                const Word& b = list[j];
                const double across = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
                const double down = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
                QVERIFY2(across <= slack || down <= slack, qPrintable(QString("%1 overlaps %2").arg(a.text, b.text)));
            }
        }
    }

    // An empty patient, a normal result and a gestational age outside 24 to 40 weeks;
    // long notes wrap at spaces.
    void contentEdges()
    {
        ReportContents c = contents();
        c.patient = PatientDetails();
        c.recommendation.heading = "Normal Result";
        c.recommendation.steps.clear();
        QStringList many;
        for (int i = 0; i < 60; ++i)
            many << QString("note%1").arg(i);
        c.notes = many.join(' ');
        const QString pdf = render("edges.pdf", 0, c);
        QVERIFY(!pdf.isEmpty());
        const QString text = run("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(text.contains("No Information Available"));
        QVERIFY(!text.contains("Folder:"));
        QVERIFY(text.contains("1000.00"));
        const QString management = text.mid(text.indexOf("Suggested Management"));
        QVERIFY(management.indexOf("Normal Result") < management.indexOf("These management"));
        QVERIFY(!management.left(management.indexOf("These management")).contains("- "));
        const QList<Word> list = words(pdf);
        QVERIFY(find(list, "note59").yMin > find(list, "note0").yMin);
        for (int i = 0; i < 60; ++i)
            QVERIFY(!find(list, QString("note%1").arg(i)).text.isEmpty());
    }

    void unwritableOutput()
    {
        QPrinter* printer = pdfPrinter("/proc/no-such-dir/report.pdf", 0);
        ExamReport report(printer, patient(), DopplerIndices(), ReportPicture(), ReportPicture(),
                          "", "", ManagementRecommendation(), "");
        QVERIFY(!report.print());
    }

    // The print command without a main window: to a named printer, or to a PDF.
    void printCommand_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("toPrinter");
        QTest::newRow("no_printer_setting") << QStringList{"Office"} << "" << false;
        QTest::newRow("printer_not_installed") << QStringList{"Office"} << "office" << false;
        QTest::newRow("installed_printer") << QStringList{"Lab", "Office"} << "Office" << true;
    }
    void printCommand()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, setting);
        QFETCH(bool, toPrinter);
        QTemporaryDir out;
        Printers::offerForTesting(installed, out.path());
        prompter.calls.clear();
        const QString printDirectory = out.filePath("Documents/PelorianPrintedDocuments");
        const ReportOutcome outcome = printReport(contents(), setting, printDirectory, nullptr,
                                                  prompter);
        QVERIFY(outcome.printed);
        if (toPrinter) {
            QCOMPARE(outcome.printerName, setting);
            QVERIFY(QFileInfo::exists(out.filePath(setting + ".pdf")));
            QCOMPARE(prompter.calls.size(), 1);
            QCOMPARE(prompter.calls[0].title, QString("Printing..."));
            QCOMPARE(prompter.calls[0].text, "Report printed successfully to: " + setting);
            QVERIFY(opened.urls.isEmpty());
            return;
        }
        QVERIFY(outcome.printerName.isEmpty());
        QVERIFY2(QRegularExpression("/Documents/PelorianPrintedDocuments/AB_123_20240615_\\d{6}\\.pdf$")
                     .match(outcome.pdfPath)
                     .hasMatch(),
                 qPrintable(outcome.pdfPath));
        QVERIFY(QFileInfo::exists(outcome.pdfPath));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(outcome.pdfPath)});
        QVERIFY(prompter.calls.isEmpty());
    }

    void printCommandFails()
    {
        QTemporaryDir out;
        Printers::offerForTesting({}, out.path());
        QFile blocker(out.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        prompter.calls.clear();
        QTest::ignoreMessage(QtWarningMsg, "Failed to create the print directory");
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^The report file cannot be kept from other users: "));
        const ReportOutcome outcome = printReport(contents(), "", out.filePath("blocked/sub"),
                                                  nullptr, prompter);
        QVERIFY(!outcome.printed);
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls[0].title, QString("Printing failed"));
        QCOMPARE(prompter.calls[0].text, QString("The report failed to print"));
        QCOMPARE(prompter.calls[0].kind, ScriptedPrompter::Kind::Critical);
        QVERIFY(opened.urls.isEmpty());
    }

    // The PDF names the patient: owner-only, and so is each folder made for it; a folder the
    // user chose keeps its permissions.
    void reportFileIsOwnerOnly_data()
    {
        QTest::addColumn<bool>("chosenFolder");
        QTest::newRow("folders_made") << false;
        QTest::newRow("chosen_folder") << true;
    }
    void reportFileIsOwnerOnly()
    {
        QFETCH(bool, chosenFolder);
        QTemporaryDir out;
        Printers::offerForTesting({}, out.path());
        const QString documents = out.filePath("Documents");
        const QString printDirectory = documents + "/PelorianPrintedDocuments";
        if (chosenFolder) {
            QVERIFY(QDir().mkpath(printDirectory));
            QVERIFY(QFile::setPermissions(printDirectory, QFile::Permissions(0x7755)));
        }
        const ReportOutcome outcome = printReport(contents(), "", printDirectory, nullptr,
                                                  prompter);
        QVERIFY(outcome.printed);
        QCOMPARE(fileMode(outcome.pdfPath), QString("0600"));
        QFile pdf(outcome.pdfPath);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-" && pdf.size() > 1000);
        QCOMPARE(fileMode(printDirectory), QString(chosenFolder ? "0755" : "0700"));
        QCOMPARE(fileMode(documents), QString(chosenFolder ? "0755" : "0700"));
    }

    // The folder part of recording and report names.
    void fileNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("blanks_and_dots") << "AB 12.3" << "AB_123_20240615_";
        QTest::newRow("hash_underscore") << "A#B_C" << "A#B_C_20240615_";
        QTest::newRow("separators") << "../../etc/x" << "etcx_20240615_";
        QTest::newRow("backslash_control") << "a\\b\nc" << "abc_20240615_";
        QTest::newRow("no_details") << "" << "No_Name_20240615_";
    }
    void fileNames()
    {
        QFETCH(QString, folder);
        QFETCH(QString, prefix);
        PatientDetails p;
        p.folder = folder;
        const QString name = recordingFileName(p, "wav");
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(prefix) + "\\d{6}\\.wav$").match(name).hasMatch(),
                 qPrintable(name));
        QCOMPARE(fileNamePart("..hidden.file"), QString("hidden.file"));
    }

    // The pictures are drawn from the plots for their boxes on the page: their axis texts are
    // printed as text of at least about 6 pt, in the proportions of their font (neither squeezed
    // nor stretched), inside the picture band, on A4 and on 80 mm paper. The plots' print modes
    // and fonts are as before afterwards, and neither plot needs to be shown.
    void plotPictures_data()
    {
        QTest::addColumn<double>("widthMm");
        QTest::newRow("a4") << 0.0;
        QTest::newRow("80mm") << 80.0;
    }
    void plotPictures()
    {
        QFETCH(double, widthMm);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* points = new PointsPlot("Spectrum", 25.0, &window, PlotPalette());
        auto* nomogram = new NomogramPlot("Nomogram", &window, NomogramPlot::GestationalAgeMode);
        layout->addWidget(points);
        layout->addWidget(nomogram);
        nomogram->setRange(24, 40);
        nomogram->setPoint(QPointF(32.0, 0.78), false);
        // The wide screen shapes that a stretched screen picture came from.
        window.resize(1600, 900);
        window.show();
        points->hide();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QFont screenFont = nomogram->axisFont(QwtPlot::xBottom);

        const ReportPictures pictures = reportPictures(points, nomogram);
        ReportContents c = contents();
        c.pointsImage = pictures.points;
        c.nomogramImage = pictures.nomogram;
        const QString pdf = render(QString("plots%1.pdf").arg(widthMm), widthMm, c);
        QVERIFY(!pdf.isEmpty());
        // Kept beside the test for a look by eye.
        const QString kept = QDir::current().filePath(
            QString("report_plots_%1.pdf").arg(QTest::currentDataTag()));
        QFile::remove(kept);
        QVERIFY(QFile::copy(pdf, kept));
        QVERIFY(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
        QVERIFY(!points->isPrintMode());
        QVERIFY(!nomogram->isPrintMode());
        QCOMPARE(nomogram->axisFont(QwtPlot::xBottom), screenFont);
        QVERIFY(!points->isVisible());

        const QList<Word> list = words(pdf);
        const Word management = find(list, "Suggested");
        // Axis titles and labels of both pictures, read back as text.
        for (const QString& text :
             {QStringLiteral("Time"), QStringLiteral("GA"), QStringLiteral("(weeks)"),
              QStringLiteral("24"), QStringLiteral("40")}) {
            const Word word = findLast(list, text);
            QVERIFY2(!word.text.isEmpty(), qPrintable(text + " not printed as text"));
            const double height = word.yMax - word.yMin;
            QVERIFY2(height >= 6.0, qPrintable(QString("%1: %2 pt").arg(text).arg(height)));
            QVERIFY2(word.yMax < management.yMin, qPrintable(text + " below the picture band"));
        }
        // The proportions of the text: a title is as wide, in points, as its font makes it at
        // the print size, within a tenth (a picture stretched into its box would change it).
        const Word title = findLast(list, "(weeks)");
        QFont font = nomogram->axisTitle(QwtPlot::xBottom).font();
        font.setPointSize(kReportAxisPointSize);
        QImage fine(10, 10,
                    QImage::Format_RGB32); // fine enough that hinting does not round the widths
        fine.setDotsPerMeterX(int(1200 / 0.0254));
        fine.setDotsPerMeterY(int(1200 / 0.0254));
        const double expected = QFontMetricsF(font, &fine).horizontalAdvance("(weeks)") * 72.0
            / 1200.0;
        const double printed = title.xMax - title.xMin;
        QVERIFY2(qAbs(printed / expected - 1.0) < 0.1,
                 qPrintable(QString("%1 pt vs %2 pt").arg(printed).arg(expected)));
    }
};

QTEST_MAIN(TestExamReport)
#include "tst_examreport.moc"
