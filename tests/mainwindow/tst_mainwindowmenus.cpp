/*
 * Exercises the main window's Options, User Manual and About actions against a fresh WindowFixture
 * for each test. init opens the window and writes a patient, a session and a result straight
 * through SQL, so the history table shows that row only after the database is reloaded. runOptions
 * drives the modal options dialogs from a polling timer and hands each newly shown dialog the next
 * scripted step. The fixture's prompter supplies the directory and button answers and records
 * every question. The fixture's opened list records the URLs the window opens.
 */
#include "app/optionsdialog.h"
#include "tests/mainwindow/windowfixture.h"

#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

#include <deque>
#include <functional>

class TestMainWindowMenus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void optionsAcceptedUnchangedReopensTheDatabase();
    void newLoggingDirectoryGetsItsOwnDatabase();
    void failedDatabaseSwitchIsReportedAndAskedAgain();
    void manualFollowsTheProbe_data();
    void manualFollowsTheProbe();
    void aboutBoxDefaultsToOk_data();
    void aboutBoxDefaultsToOk();

private:
    // Runs the options menu entry; each options dialog that opens gets the next step.
    void runOptions(std::deque<std::function<void(OptionsDialog&)>> steps);
    // The slot asks the prompter for a directory, so the caller must queue a path in
    // prompter.paths first.
    static void chooseLoggingDirectory(OptionsDialog& dialog) { QMetaObject::invokeMethod(&dialog, "on_btnSelectLoggingDir_clicked"); }
    // What the window and its options dialog asked (the facility list beside the program opens
    // without a note).
    QStringList asked() const { return f->prompter.asked(); }
    int historyRows() const { return f->widget<QTableView>("tableView")->model()->rowCount(); }

    // Created in init and destroyed in cleanup, so no window or database outlives a test.
    std::unique_ptr<WindowFixture> f;
};

void TestMainWindowMenus::init()
{
    f = std::make_unique<WindowFixture>();
    f->open();
    // This insert goes through the default connection and not the history model, so the model does
    // not see it yet.
    QSqlQuery seed(QSqlDatabase::database());
    QVERIFY(seed.exec("INSERT INTO patient (id, folder, name, surname) VALUES (1, 'F001', 'Anna', 'Smith')"));
    QVERIFY(seed.exec("INSERT INTO session (id, patient_id, date) VALUES (1, 1, '2024-04-02')"));
    QVERIFY(seed.exec("INSERT INTO result (id, session_id, filename, time) VALUES (1, 1, 'F001.wav', '08:30:00')"));
}

void TestMainWindowMenus::cleanup()
{
    f.reset();
}

void TestMainWindowMenus::runOptions(std::deque<std::function<void(OptionsDialog&)>> steps)
{
    // The options action blocks in a modal loop, and this timer keeps firing inside that loop
    // every 20 ms to find the dialog.
    QTimer poll;
    poll.setInterval(20);
    OptionsDialog* last = nullptr;
    connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        // Remembering the last dialog handled gives each dialog a single step even though the
        // timer fires many times while it stays open.
        if (!dialog || dialog == last || steps.empty())
            return;
        last = dialog;
        // The step is copied before pop_front destroys the front element.
        const auto step = steps.front();
        steps.pop_front();
        step(*dialog);
    });
    poll.start();
    QVERIFY(f->call("on_actionOptions_triggered"));
    // An empty queue means every step ran, so at least that many dialogs opened.
    QVERIFY(steps.empty());
}

void TestMainWindowMenus::optionsAcceptedUnchangedReopensTheDatabase()
{
    // The row was written behind the history's back: only the reload after the options shows it.
    QCOMPARE(historyRows(), 0);
    runOptions({[](OptionsDialog& d) { d.done(QDialog::Accepted); }});
    QCOMPARE(historyRows(), 1);
    // Accepting without changes raises no prompt.
    QCOMPARE(asked(), QStringList());
}

