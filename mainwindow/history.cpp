// Main window: the result history, its search, reopening a stored result and deleting one.
#include "mainwindow/mainwindow.h"

#include "app/prompter.h"
#include "forms/mainwindowform.h"
#include "mainwindow/additionalinfo.h"
#include "mainwindow/historyfilterproxy.h"
#include "mainwindow/resulthistorymodel.h"
#include "probe/pelorianmanager.h"
#include "records/recordingfilename.h"
#include "signal/gestationalage.h"

#include <QFileInfo>
#include <QMenu>
#include <QSignalBlocker>

void MainWindow::setupResultHistory()
{
    refreshTableView();
    historyProxy->setSourceModel(historyModel.get());
    historyProxy->sort(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    ui->tableView->setModel(historyProxy.get());
    // The view sorts by a click on a header; it starts on the newest date-time first.
    ui->tableView->sortByColumn(ResultHistoryModel::DateTime, Qt::DescendingOrder);
    hideHistoryColumns();
    ui->tableView->setColumnWidth(ResultHistoryModel::Name, 100);
    ui->tableView->setColumnWidth(ResultHistoryModel::Surname, 100);
    ui->tableView->setMaximumWidth(370);
    // The panel always starts hidden; the history button keeps the arrow of the stored setting.
    settings.resultHistoryVisible = false;
    ui->widget_db->hide();
    {
        const QSignalBlocker blocker(ui->actionResultHistory);
        ui->actionResultHistory->setChecked(false);
    }
    ui->combo_dbsearchtype->addItems(
        {QStringLiteral("Any"), QStringLiteral("Name"), QStringLiteral("Surname"), QStringLiteral("Folder"),
         QStringLiteral("Date")});
}

void MainWindow::hideHistoryColumns()
{
    for (int column : {ResultHistoryModel::PatientId, ResultHistoryModel::SessionId, ResultHistoryModel::ResultId,
                       ResultHistoryModel::FileName, ResultHistoryModel::Folder, ResultHistoryModel::ResistanceIndex})
        ui->tableView->hideColumn(column);
}

void MainWindow::refreshTableView()
{
    const bool read = historyModel->refresh();
    historyUnread = !read;
    // The view forgets hidden columns when a failed read left the model without any.
    hideHistoryColumns();
    if (read)
        return;
    // An empty history would read as "nothing stored".
    prompter->warning(
        this, tr("Database Read Failure"),
        tr("Could not read the result history from the database; the list does not show "
           "the stored results:\n")
            + historyModel->readError());
}

void MainWindow::on_edit_dbsearch_textChanged(QString arg1)
{
    applyHistorySearch(*historyProxy, ui->combo_dbsearchtype->currentIndex(), arg1);
}

void MainWindow::on_btn_cleardbfilter_clicked()
{
    ui->edit_dbsearch->clear();
}

void MainWindow::on_tableView_activated(QModelIndex index)
{
    // Only a row brings a result back: an index outside every row names no recording.
    if (!index.isValid() || !mayDiscardRecording(QStringLiteral("Opening a stored result")))
        return;
    const auto cell = [&](int column) { return historyProxy->index(index.row(), column).data(); };
    const int patientId = cell(ResultHistoryModel::PatientId).toString().toInt();
    const int storedSessionId = cell(ResultHistoryModel::SessionId).toString().toInt();
    const int resultId = cell(ResultHistoryModel::ResultId).toString().toInt();
    const QString fileName = cell(ResultHistoryModel::FileName).toString();
    // A patient or session that could not be read is not loaded as an empty one.
    const QVariantMap p = database.getPatient(patientId);
    QString readError = database.lastReadError();
    const QVariantMap s = readError.isEmpty() ? database.getSession(storedSessionId)
                                              : QVariantMap();
    if (readError.isEmpty())
        readError = database.lastReadError();
    if (!readError.isEmpty()) {
        prompter->warning(this, tr("Database Read Failure"),
                          tr("Could not read the stored result's patient from the database:\n")
                              + readError);
        return;
    }
    resetResultsPanel();
    // Only a plain name is opened, and only directly in the recordings folder.
    const QString path = fileInFolder(audioFilesDir.absolutePath(), fileName);
    const bool present = !path.isEmpty() && QFileInfo(path).isFile();
    const bool readable = present && isReadableRecording(path);
    // Closed before the row loads: closing forgets the row on show.
    if (!readable)
        closeRecordingOnShow();

    PatientDetails details;
    details.id = p.value(QStringLiteral("id")).toInt();
    details.folder = p.value(QStringLiteral("folder")).toString();
    details.name = p.value(QStringLiteral("name")).toString();
    details.surname = p.value(QStringLiteral("surname")).toString();
    details.dateOfBirth = p.value(QStringLiteral("date_of_birth")).toDate();
    details.sessionDate = s.value(QStringLiteral("date")).toDate();
    details.idNumber = p.value(QStringLiteral("idnumber")).toString();
    details.hprn = p.value(QStringLiteral("hprn")).toString();
    details.prevExam = p.value(QStringLiteral("prevexam")).toBool();
    details.edd = s.value(QStringLiteral("expected_date_of_delivery")).toDate();
    details.estimationMethod = estimationMethodFromText(s.value(QStringLiteral("estimation_method")).toString());
    details.symphysisFundal = s.value(QStringLiteral("symphysis_fundal")).toDouble();
    patient = details;
    sessionId = s.value(QStringLiteral("id")).toInt();
    updatePatientPanel();
    manager->setAutoSwap(true);
    const QVariantMap r = loadStoredResult(resultId);
    ui->note_edit->setText(r.value(QStringLiteral("note")).toString());

    if (!readable) {
        if (present)
            reportUnreadableRecording(path);
        showStoredResultAlone();
        return;
    }
    setCurrentFile(path);
    {
        const QSignalBlocker blocker(ui->tabWidgetResultType);
        ui->tabWidgetResultType->setCurrentIndex(0);
    }
    on_tabWidgetResultType_currentChanged(0);
    stopAndReprocess(false);
}

QVariantMap MainWindow::loadStoredResult(int resultId)
{
    const QVariantMap r = database.getResult(resultId);
    storedResultId = r.isEmpty() ? 0 : resultId;
    storedResult = MeasurementResult();
    storedResult.ri = r.value(QStringLiteral("resistance_index")).toFloat();
    storedResult.pi = r.value(QStringLiteral("pulsatility_index")).toFloat();
    storedResult.sdRatio = r.value(QStringLiteral("sd_ratio")).toFloat();
    storedResult.heartRate = r.value(QStringLiteral("heart_rate")).toFloat();
    storedResult.outcome = r.value(QStringLiteral("outcome")).toInt();
    storedResult.examiner = r.value(QStringLiteral("examiner")).toString();
    storedResult.institution = r.value(QStringLiteral("institution")).toString();
    storedResult.probeSn = r.value(QStringLiteral("probe_sn")).toString();
    storedResult.swVersion = r.value(QStringLiteral("sw_version")).toString();
    storedResult.frequency = r.value(QStringLiteral("frequency")).toDouble();
    storedResult.power = r.value(QStringLiteral("power")).toDouble();
    additionalInfo = additionalInfoText(storedResult);
    return r;
}

void MainWindow::showStoredResultAlone()
{
    showResult(storedResult);
    // Startup gives way to Results: the stored result can be printed and given its outcome.
    emit fileProcessed();
    // Without a recording PLAY would ask for any file and a placed marker would measure none:
    // either would show under this row what does not belong to it.
    ui->btnPlay->setEnabled(false);
    ui->tabWidgetResultType->setEnabled(false);
}

void MainWindow::on_tableView_customContextMenuRequested(QPoint pos)
{
    const QModelIndex index = ui->tableView->indexAt(pos);
    // The menu's deletion closes the file too: a kept recording gets no menu.
    if (!index.isValid() || !mayDiscardRecording(QStringLiteral("Opening a stored result")))
        return;
    // Read before the row is loaded: loading may reload the history under this index.
    const int resultId = historyProxy->index(index.row(), ResultHistoryModel::ResultId).data().toInt();
    on_tableView_activated(index);
    rememberedResultId = resultId;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(QIcon(QStringLiteral(":/images/circle.png")), tr("&Delete..."));
    remove->setShortcut(QKeySequence::Delete);
    remove->setStatusTip(tr("Delete the record you clicked on."));
    connect(remove, &QAction::triggered, this, &MainWindow::deleteResult);
    menu->popup(ui->tableView->viewport()->mapToGlobal(pos));
}

void MainWindow::deleteResult()
{
    if (!prompter->question(this, tr("Delete recording?"), tr("Are you sure you want to delete this recording?")))
        return;
    // Only the result row goes; the recording stays in the recordings folder.
    if (!database.deleteResult(rememberedResultId))
        return;
    rememberedResultId = -1;
    refreshTableView();
    resetStoredResult();
    resetResultsPanel();
    closeFile();
}
