// The whole road of one examination on a real X server, against the simulated original probe:
// start, connect, RECORD with the patient entered, STOP, go to the best section, the indices
// against the simulator's flow, a note, SAVE, the outcome, the WAV and the row read back, PRINT
// to PDF, and the anonymised register handed to the upload program at close. A second run
// unplugs the probe while recording.
#include "app/programstart.h"
#include "database/peloriandatabase.h"
#include "probe/pelorianmanager.h"
#include "records/patientdialog.h"
#include "resources/pelorianresources.h"
#include "tests/mainwindow/windowfixture.h"
#include "tools/probesim/probesimulator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <sndfile.h>

#include <memory>

namespace {

// The simulator's flow: 1200 Hz systolic, 480 Hz diastolic, 140 beats a minute.
constexpr double kSimulatedRi = (1200.0 - 480.0) / 1200.0;
constexpr double kSimulatedHeartRate = 140.0;

// Answers the dialogs the window opens on the road: the patient dialog (a new patient and
// today's session) and the outcome dialog.
class DialogAnswerer : public QObject
{
public:
    explicit DialogAnswerer(int outcomeIndex)
        : outcome(outcomeIndex)
    {
        connect(&timer, &QTimer::timeout, this, [this] { answer(); });
        timer.start(50);
    }

    QStringList answered;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* patient = qobject_cast<PatientDialog*>(modal)) {
            answered << "PatientDialog";
            type(patient, "lineEditFolderNumber", "JRN-7");
            type(patient, "lineEditName", "nomsa");
            type(patient, "lineEditSurname", "dlamini");
            date(patient, "dateEditDateOfBirth", QDate(1996, 5, 14));
            patient->accept();
            date(patient, "dateEditEstimatedDeliveryDate", QDate::currentDate().addDays(60));
            patient->findChild<QRadioButton*>("rBtnEus")->click();
            type(patient, "lineEditSymphysisFundal", "31");
            patient->accept();
        } else if (modal && modal->inherits("OutcomeDialog")) {
            answered << "OutcomeDialog";
            modal->findChild<QComboBox*>("comboBox")->setCurrentIndex(outcome);
            modal->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            answered << dialog->metaObject()->className();
            dialog->accept();
        }
    }

    static void type(QWidget* dialog, const char* name, const QString& text)
    {
        auto* edit = dialog->findChild<QLineEdit*>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    static void date(QWidget* dialog, const char* name, const QDate& value)
    {
        auto* edit = dialog->findChild<QDateEdit*>(name);
        edit->setDate(value);
        emit edit->editingFinished();
    }

    QTimer timer;
    int outcome;
};

QString artefact(const QString& name)
{
    return QStringLiteral(PELORIAN_JOURNEY_ARTEFACTS) + QLatin1Char('/') + name;
}

// The first number of a label such as "<b>RI</b> = 0.58".
double number(const QString& text)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+(\\.\\d+)?)")).match(text);
    return m.hasMatch() ? QLocale::c().toDouble(m.captured(1)) : -1.0;
}

} // namespace

class TestJourney : public QObject
{
    Q_OBJECT

private:
    QString uploadCopy;

