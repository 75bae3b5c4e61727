// An unsaved recording is never dropped without a question: every window action that would
// drop it asks "Discard recording?" first; No leaves the recording as it was, Yes lets the
// action go ahead. A saved recording goes without a question, and a new patient keeps it.
#include "mainwindow/mainwindow.h"

#include "plots/waveplot.h"
#include "probe/freqcalibdialog.h"
#include "probe/modeselectdialog.h"
#include "probe/pelorianmanager.h"
#include "probe/probecomms.h"
#include "probe/probelink.h"
#include "probe/settingsdialog.h"
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/recordingwindow.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

int resultCount()
{
    QSqlQuery query("SELECT COUNT(*) FROM result", QSqlDatabase::database());
    return query.next() ? query.value(0).toInt() : -1;
}

// What the examiner has of the recording: the window state, the live rings, the plot, the
// result shown and the patient it belongs to.
struct RecordingView {
    QString state;
    int batches = 0;
    std::vector<double> envelope;
    QString ri;
    QString folder;

    bool operator==(const RecordingView& other) const
    {
        return state == other.state && batches == other.batches && envelope == other.envelope
            && ri == other.ri && folder == other.folder;
    }
};

const QString kQuestionTitle = QStringLiteral("Discard recording?");

QStringList visibleWindows()
{
    QStringList names;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            names << window->metaObject()->className();
    return names;
}

} // namespace

class TestMainWindowDiscard : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingWindow> fixture;
    QTemporaryDir files;

    RecordingView view() const
    {
        return {fixture->state(), fixture->recordedBatches(),
                fixture->window->findChild<WavePlot*>()->buffer(ChannelI),
                fixture->widget<QLabel>("lblRiValue")->text(),
                fixture->widget<QLabel>("lblFolderValue")->text()};
    }

    // A stored result of the current patient with its recording in the recordings folder.
    QString storeResult()
    {
        QDir().mkpath(WindowFixture::audioFilesDir());
        const QString name = QStringLiteral("DC_1_stored.wav");
        if (!recordingfixture::writeFile(WindowFixture::audioFilesDir() + "/" + name,
                                         recordingfixture::dopplerWav(5.0)))
            return {};
        QSqlQuery insert(QSqlDatabase::database());
        insert.prepare("INSERT INTO result (session_id, filename, time, resistance_index, outcome) "
                       "VALUES ((SELECT MAX(id) FROM session), ?, '08:00:00', 0.6, 1)");
        insert.addBindValue(name);
        if (!insert.exec())
            return {};
        QMetaObject::invokeMethod(fixture->window.get(), "refreshTableView");
        return WindowFixture::audioFilesDir() + "/" + name;
    }

    // Runs `action` of the window; the file and folder choosers get `path`.
    void run(const QString& action, const QString& path)
    {
        fixture->prompter.paths = {path};
        if (action == "open") {
            fixture->press("btnOpen");
        } else if (action == "play_file") {
            fixture->press("btnPlay");
        } else if (action == "history_row") {
            auto* table = fixture->widget<QTableView>("tableView");
            QVERIFY(fixture->call("on_tableView_activated",
                                  Q_ARG(QModelIndex, table->model()->index(0, 3))));
        } else if (action == "history_menu") {
            auto* table = fixture->widget<QTableView>("tableView");
            QVERIFY(fixture->call(
                "on_tableView_customContextMenuRequested",
                Q_ARG(QPoint, table->visualRect(table->model()->index(0, 3)).center())));
        } else if (action == "import") {
            QVERIFY(fixture->call("on_actionAddToDatabase_triggered"));
        } else if (action == "close") {
            fixture->window->close();
        } else if (action == "exit") {
            fixture->widget<QAction>("actionExit")->trigger();
        }
    }

