// One examiner's session end to end: record from the simulated probe, save with an outcome,
// reopen the saved result from the history, export the register, import two first-version
// recordings.
#include "records/databaseexporter.h"
#include "records/outcomedialog.h"
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/recordingwindow.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QTableView>

// The single slot runs the whole session in order, so each step starts from the state the previous
// step left behind.
class TestMainWindowJourney : public QObject
{
    Q_OBJECT

private slots:
    void recordSaveReopenExportImport();
};

void TestMainWindowJourney::recordSaveReopenExportImport()
{
    RecordingWindow fixture;
    QVERIFY(fixture.start());
    QVERIFY(fixture.choosePatient(QStringLiteral("J1")));
    QVERIFY(fixture.record(5.0));
    fixture.press("btnGotoBest");
    fixture.widget<QLineEdit>("note_edit")->setText(QStringLiteral("journey"));
    // The lambda picks the entry at index 1 and calls the dialog's accepted handler itself,
    // because accept() alone does not emit the button box's accepted signal that would run that
    // slot; answered counts the dialogs handled, and exactly one is expected.
    ModalAnswer<OutcomeDialog> outcome([](OutcomeDialog* dialog) {
        dialog->findChild<QComboBox*>("comboBox")->setCurrentIndex(1);
        dialog->on_buttonBox_accepted();
        dialog->accept();
    });
    fixture.press("btnSave");
    QCOMPARE(outcome.answered, 1);
    QCOMPARE(fixture.state(), QStringLiteral("Results"));

    // Reopen the saved result from the history: its note comes back with it.
    auto* table = fixture.widget<QTableView>("tableView");
    QCOMPARE(table->model()->rowCount(), 1);
    // Saving leaves the note field empty, so finding "journey" there afterwards shows that the
    // note was loaded back from the stored row.
    QVERIFY(fixture.widget<QLineEdit>("note_edit")->text().isEmpty());
    // Activating any cell of the only history row, here column 3, reopens that saved result.
    QVERIFY(fixture.call("on_tableView_activated", Q_ARG(QModelIndex, table->model()->index(0, 3))));
    // The reopen may finish only after further events, so the state is polled until it reads
    // Results.
    QTRY_COMPARE(fixture.state(), QStringLiteral("Results"));
    QCOMPARE(fixture.widget<QLineEdit>("note_edit")->text(), QStringLiteral("journey"));

    // Export the register.
    QString workbook;
    // The register is generated and its path kept; the dialog is rejected only if generating did
    // not already close it, so the modal loop ends either way.
    ModalAnswer<DatabaseExporter> exporter([&workbook](DatabaseExporter* dialog) {
        QMetaObject::invokeMethod(dialog, "on_btn_generate_clicked");
        workbook = dialog->registerPath;
        if (dialog->isVisible())
            dialog->reject();
    });
    QVERIFY(fixture.call("on_btn_export_clicked"));
    QCOMPARE(exporter.answered, 1);
    QVERIFY2(QFileInfo::exists(workbook), qPrintable(workbook));

    // Import two first-version recordings.
    QTemporaryDir input;
    // Both recordings share the complete first-version header values and differ only in IREC,
    // which gives the file name prefix.
    auto first = firstversion::completeValues();
    first["IREC"] = "V1A";
    auto second = firstversion::completeValues();
    second["IREC"] = "V1B";
    QVERIFY(recordingfixture::writeFile(input.filePath("V1A_090000.wav"), recordingfixture::firstVersionRecording(first)));
    QVERIFY(recordingfixture::writeFile(input.filePath("V1B_100000.wav"), recordingfixture::firstVersionRecording(second)));
    // The queued path answers the folder question that the import asks.
    fixture.prompter.paths.push_back(input.path());
    QVERIFY(fixture.call("on_actionAddToDatabase_triggered"));
    QCOMPARE(fixture.prompter.asked().last(),
             QStringLiteral("Pelorian v1.0 file import|Successfully processed 2 files.\nImport complete."));
    // Three rows: the result saved earlier plus the two imported ones.
    QCOMPARE(table->model()->rowCount(), 3);
    // Each imported copy gets a date part (20190312) inserted between its IREC prefix and the time
    // taken from the input file name.
    QVERIFY(QFileInfo::exists(WindowFixture::audioFilesDir() + "/V1A_20190312_090000.wav"));
    QVERIFY(QFileInfo::exists(WindowFixture::audioFilesDir() + "/V1B_20190312_100000.wav"));
}

QTEST_MAIN(TestMainWindowJourney)
#include "tst_mainwindowjourney.moc"