    // The upload program stands beside this test program: it keeps a copy of what it is given.
    void writeUploadStandIn()
    {
        const QString path = QCoreApplication::applicationDirPath() + "/upload_to_gcloud_fn";
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\ncp \"$1\" \"$JOURNEY_UPLOAD_COPY\" && echo \"uploaded $1\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }

    static void click(WindowFixture& f, const char* button)
    {
        QAbstractButton* b = f.widget<QAbstractButton>(button);
        QVERIFY2(b && b->isEnabled(), button);
        b->click();
    }

private slots:
    void initTestCase()
    {
        // The window's images, as the program loads them: the screenshots show the icons and the
        // nomogram's result marks.
        initPelorianResources();
        registerDoubleMapMetaType();
        writeUploadStandIn();
        QDir().mkpath(QStringLiteral(PELORIAN_JOURNEY_ARTEFACTS));
    }

    void wholeRoad()
    {
        WindowFixture f;
        f.settings.insert("CloudEnabled", true);
        f.settings.insert("AdvancedUIVisible", false);
        f.settings.insert("Printer", "");
        f.settings.insert("PrintDirectory", f.home.filePath("printed"));
        QTemporaryDir uploads;
        uploadCopy = uploads.filePath("received.xlsx");
        qputenv("JOURNEY_UPLOAD_COPY", uploadCopy.toUtf8());

        ProbeSimulator::Options options;
        options.mode = ProbeSimulator::Mode::ORIG;
        ProbeSimulator simulator(options);
        QVERIFY(simulator.plug());

        MainWindow& window = f.open();
        window.resize(1920, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(manager(f)->probe()->isConnected(), 15000);
        QCOMPARE(f.state(), QStringLiteral("Startup"));

        DialogAnswerer answerer(1);
        click(f, "btnRecord"); // no patient yet: only the patient dialog
        QTRY_VERIFY_WITH_TIMEOUT(answerer.answered.contains("PatientDialog"), 10000);
        if (f.state() != QLatin1String("Recording"))
            click(f, "btnRecord");
        QTRY_COMPARE_WITH_TIMEOUT(f.state(), QStringLiteral("Recording"), 10000);
        QTest::qWait(8000);
        QVERIFY(window.grab().save(artefact("journey_recording.png")));
        click(f, "btnRecord"); // STOP
        QTRY_COMPARE_WITH_TIMEOUT(f.state(), QStringLiteral("PostRecording"), 10000);

        click(f, "btnGotoBest");
        QTRY_VERIFY_WITH_TIMEOUT(!f.widget<QLabel>("lblRiValue")->text().isEmpty(), 10000);
        const double ri = number(f.widget<QLabel>("lblRiValue")->text());
        const double heartRate = number(f.widget<QLabel>("lblFhrValue")->text());
        QVERIFY2(qAbs(ri - kSimulatedRi) < 0.06, qPrintable(f.widget<QLabel>("lblRiValue")->text()));
        QVERIFY2(qAbs(heartRate - kSimulatedHeartRate) < 8, qPrintable(f.widget<QLabel>("lblFhrValue")->text()));

        QTest::keyClicks(f.widget<QLineEdit>("note_edit"), "journey note");
        click(f, "btnSave");
        QTRY_COMPARE_WITH_TIMEOUT(f.state(), QStringLiteral("Results"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(answerer.answered.contains("OutcomeDialog"), 30000);
        QVERIFY(window.grab().save(artefact("journey_results.png")));
        // The results with the history open, on a full-size and a small screen.
        click(f, "btnShowHideResultHistory");
        for (const QSize size : {QSize(1920, 1000), QSize(1280, 720)}) {
            window.resize(size);
            QTRY_COMPARE(window.size(), size);
            QTest::qWait(300);
            QVERIFY(window.grab().save(artefact(
                QStringLiteral("journey_history_%1x%2.png").arg(size.width()).arg(size.height()))));
        }
        window.resize(1920, 1000);

        // The WAV, read back with libsndfile.
        const QStringList wavs = QDir(WindowFixture::audioFilesDir()).entryList({"*.wav"}, QDir::Files);
        QCOMPARE(wavs.size(), 1);
        QVERIFY(wavs.first().startsWith("JRN-7_"));
        const QString wavPath = QDir(WindowFixture::audioFilesDir()).filePath(wavs.first());
        SF_INFO info{};
        SNDFILE* sound = sf_open(QFile::encodeName(wavPath).constData(), SFM_READ, &info);
        QVERIFY(sound);
        QCOMPARE(info.channels, 2);
        QCOMPARE(info.samplerate, 32000);
        QVERIFY(info.frames >= 4 * 32000);
        QCOMPARE(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        sf_close(sound);

        // PRINT to PDF: the text holds the patient and the RI.
        click(f, "btnPrint");
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(f.home.filePath("printed")).entryList({"*.pdf"}, QDir::Files).isEmpty(), 20000);
        const QString pdf = QDir(f.home.filePath("printed"))
                                .filePath(QDir(f.home.filePath("printed")).entryList({"*.pdf"}, QDir::Files).first());
        QProcess pdftotext;
        pdftotext.start("pdftotext", {pdf, "-"});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QFile::remove(artefact("journey_report.pdf"));
        QVERIFY(QFile::copy(pdf, artefact("journey_report.pdf")));
        QVERIFY2(text.contains("DLAMINI", Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(text.contains(QString::number(ri, 'f', 2)), qPrintable(text));

        // Close: the register goes to the upload program and is gone afterwards.
        f.close();
        QVERIFY(QFile::exists(uploadCopy));
        QProcess unzip;
        unzip.start("python3", {"-c", "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                                      "print(''.join(z.read(n).decode('utf-8','replace') for n in z.namelist()))",
                                uploadCopy});
        QVERIFY(unzip.waitForFinished(30000));
        const QString workbook = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY(workbook.contains(">Jane<") && workbook.contains(">Doe<"));
        QVERIFY(!workbook.contains("DLAMINI", Qt::CaseInsensitive));

        // The row, through the library, with the note and the chosen outcome.
        PelorianDatabase db(f.dataDir() + "/pelorian.sqlite3");
        const QVariantMap row = db.getResult(wavs.first());
        QVERIFY(!row.isEmpty());
        QCOMPARE(row.value("outcome").toInt(), 1);
        QCOMPARE(row.value("note").toString(), QStringLiteral("journey note"));
        QVERIFY(qAbs(row.value("resistance_index").toDouble() - kSimulatedRi) < 0.06);
        qunsetenv("JOURNEY_UPLOAD_COPY");
    }

    void probeUnpluggedWhileRecording()
    {
        WindowFixture f;
        ProbeSimulator::Options options;
        options.mode = ProbeSimulator::Mode::ORIG;
        ProbeSimulator simulator(options);
        QVERIFY(simulator.plug());
        f.open();
        QTRY_VERIFY_WITH_TIMEOUT(manager(f)->probe()->isConnected(), 15000);

        DialogAnswerer answerer(0);
        click(f, "btnRecord");
        QTRY_VERIFY_WITH_TIMEOUT(answerer.answered.contains("PatientDialog"), 10000);
        if (f.state() != QLatin1String("Recording"))
            click(f, "btnRecord");
        QTRY_COMPARE_WITH_TIMEOUT(f.state(), QStringLiteral("Recording"), 10000);
        QTest::qWait(5000);

        simulator.unplug();
        // The loss shows, and what was recorded stays for the examiner.
        QTRY_COMPARE_WITH_TIMEOUT(f.state(), QStringLiteral("PostRecording"), 15000);
        QVERIFY(f.widget<QAbstractButton>("btnSave")->isEnabled());
        QVERIFY(manager(f)->getRecordedEnvelopes(0, 7500)[0].size() > 3 * 125);

        QVERIFY(simulator.plug());
        QTRY_VERIFY_WITH_TIMEOUT(manager(f)->probe()->isConnected(), 30000);
        QCOMPARE(f.state(), QStringLiteral("PostRecording"));
    }

private:
    static PelorianManager* manager(WindowFixture& f) { return f.window->findChild<PelorianManager*>(); }
};

QTEST_MAIN(TestJourney)
#include "tst_journey.moc"