private slots:
    void init()
    {
        fixture = std::make_unique<RecordingWindow>();
        QVERIFY(fixture->start());
    }

    void cleanup() { fixture.reset(); }

    void asksBeforeDroppingAnUnsavedRecording_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action :
             {"open", "play_file", "history_row", "history_menu", "import", "close", "exit"})
            QTest::newRow(action) << QString(action);
    }

    void asksBeforeDroppingAnUnsavedRecording()
    {
        QFETCH(QString, action);
        QVERIFY(fixture->choosePatient("DC 1"));
        const QString stored = storeResult();
        QVERIFY(!stored.isEmpty());
        const int rows = resultCount();
        // What the action would go on to: a recording to open or play, a folder to import.
        QString path = files.filePath("other.wav");
        QVERIFY(recordingfixture::writeFile(path, recordingfixture::dopplerWav(6.0)));
        if (action == "import") {
            path = files.filePath("import");
            QVERIFY(QDir().mkpath(path));
            QVERIFY(recordingfixture::writeFile(
                path + "/V1A_090000.wav",
                recordingfixture::firstVersionRecording(firstversion::completeValues())));
        }
        QVERIFY(fixture->record(1.0));
        fixture->press("btnGotoBest");
        const RecordingView before = view();
        QCOMPARE(before.state, QString("PostRecording"));

        // No: the question is all that happens.
        fixture->prompter.calls.clear();
        fixture->prompter.answers = {false};
        run(action, path);
        QCOMPARE(fixture->prompter.calls.size(), 1);
        QCOMPARE(fixture->prompter.calls[0].kind, ScriptedPrompter::Kind::Question);
        QCOMPARE(fixture->prompter.calls[0].title, kQuestionTitle);
        QCOMPARE(fixture->prompter.calls[0].defaultAnswer, Prompter::Default::No);
        QVERIFY2(fixture->prompter.calls[0].text.startsWith("The recording has not been saved. "),
                 qPrintable(fixture->prompter.calls[0].text));
        QVERIFY(fixture->window->isVisible());
        QTest::qWait(100);
        QVERIFY(view() == before);
        QCOMPARE(resultCount(), rows);
        QVERIFY(!fixture->manager()->isPlaying());
        QVERIFY(!QApplication::activePopupWidget());

        // Yes: the action goes ahead.
        fixture->prompter.calls.clear();
        fixture->prompter.answers = {true};
        run(action, path);
        QCOMPARE(fixture->prompter.calls[0].title, kQuestionTitle);
        if (action == "open") {
            QCOMPARE(fixture->state(), QString("Results"));
            QCOMPARE(fixture->widget<QLabel>("lblFileName")->text(), path);
        } else if (action == "play_file") {
            QTRY_VERIFY(fixture->manager()->isPlaying());
            QCOMPARE(fixture->widget<QLabel>("lblFileName")->text(), path);
            fixture->press("btnPlay");
        } else if (action.startsWith("history")) {
            QCOMPARE(fixture->state(), QString("Results"));
            QCOMPARE(fixture->widget<QLabel>("lblFileName")->text(), stored);
        } else if (action == "import") {
            QCOMPARE(resultCount(), rows + 1);
            QCOMPARE(
                fixture->prompter.asked().last(),
                QString(
                    "Pelorian v1.0 file import|Successfully processed 1 files.\nImport complete."));
        } else {
            QVERIFY(!fixture->window->isVisible());
        }
        QCOMPARE(fixture->prompter.kinds().count(ScriptedPrompter::Kind::Question), 1);
    }

    void unsavedRecordingKeptByNoStillCountsAsUnsaved()
    {
        // After No the recording is the examiner's as before: RECORD still asks to overwrite it.
        QVERIFY(fixture->choosePatient("DC 2"));
        QVERIFY(fixture->record(1.0));
        fixture->prompter.answers = {false, false};
        fixture->press("btnOpen");
        fixture->press("btnRecord");
        QCOMPARE(fixture->prompter.asked().size(), 2);
        QVERIFY(fixture->prompter.asked()[1].startsWith("Overwrite recording?|"));
        // RECORD was pressed to start anew: Enter overwrites, unlike the discard question.
        QCOMPARE(fixture->prompter.calls[0].defaultAnswer, Prompter::Default::No);
        QCOMPARE(fixture->prompter.calls[1].defaultAnswer, Prompter::Default::Yes);
        QVERIFY(!fixture->manager()->isRecording());
    }

    void savedRecordingGoesWithoutAQuestion()
    {
        QVERIFY(fixture->choosePatient("DC 3"));
        QVERIFY(fixture->record(1.0));
        QMetaObject::invokeMethod(fixture->window.get(), "saveProcess", Q_ARG(bool, false));
        QCOMPARE(fixture->state(), QString("Results"));
        fixture->prompter.calls.clear();
        // Each chooser cancelled: only the actions' own steps run, and no question.
        fixture->press("btnOpen");
        fixture->press("btnPlay");
        QVERIFY(fixture->call("on_actionAddToDatabase_triggered"));
        QTRY_VERIFY(!fixture->manager()->isPlaying());
        fixture->window->close();
        QVERIFY(!fixture->window->isVisible());
        QCOMPARE(fixture->prompter.kinds().count(ScriptedPrompter::Kind::Question), 0);
    }

    // The question as the examiner meets it, in a real box: Enter and Escape keep the recording.
    void keysOnTheRealBoxKeepTheRecording_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
        QTest::newRow("escape") << int(Qt::Key_Escape);
    }
    void keysOnTheRealBoxKeepTheRecording()
    {
        QFETCH(int, key);
        QVERIFY(fixture->choosePatient("DC 5"));
        QVERIFY(fixture->record(1.0));
        fixture->press("btnGotoBest");
        const RecordingView before = view();
        fixture->window->setPrompter(Prompter::standard());
        QString asked;
        QTimer::singleShot(50, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->windowTitle();
                QTest::keyClick(box, Qt::Key(key));
            }
        });
        // Should the key be lost, Yes is pressed later, and the window shows it.
        QObject guard;
        QTimer::singleShot(3000, &guard, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        fixture->window->close();
        fixture->window->setPrompter(fixture->prompter);
        QCOMPARE(asked, kQuestionTitle);
        QVERIFY(fixture->window->isVisible());
        QVERIFY(view() == before);
    }

    // Exit ends the program whatever tool windows of the probe are open, after the one
    // question; No keeps the window and the tool windows as they were.
    void exitEndsTheProgramWithToolWindowsOpen_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void exitEndsTheProgramWithToolWindowsOpen()
    {
        QFETCH(bool, discard);
        QVERIFY(fixture->choosePatient("DC 6"));
        QVERIFY(fixture->record(1.0));
        Probe* probe = fixture->manager()->probe();
        ProbeComms* comms = fixture->manager()->probeController();
        probe->probelink()->settingsDialog()->showSettings();
        comms->freqCalibDialog()->show();
        probe->modeSelectDialog()->show();
        QTest::qWait(50);
        const QStringList open = visibleWindows();
        for (const char* tool : {"SettingsDialog", "FreqCalibDialog", "ModeSelectDialog", "MainWindow"})
            QVERIFY2(open.contains(tool), qPrintable(open.join(' ')));
        fixture->prompter.calls.clear();
        fixture->prompter.answers = {discard};

        if (!discard) {
            fixture->widget<QAction>("actionExit")->trigger();
            QCOMPARE(fixture->prompter.calls.size(), 1);
            QCOMPARE(visibleWindows(), open);
            return;
        }
        // The program's own loop: it ends by itself once no window is left, or here, later.
        bool endedByItself = true;
        QTimer::singleShot(0, [this] { fixture->widget<QAction>("actionExit")->trigger(); });
        QObject guard;
        QTimer::singleShot(5000, &guard, [&] {
            endedByItself = false;
            QCoreApplication::quit();
        });
        QApplication::exec();
        QVERIFY2(endedByItself, qPrintable(visibleWindows().join(' ')));
        QCOMPARE(visibleWindows(), QStringList());
        QCOMPARE(fixture->prompter.calls.size(), 1);
        QCOMPARE(fixture->prompter.calls[0].title, kQuestionTitle);
    }

    void newPatientKeepsAnUnsavedRecording()
    {
        QVERIFY(fixture->choosePatient("DC 4"));
        QVERIFY(fixture->record(1.0));
        fixture->press("btnGotoBest");
        const RecordingView before = view();
        // The dialog holds the current patient and session; both stages accepted as they are.
        ModalAnswer<PatientDialog> answer([](PatientDialog* dialog) {
            dialog->accept();
            dialog->accept();
        });
        fixture->press("btnNewPatient");
        QCOMPARE(answer.answered, 1);
        QCOMPARE(fixture->prompter.kinds().count(ScriptedPrompter::Kind::Question), 0);
        const RecordingView after = view();
        QVERIFY(after == before);
    }
};

QTEST_MAIN(TestMainWindowDiscard)
#include "tst_mainwindowdiscard.moc"
