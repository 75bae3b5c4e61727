// Main window: the current patient, saving a section with its result, the outcome and the
// management advice, and the printed report.
#include "mainwindow/mainwindow.h"

#include "app/prompter.h"
#include "database/writetransaction.h"
#include "forms/mainwindowform.h"
#include "mainwindow/patientpanel.h"
#include "platform/privatefiles/privatefiles.h"
#include "plots/nomogramplot.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/audiofile.h"
#include "probe/pelorianmanager.h"
#include "probe/probecomms.h"
#include "records/managementdialog.h"
#include "records/outcomedialog.h"
#include "records/patientdialog.h"
#include "records/recordingfilename.h"
#include "records/reportprinting.h"
#include "signal/gestationalage.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTime>

void MainWindow::on_btnSave_clicked()
{
    saveProcess(true);
}

void MainWindow::saveProcess(bool runPostSaveProcess)
{
    if (isEmpty(patient) || isSessionOutdated(patient))
        editPatient();
    if (isEmpty(patient)) {
        prompter->information(this, QStringLiteral("Patient information required"),
                              QStringLiteral("Please complete patient information to save an audio recording."));
        return;
    }
    if (!makePrivateFolder(audioFilesDir.absolutePath())) {
        qCritical() << "Failed to create directory to save audio files in";
        reportSaveFailure();
        return;
    }
    // The write lock for the whole save, taken before anything is written: the name chosen
    // stays free until the row is in.
    WriteTransaction lock(database);
    if (!lock.isHeld()) {
        reportAddFailure(lock.error());
        return;
    }
    // A name is free only when no result row holds it and no file of that name lies in the
    // folder, so a save never overwrites another recording.
    const QString folder = audioFilesDir.absolutePath();
    const QString name = uniqueRecordingName(
        recordingFileName(patient, QStringLiteral("wav")), [&](const QString& candidate) {
            const QString candidatePath = fileInFolder(folder, candidate);
            return !database.getResult(candidate).isEmpty() || QFileInfo::exists(candidatePath)
                || QFileInfo::exists(pendingRecordingPath(candidatePath));
        });
    const QString path = fileInFolder(folder, name);
    // The WAV keeps its pending name until its row is committed, so that a program ended in
    // between leaves the next start a file it can complete or remove by the rows.
    const QString pending = pendingRecordingPath(path);
    qDebug().noquote() << "Saving audio to file:" << path;
    const SaveUndo before{currentFile, lastFile, manager->isSwapped(),
                          ui->recordedScrollBar->value()};
    if (path.isEmpty()
        || !manager->saveRecording(path.toStdString(), unsigned(before.offset),
                                   wavePlot->getNumSamplesDisplayed(), patient, true)) {
        reportSaveFailure();
        return;
    }
    // The analysis of the saved file replaces the recording's samples in the manager.
    manager->keepRecording();
    setCurrentFile(pending);
    stopAndReprocess(false);
    const QString note = ui->note_edit->text();
    const AddResult added = database.addResult(
        database.getSessionId(patient.id, patient.sessionDate), name, QTime::currentTime(),
        double(currentResult.ri), double(currentResult.pi), double(currentResult.sdRatio),
        double(currentResult.heartRate), note, currentResult.outcome, settings.operatorName, settings.institution,
        manager->probeController()->getProbeSerialNo(), version, manager->probeController()->getFrequency(),
        double(manager->probeController()->getTXLevel()));
    if (!added.success || !lock.commit()) {
        const QString message = added.success ? lock.error() : added.message;
        lock.rollback();
        // The history showed the row before its commit failed.
        if (added.success)
            refreshTableView();
        undoSave(pending, before);
        reportAddFailure(message);
        return;
    }
    if (completeRecording(path))
        setCurrentFile(path);
    manager->forgetKeptRecording();
    recordingSaved = true;
    loadStoredResult(added.id);
    if (runPostSaveProcess)
        askOutcome(added.id, note);
    ui->note_edit->clear();
}

QString MainWindow::pendingRecordingPath(const QString& path)
{
    return QString::fromStdString(AudioFile::pendingPath(path.toStdString()));
}

bool MainWindow::completeRecording(const QString& path)
{
    if (AudioFile::completePendingWrite(path.toStdString()))
        return true;
    qCritical().noquote() << "The next start completes the recording of the added result:"
                          << pendingRecordingPath(path);
    return false;
}

