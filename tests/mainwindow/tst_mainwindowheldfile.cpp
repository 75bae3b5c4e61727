#include "app/optionsdialog.h"
#include "database/dopplerdatabase.h"
#include "mainwindow/resulthistorymodel.h"
#include "plots/nomogramplot.h"
#include "records/databaseexporter.h"
#include "records/patientdialog.h"
#include "tests/mainwindow/recordingfixture.h"
#include "tests/mainwindow/recordingwindow.h"
#include "tests/mainwindow/windowfixture.h"
#include "tests/records/registerworkbookreader.h"
#include "tests/support/databasetestsupport.h"

#include <QAction>
#include <QSqlQuery>
#include <QTableView>

#include <qwt_plot_marker.h>

// The window while another program holds its database file exclusively, and after it lets go:
// what was refused is said with its reason, and what is stored is read again without a restart.
class TestMainWindowHeldFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanupTestCase() { RegisterWorkbookReader::finishReading(); }
    void optionsKeepTheConnection();
    void startWhileHeldReadsOnceLetGo();
    void refusedEarlierResultsAreSaid();

private:
    void storeThreePatients();
    void hold() { QVERIFY(other->exec(QStringLiteral("BEGIN EXCLUSIVE"))); }
    void letGo();
    // The stored women as the patient dialog lists them.
    QStringList patientDialogFolders();
    QStringList historyNames();
    // Generates a register; the folders it lists, or the path empty when none was written.
    QString writeRegister();
    // The reason each box said ends with, in order: a refusal is never said without one.
    QStringList readFailureReasons() const;
    int nomogramPoints() const;

    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<dbtest::OtherConnection> other;
};

namespace {

const QStringList kFolders = {"F001", "F002", "F003"};

} // namespace

void TestMainWindowHeldFile::init()
{
    dbtest::useTestKey();
    f = std::make_unique<WindowFixture>();
    f->open();
    storeThreePatients();
    other = std::make_unique<dbtest::OtherConnection>();
    QVERIFY(other->isOpen());
}

void TestMainWindowHeldFile::cleanup()
{
    other.reset();
    f.reset();
}

void TestMainWindowHeldFile::storeThreePatients()
{
    QSqlQuery seed(QSqlDatabase::database());
    const QStringList rows = {
        "INSERT INTO patient (id, folder, name, surname, date_of_birth) VALUES (1, 'F001', 'ANNA', 'SMITH', "
        "'1990-07-05'), (2, 'F002', 'BEA', 'JONES', '1992-01-02'), (3, 'F003', 'CARA', 'DIAS', '1993-03-04')",
        "INSERT INTO session (id, patient_id, date, expected_date_of_delivery, estimation_method) VALUES "
        "(1, 1, '2024-04-02', '2024-08-01', 'LMP'), (2, 2, '2024-03-01', '2024-07-01', 'LMP'), "
        "(3, 3, '2024-03-05', '2024-07-05', 'LMP')",
        "INSERT INTO result (id, session_id, filename, time, resistance_index) VALUES "
        "(1, 1, 'F001_20240402_083000.wav', '08:30:00', 0.55), (2, 2, 'F002_20240301_101500.wav', '10:15:00', 0.7), "
        "(3, 3, 'F003_20240305_090000.wav', '09:00:00', 0.6)",
    };
    for (const QString& statement : rows)
        QVERIFY2(seed.exec(statement), qPrintable(statement));
}

void TestMainWindowHeldFile::letGo()
{
    other->release();
    QTest::qWait(DopplerDatabase::kReopenPauseMs + 200);
}

QStringList TestMainWindowHeldFile::patientDialogFolders()
{
    QStringList folders;
    ModalAnswer<PatientDialog> answer([&folders](PatientDialog* dialog) {
        const QAbstractItemModel* list = dialog->findChild<QTableView*>("patientListView")->model();
        for (int row = 0; row < list->rowCount(); ++row)
            folders << list->index(row, 3).data().toString();
        dialog->reject();
    });
    f->call("on_btnNewPatient_clicked");
    folders.sort();
    return folders;
}

QStringList TestMainWindowHeldFile::historyNames()
{
    auto* table = f->widget<QTableView>("tableView");
    // Only name, surname and date-time are shown, whatever reloads came before.
    for (int column : {ResultHistoryModel::PatientId, ResultHistoryModel::SessionId, ResultHistoryModel::ResultId,
                       ResultHistoryModel::FileName, ResultHistoryModel::Folder, ResultHistoryModel::ResistanceIndex})
        if (column < table->model()->columnCount() && !table->isColumnHidden(column))
            return {QStringLiteral("column %1 shown").arg(column)};
    QStringList names;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names << table->model()->index(row, ResultHistoryModel::Name).data().toString();
    names.sort();
    return names;
}

QString TestMainWindowHeldFile::writeRegister()
{
    QString written;
    ModalAnswer<DatabaseExporter> answer([&written](DatabaseExporter* dialog) {
        dialog->findChild<QDateEdit*>("dateEdit_from")->setDate(QDate(2024, 1, 1));
        QMetaObject::invokeMethod(dialog, "on_btn_generate_clicked");
        written = dialog->registerPath;
        if (dialog->isVisible())
            dialog->reject();
    });
    f->call("on_btn_export_clicked");
    return written;
}

QStringList TestMainWindowHeldFile::readFailureReasons() const
{
    QStringList reasons;
    for (const QString& asked : f->prompter.asked())
        reasons << asked.section(QLatin1Char('\n'), -1).section(QStringLiteral(": "), -1);
    return reasons;
}

