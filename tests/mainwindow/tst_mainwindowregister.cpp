#include "records/databaseexporter.h"
#include "tests/mainwindow/windowfixture.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace {

// Stand-ins for the upload program beside this test program; each writes to $UPLOAD_LOG.
const char* const kLogging = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$UPLOAD_LOG\"\necho uploaded\n";
// kSlow records its own pid and then replaces itself with a sixty-second sleep through exec, so
// the recorded pid is the sleeping process the window has to end.
const char* const kSlow = "#!/bin/sh\necho $$ > \"$UPLOAD_LOG.pid\"\nexec sleep 60\n";
// kFailing logs its argument just as kLogging does, then writes an error to stderr and exits with
// status 3, so a handed-over path still shows in the log.
const char* const kFailing = "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$UPLOAD_LOG\"\necho 'no network' >&2\nexit 3\n";

QString uploadProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/upload_to_gcloud_fn");
}

// Removing first means a null script leaves no upload program at all, the missing_upload_program
// case; the owner-execute bit lets the window run the file as a program.
void installUploadProgram(const char* script)
{
    QFile::remove(uploadProgram());
    if (!script)
        return;
    QFile file(uploadProgram());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A missing log reads as an empty list, which the rows expecting no upload compare against; blank
// lines are dropped.
QStringList logLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A file where the registers folder goes, so that writing a workbook fails.
bool folderBlocker(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Looks the pid up under /proc, so this check depends on Linux; zero or negative pids count as
// gone.
bool processAlive(qint64 pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

class TestMainWindowRegister : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void exportHandsTheWrittenWorkbookOver_data();
    void exportHandsTheWrittenWorkbookOver();
    void onlyASuccessfulWriteIsHandedOver();
    void uploadThatOverrunsIsKilled();

private:
    // Presses "Export" and, once the export dialog runs, `inside` with it.
    void exportWith(const std::function<void(DatabaseExporter&)>& inside);
    static void generate(DatabaseExporter& dialog) { QMetaObject::invokeMethod(&dialog, "on_btn_generate_clicked"); }

    std::unique_ptr<WindowFixture> f;
    QString log;
};

void TestMainWindowRegister::init()
{
    f = std::make_unique<WindowFixture>();
    log = f->home.filePath(QStringLiteral("upload.log"));
    qputenv("UPLOAD_LOG", log.toUtf8());
}

void TestMainWindowRegister::cleanup()
{
    f.reset();
}

void TestMainWindowRegister::cleanupTestCase()
{
    QFile::remove(uploadProgram());
}

void TestMainWindowRegister::exportWith(const std::function<void(DatabaseExporter&)>& inside)
{
    bool ran = false;
    QTimer poll;
    poll.setInterval(20);
    // The 20 ms timer keeps firing inside the dialog's modal loop. ran makes `inside` run once,
    // even if it spins the event loop itself, and rejecting a dialog still open lets
    // on_btn_export_clicked return.
    connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<DatabaseExporter*>(QApplication::activeModalWidget());
        if (!dialog || ran)
            return;
        ran = true;
        inside(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    QVERIFY(f->call("on_btn_export_clicked"));
    // Fails when no DatabaseExporter ever became the active modal widget, so `inside` never ran.
    QVERIFY(ran);
}

void TestMainWindowRegister::exportHandsTheWrittenWorkbookOver_data()
{
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("press");
    QTest::addColumn<bool>("handedOver");
    // press says whether generate is clicked, handedOver whether the log must hold exactly the
    // written path; a failing upload still receives the path, while cloud off, a missing program
    // or no write leave the log empty.
    QTest::newRow("written_and_uploaded") << true << QByteArray(kLogging) << true << true;
    QTest::newRow("failing_upload_shows_nothing") << true << QByteArray(kFailing) << true << true;
    QTest::newRow("missing_upload_program") << true << QByteArray() << true << false;
    QTest::newRow("cloud_off") << false << QByteArray(kLogging) << true << false;
    QTest::newRow("closed_without_writing") << true << QByteArray(kLogging) << false << false;
}

void TestMainWindowRegister::exportHandsTheWrittenWorkbookOver()
{
    QFETCH(bool, cloud);
    QFETCH(QByteArray, script);
    QFETCH(bool, press);
    QFETCH(bool, handedOver);
    installUploadProgram(script.isEmpty() ? nullptr : script.constData());
    f->settings.insert("CloudEnabled", cloud);
    f->open();
    QString written;
    exportWith([&](DatabaseExporter& dialog) {
        // The dialog opens for the stored facility's parts.
        if (press) {
            generate(dialog);
            written = dialog.registerPath;
        }
    });
    QCOMPARE(logLines(log), handedOver ? QStringList{written} : QStringList());
    if (press) {
        QVERIFY(QFileInfo(written).isAbsolute());
        QVERIFY2(QFileInfo::exists(written), qPrintable(written));
        QVERIFY(written.contains("/Pelorian Registers/PelorianRegister_"));
    }
    // Every row, the failing upload included, must finish without any prompt from the window.
    QVERIFY(f->prompter.calls.isEmpty());
}

void TestMainWindowRegister::onlyASuccessfulWriteIsHandedOver()
{
    installUploadProgram(kLogging);
    f->settings.insert("CloudEnabled", true);
    f->open();
    // The registers folder cannot be made while a file holds its name.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QVERIFY(QDir().mkpath(desktop));
    const QString blocker = desktop + QStringLiteral("/Pelorian Registers");
    QVERIFY(folderBlocker(blocker));
    QString second;
    exportWith([&](DatabaseExporter& dialog) {
        generate(dialog);
        // The first generate cannot write: no path is kept and the dialog stays open, so the retry
        // after removing the blocker is the only path logged.
        QVERIFY(dialog.registerPath.isEmpty());
        QVERIFY(dialog.isVisible());
        QFile::remove(blocker);
        generate(dialog);
        second = dialog.registerPath;
    });
    QVERIFY(!second.isEmpty());
    QCOMPARE(logLines(log), QStringList{second});

    // A failed write and a closed dialog: nothing, not even the earlier workbook, is handed over.
    QFile::remove(log);
    // The earlier successful write made a real folder under that name, so it is removed before the
    // blocking file goes back.
    QVERIFY(QDir(blocker).removeRecursively());
    QVERIFY(folderBlocker(blocker));
    exportWith([&](DatabaseExporter& dialog) { generate(dialog); });
    QCOMPARE(logLines(log), QStringList());
}

void TestMainWindowRegister::uploadThatOverrunsIsKilled()
{
    installUploadProgram(kSlow);
    f->settings.insert("CloudEnabled", true);
    f->open();
    QElapsedTimer clock;
    clock.start();
    exportWith([&](DatabaseExporter& dialog) { generate(dialog); });
    const qint64 elapsed = clock.elapsed();
    // The script would sleep 60 s; export must return after at least 9.5 s but within 20 s, with
    // the sleeping process gone, so the window ends the upload itself.
    QVERIFY2(elapsed >= 9500 && elapsed < 20000, qPrintable(QString::number(elapsed)));
    const QStringList pid = logLines(log + ".pid");
    QCOMPARE(pid.size(), 1);
    QVERIFY(!processAlive(pid.first().toLongLong()));
}

QTEST_MAIN(TestMainWindowRegister)
#include "tst_mainwindowregister.moc"