void MainWindow::settlePendingRecordings()
{
    const auto stored = [this](const std::string& name) -> std::optional<bool> {
        const bool found = !database.getResult(QString::fromStdString(name)).isEmpty();
        if (!database.lastReadError().isEmpty())
            return std::nullopt;
        return found;
    };
    const AudioFile::SettledWrites settled = AudioFile::settlePendingWrites(
        QFile::encodeName(audioFilesDir.absolutePath()).toStdString(), stored);
    if (settled.completed > 0 || settled.removed > 0)
        qInfo().noquote() << QStringLiteral("Recordings left by an ended save or import: %1 "
                                            "completed, %2 without a result removed")
                                 .arg(settled.completed)
                                 .arg(settled.removed);
}

void MainWindow::undoSave(const QString& path, const SaveUndo& before)
{
    // A WAV without a row would be a recording nothing refers to; the retry writes a new one.
    if (!QFile::remove(path))
        qCritical().noquote() << "Could not remove the recording whose result was not added:"
                              << path;
    // The saved file's analysis may have swapped the channels; the recording had its own order.
    if (manager->isSwapped() != before.swapped)
        on_btnSwapChannels_clicked();
    manager->restoreRecording();
    currentFile = before.currentFile;
    lastFile = before.lastFile;
    ui->lblFileName->setText(currentFile);
    emit saveUndone();
    ui->recordedScrollBar->setValue(before.offset);
    loadRecordedWindow(before.offset);
    showSignalQuality(manager->getWindowQuality(before.offset));
    on_btnMeasure_clicked();
}

void MainWindow::reportSaveFailure()
{
    prompter->critical(this, QStringLiteral("Failed to save audio file"),
                       QStringLiteral("Something went wrong while trying to save the audio file."));
}

void MainWindow::reportAddFailure(const QString& message)
{
    prompter->critical(this, QStringLiteral("Result Add Failed"),
                       QStringLiteral("Failed to add result to database:\n") + message);
}

void MainWindow::askOutcome(int resultId, const QString& note)
{
    // The saved indices: the pauses keep the event loop running, and whatever the examiner
    // opens meanwhile must not reach the row this save added.
    const MeasurementResult saved = currentResult;
    delay(2.0f);
    ui->btnNomogram->setChecked(true);
    ui->stackedWidget->setCurrentIndex(1);
    delay(1.5f);
    OutcomeDialog dialog(this, -1);
    dialog.exec();
    const int outcome = dialog.getOutcome();
    currentResult.outcome = outcome;
    storedResult.outcome = outcome;
    MeasurementResult written = saved;
    written.outcome = outcome;
    writeResult(resultId, written, note, currentFile);
}

void MainWindow::resaveResult()
{
    const QString name = currentFile.mid(currentFile.lastIndexOf(QLatin1Char('/')) + 1);
    const int id = database.getResultId(name);
    if (id <= 0)
        return;
    writeResult(id, currentResult, ui->note_edit->text(), currentFile);
}

void MainWindow::writeResult(int id, const MeasurementResult& result, const QString& note, const QString& file)
{
    const UpdateResult updated =
        database.updateResult(id, double(result.ri), double(result.pi), double(result.sdRatio),
                              double(result.heartRate), note, result.outcome);
    if (!updated.success)
        reportUpdateFailure(updated.message, file);
}

void MainWindow::reportUpdateFailure(const QString& message, const QString& file)
{
    prompter->critical(this, QStringLiteral("Result Update Failed"),
                       QStringLiteral("Failed to update result in database:\n") + message
                           + QStringLiteral("\n") + file);
}

ManagementRecommendation MainWindow::classifyResult(float ri, float gestationalAge) const
{
    AdviceColours colours;
    colours.text = appStyle.text;
    colours.normal = appStyle.resultNormal;
    colours.intermediate = appStyle.resultIntermediate;
    colours.high = appStyle.resultHigh;
    return ::classifyResult(ri, gestationalAge, colours);
}

void MainWindow::on_btnResultManagement_clicked()
{
    ManagementDialog dialog(this, classifyResult(currentResult.ri, float(gestationalAge(patient))));
    dialog.exec();
}

QVariantMap MainWindow::storedResultRow()
{
    return storedResultId > 0 ? database.getResult(storedResultId) : QVariantMap();
}

void MainWindow::on_btn_outcome_clicked()
{
    // The row is read again: a reset of the results panel empties `storedResult`, not the row.
    const QVariantMap row = storedResultRow();
    OutcomeDialog dialog(
        this, row.isEmpty() ? storedResult.outcome : row.value(QStringLiteral("outcome")).toInt());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int outcome = dialog.getOutcome();
    if (!row.isEmpty()) {
        // Only the outcome changes: the row's own indices and note are written back unchanged.
        const UpdateResult updated = database.updateResult(
            storedResultId, row.value(QStringLiteral("resistance_index")).toDouble(),
            row.value(QStringLiteral("pulsatility_index")).toDouble(),
            row.value(QStringLiteral("sd_ratio")).toDouble(),
            row.value(QStringLiteral("heart_rate")).toDouble(),
            row.value(QStringLiteral("note")).toString(), outcome);
        if (!updated.success) {
            reportUpdateFailure(updated.message, currentFile);
            return;
        }
    }
    currentResult.outcome = outcome;
    storedResult.outcome = outcome;
}