int TestMainWindowHeldFile::nomogramPoints() const
{
    auto* nomogram = f->window->findChild<NomogramPlot*>();
    return nomogram ? int(nomogram->itemList(QwtPlotItem::Rtti_PlotMarker).size()) : -1;
}

// Options OK with the same folder leaves the open connection alone: no open is lost to the
// other program, and once it lets go every list reads what is stored.
void TestMainWindowHeldFile::optionsKeepTheConnection()
{
    QCOMPARE(patientDialogFolders(), kFolders);
    hold();
    {
        ModalAnswer<OptionsDialog> ok([](OptionsDialog* dialog) { dialog->done(QDialog::Accepted); });
        QVERIFY(f->call("on_actionOptions_triggered"));
        QCOMPARE(ok.answered, 1);
    }
    QVERIFY(QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false).isOpen());
    // The history's reload is the one read, refused with its reason; nothing says it could not open.
    QCOMPARE(readFailureReasons(), QStringList{"database is locked"});
    QCOMPARE(f->prompter.calls.size(), 1);
    QVERIFY(writeRegister().isEmpty());
    QCOMPARE(readFailureReasons().size(), 2);

    letGo();
    QCOMPARE(patientDialogFolders(), kFolders);
    QVERIFY(f->call("refreshTableView"));
    QCOMPARE(historyNames(), (QStringList{"ANNA", "BEA", "CARA"}));
    const QString path = writeRegister();
    QVERIFY(!path.isEmpty());
    RegisterWorkbookReader workbook(path, false);
    QVERIFY2(workbook.isValid(), qPrintable(workbook.error));
    QStringList listed;
    for (int row = 1; row <= workbook.maxRow("Data"); ++row)
        for (const QString& folder : kFolders)
            if (workbook.text("Data", QStringLiteral("B%1").arg(row)) == folder)
                listed << folder;
    listed.sort();
    QCOMPARE(listed, kFolders);
    QCOMPARE(readFailureReasons().size(), 2);
}

// A window started while the file is held says so, and reads it once it is let go.
void TestMainWindowHeldFile::startWhileHeldReadsOnceLetGo()
{
    f->close();
    hold();
    f->prompter.calls.clear();
    f->open();
    QVERIFY(!readFailureReasons().isEmpty());
    for (const QString& reason : readFailureReasons())
        QCOMPARE(reason, QStringLiteral("database is locked"));
    // Without a patient no earlier results are asked for.
    QCOMPARE(f->prompter.asked().filter("earlier results"), QStringList());
    QCOMPARE(historyNames(), QStringList());

    letGo();
    f->prompter.calls.clear();
    QCOMPARE(patientDialogFolders(), kFolders);
    // Showing the history reads it again: the start could not.
    f->widget<QAction>("actionResultHistory")->setChecked(true);
    QCOMPARE(historyNames(), (QStringList{"ANNA", "BEA", "CARA"}));
    QVERIFY(!writeRegister().isEmpty());
    QCOMPARE(f->prompter.asked(), QStringList());
}

// The nomogram's earlier results: a refused read is said, never drawn as "none"; the report
// reads them again once the other program lets go.
void TestMainWindowHeldFile::refusedEarlierResultsAreSaid()
{
    f->settings.insert("PrintDirectory", f->home.filePath("reports"));
    f->settings.insert("Printer", "Not Installed");
    f->close();
    f->open();
    QVERIFY(QDir().mkpath(WindowFixture::audioFilesDir()));
    QVERIFY(recordingfixture::writeFile(WindowFixture::audioFilesDir() + "/F001_20240402_083000.wav",
                                        recordingfixture::dopplerWav()));
    // ANNA's earlier visit.
    QVERIFY(QSqlQuery(QSqlDatabase::database())
                .exec("INSERT INTO session (id, patient_id, date, expected_date_of_delivery, estimation_method) "
                      "VALUES (4, 1, '2024-03-02', '2024-08-01', 'LMP')"));
    QVERIFY(QSqlQuery(QSqlDatabase::database())
                .exec("INSERT INTO result (id, session_id, filename, time, resistance_index) VALUES "
                      "(4, 4, 'F001_20240302_080000.wav', '08:00:00', 0.5)"));
    QVERIFY(f->call("refreshTableView"));
    auto* table = f->widget<QTableView>("tableView");
    int annaRow = -1;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, ResultHistoryModel::FileName).data() == "F001_20240402_083000.wav")
            annaRow = row;
    QVERIFY(annaRow >= 0);
    QVERIFY(f->call("on_tableView_activated", Q_ARG(QModelIndex, table->model()->index(annaRow, 3))));
    QTRY_VERIFY(f->widget<QLabel>("lblRiValue")->isVisible());
    const int shown = nomogramPoints();
    QVERIFY2(shown >= 3, qPrintable(QString::number(shown))); // two earlier results and this one
    QCOMPARE(f->prompter.asked(), QStringList());

    hold();
    QVERIFY(f->call("on_tabWidgetResultType_currentChanged", Q_ARG(int, 0)));
    QCOMPARE(readFailureReasons(), QStringList{"database is locked"});
    QVERIFY(f->prompter.asked().constFirst().contains("earlier results"));
    QCOMPARE(nomogramPoints(), shown + 1); // only this result again

    letGo();
    QVERIFY(f->call("on_btnPrint_clicked"));
    QTRY_COMPARE(f->opened.urls.size(), 1);
    QCOMPARE(nomogramPoints(), shown + 3);
    QCOMPARE(f->prompter.asked().filter("earlier results").size(), 1);
}

QTEST_MAIN(TestMainWindowHeldFile)
#include "tst_mainwindowheldfile.moc"