void TestMainWindowMenus::newLoggingDirectoryGetsItsOwnDatabase()
{
    const QString other = f->home.filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(other));
    f->prompter.paths.push_back(other);
    runOptions({[](OptionsDialog& d) {
        chooseLoggingDirectory(d);
        d.done(QDialog::Accepted);
    }});
    // The new directory gets a fresh, empty database, so its history has no rows.
    QCOMPARE(historyRows(), 0);
    QVERIFY(QFileInfo::exists(other + QStringLiteral("/pelorian.sqlite3")));
    f->close();
    // The chosen directory is written to the settings only when the window closes.
    QCOMPARE(WindowFixture::savedSettings().value("LoggingDirectory").toString(), other);
}

void TestMainWindowMenus::failedDatabaseSwitchIsReportedAndAskedAgain()
{
    // A directory under a plain file can hold no database.
    const QString plainFile = f->home.filePath(QStringLiteral("plain"));
    QFile file(plainFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The path runs through a regular file, so no directory can be created there.
    const QString unusable = plainFile + QStringLiteral("/logs");
    f->prompter.paths.push_back(unusable);
    bool askedAgain = false;
    runOptions({[](OptionsDialog& d) {
                    chooseLoggingDirectory(d);
                    d.done(QDialog::Accepted);
                },
                [&askedAgain](OptionsDialog& d) {
                    askedAgain = true;
                    d.reject();
                }});
    QVERIFY(askedAgain);
    // Each entry reads "title|text": first the folder chooser, starting in the data directory,
    // then the database error.
    QCOMPARE(asked(), QStringList({"Select Logging Directory|" + WindowFixture::dataDir(),
                                   "Database|The database could not be opened in " + unusable
                                       + ".\nPlease choose another logging directory."}));
    // The old database is open again: the history lists its rows and writing works.
    QCOMPARE(historyRows(), 1);
    QSqlQuery write(QSqlDatabase::database());
    QVERIFY(write.exec("UPDATE result SET note = 'still open' WHERE id = 1"));
    f->close();
    // The failed switch leaves the saved directory unchanged.
    QCOMPARE(WindowFixture::savedSettings().value("LoggingDirectory").toString(), WindowFixture::dataDir());
}

void TestMainWindowMenus::manualFollowsTheProbe_data()
{
    QTest::addColumn<bool>("original");
    QTest::addColumn<QString>("manual");
    QTest::newRow("usb_or_bluetooth") << false << "6515-WXR002-0000-MAN Rev 1.0.pdf";
    QTest::newRow("original_probe") << true << "6515-WXR001-0000-MAN Rev 13 Original Probe.pdf";
}

void TestMainWindowMenus::manualFollowsTheProbe()
{
    QFETCH(bool, original);
    QFETCH(QString, manual);
    // The mode reported by the connected probe decides which manual file is opened.
    QVERIFY(f->call("handle_probeConnected", Q_ARG(OperationMode, original ? OperationMode::ORIG : OperationMode::USB)));
    QVERIFY(f->call("on_actionUserManual_triggered"));
    QCOMPARE(f->opened.urls.size(), 1);
    // The manual is looked for beside the application executable.
    QCOMPARE(f->opened.urls.first().toLocalFile(), QCoreApplication::applicationDirPath() + "/" + manual);
}

// The About box: Ok is the default button (Enter), Escape and the close take the last (Ok), and
// only "User Manual" opens the manual.
void TestMainWindowMenus::aboutBoxDefaultsToOk_data()
{
    // The choice is the button index the prompter returns, and -1 stands for closing the box.
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("manual");
    QTest::newRow("ok") << 2 << false;
    QTest::newRow("closed") << -1 << false;
    QTest::newRow("user_manual") << 0 << true;
}

void TestMainWindowMenus::aboutBoxDefaultsToOk()
{
    QFETCH(int, choice);
    QFETCH(bool, manual);
    f->prompter.choices = {choice};
    QVERIFY(f->call("on_actionAbout_triggered"));
    QCOMPARE(f->prompter.kinds(), QList<ScriptedPrompter::Kind>{ScriptedPrompter::Kind::Choose});
    const ScriptedPrompter::Call about = f->prompter.calls.first();
    QCOMPARE(about.buttons, QStringList({"User Manual", "Shortcuts", "Ok"}));
    // Index 2 is "Ok", the default button.
    QCOMPARE(about.defaultButton, 2);
    QCOMPARE(f->opened.urls.size(), manual ? 1 : 0);
}

QTEST_MAIN(TestMainWindowMenus)
#include "tst_mainwindowmenus.moc"