void MainWindow::on_btnNewPatient_clicked()
{
    editPatient();
}

void MainWindow::editPatient(bool keepShown)
{
    auto* dialog = new PatientDialog(this, &database, patient, appStyle.invalid, *prompter);
    if (dialog->exec() == QDialog::Accepted) {
        // A saved recording gives way to the new patient; an unsaved one stays with it.
        if (recordingSaved && !keepShown) {
            resetPatient();
            resetStoredResult();
            resetResultsPanel();
            closeFile();
        }
        patient = dialog->getPatientDetails();
        updatePatientPanel();
    }
    delete dialog;
}

void MainWindow::resetPatient()
{
    patient = PatientDetails();
    updatePatientPanel();
    manager->setAutoSwap(true);
}

void MainWindow::updatePatientPanel()
{
    const bool empty = isEmpty(patient);
    for (QWidget* widget : {static_cast<QWidget*>(ui->lblFolderLabel), static_cast<QWidget*>(ui->lblFolderValue),
                            static_cast<QWidget*>(ui->lblPatientLabel), static_cast<QWidget*>(ui->lblPatientValue),
                            static_cast<QWidget*>(ui->lblDobLabel), static_cast<QWidget*>(ui->lblDobValue),
                            static_cast<QWidget*>(ui->lblCapturedLabel), static_cast<QWidget*>(ui->lblCapturedValue),
                            ui->peloSession_layout})
        widget->setVisible(!empty);
    ui->lblNoPatientDetails->setVisible(empty);
    ui->lblNoPatientDetails->setText(QStringLiteral("No Patient Details"));
    const PatientPanelTexts texts = patientPanelTexts(patient);
    ui->lblFolderValue->setText(texts.folder);
    ui->lblPatientValue->setText(texts.patient);
    ui->lblDobValue->setText(texts.dob);
    ui->lblCapturedValue->setText(texts.captured);
    ui->lblEddValue->setText(texts.edd);
    ui->lblGaValue->setText(texts.ga);
    ui->lblSfValue->setText(texts.sf);
}

void MainWindow::on_actionPrint_triggered()
{
    printReport();
}

void MainWindow::on_btnPrint_clicked()
{
    printReport();
}

void MainWindow::printReport()
{
    // The patient entered here is the one of the measurement on show, which is printed.
    if (isEmpty(patient))
        editPatient(true);
    if (isEmpty(patient)) {
        prompter->information(this, QStringLiteral("Patient information required"),
                              QStringLiteral("Please complete patient information beforeprinting a report."));
        return;
    }
    // The plots take their full size only in a maximised window.
    const bool wasMaximised = isMaximized();
    if (!wasMaximised) {
        showMaximized();
        delay(1.5f);
    }
    // The report's nomogram is read again where the earlier results were refused when shown.
    if (!earlierResultsError.isEmpty())
        showEarlierResults();
    const ReportPictures pictures = reportPictures(pointsPlot, largeNomogram);
    ReportContents contents;
    contents.patient = patient;
    contents.indices.ri = currentResult.ri;
    contents.indices.pi = currentResult.pi;
    contents.indices.sdRatio = currentResult.sdRatio;
    contents.indices.heartRate = currentResult.heartRate;
    contents.pointsImage = pictures.points;
    contents.nomogramImage = pictures.nomogram;
    contents.recommendation = classifyResult(currentResult.ri, float(gestationalAge(patient)));
    // A saved result is reported as its row stores it, a measurement without a row by what is
    // typed and connected now. A note typed since (SAVE empties the field) is printed over
    // the stored one.
    const QVariantMap row = storedResultRow();
    if (row.isEmpty()) {
        contents.examiner = settings.operatorName;
        contents.probeSerial = manager->probeController()->getProbeSerialNo();
    } else {
        contents.examiner = row.value(QStringLiteral("examiner")).toString();
        contents.probeSerial = row.value(QStringLiteral("probe_sn")).toString();
    }
    contents.notes = ui->note_edit->text();
    if (contents.notes.isEmpty())
        contents.notes = row.value(QStringLiteral("note")).toString();
    const ReportOutcome outcome = ::printReport(contents, settings.printer, settings.printDirectory, this, *prompter);
    if (outcome.printed && outcome.printerName.isEmpty())
        showTimedMessage(this, QStringLiteral("Please wait for the file to open."), 5000);
    if (!wasMaximised)
        showNormal();
}
