// Main window: the current patient, saving a section with its result, the outcome and the
// management advice, and the printed report.
#include "mainwindow/mainwindow.h"

#include "app/prompter.h"
#include "forms/mainwindowform.h"
#include "mainwindow/patientpanel.h"
#include "mainwindow/privatefolder.h"
#include "mainwindow/recordingname.h"
#include "plots/nomogramplot.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"
#include "probe/probecomms.h"
#include "records/managementdialog.h"
#include "records/outcomedialog.h"
#include "records/patientdialog.h"
#include "records/recordingfilename.h"
#include "records/reportprinting.h"
#include "signal/gestationalage.h"

#include <QDebug>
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
    // A name is free only when no result row holds it and no file of that name lies in the
    // folder, so a save never overwrites another recording.
    const QString name = uniqueRecordingName(recordingFileName(patient, QStringLiteral("wav")),
                                             [this](const QString& candidate) {
                                                 return !database.getResult(candidate).isEmpty()
                                                     || QFileInfo::exists(audioFilesDir.filePath(candidate));
                                             });
    const QString path = audioFilesDir.filePath(name);
    qDebug().noquote() << "Saving audio to file:" << path;
    if (!manager->saveRecording(path.toStdString(), unsigned(ui->recordedScrollBar->value()),
                                wavePlot->getNumSamplesDisplayed(), patient)) {
        reportSaveFailure();
        return;
    }
    setCurrentFile(path);
    stopAndReprocess(false);
    const QString note = ui->note_edit->text();
    const AddResult added = database.addResult(
        database.getSessionId(patient.id, patient.sessionDate), name, QTime::currentTime(),
        double(currentResult.ri), double(currentResult.pi), double(currentResult.sdRatio),
        double(currentResult.heartRate), note, currentResult.outcome, settings.operatorName, settings.institution,
        manager->probeController()->getProbeSerialNo(), version, manager->probeController()->getFrequency(),
        double(manager->probeController()->getTXLevel()));
    if (!added.success) {
        // The WAV stays on disk (the next save takes another name); the recording stays in the
        // live rings and counts as unsaved, so nothing overwrites it without asking.
        prompter->critical(this, QStringLiteral("Result Add Failed"),
                           QStringLiteral("Failed to add result to database:\n") + added.message);
        return;
    }
    recordingSaved = true;
    if (runPostSaveProcess)
        askOutcome(added.id, note);
    ui->note_edit->clear();
}

void MainWindow::reportSaveFailure()
{
    prompter->critical(this, QStringLiteral("Failed to save audio file"),
                       QStringLiteral("Something went wrong while trying to save the audio file."));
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
        prompter->critical(this, QStringLiteral("Result Update Failed"),
                           QStringLiteral("Failed to update result in database:\n") + updated.message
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

void MainWindow::on_btn_outcome_clicked()
{
    // Shows the stored outcome; a choice made here is not stored.
    OutcomeDialog dialog(this, storedResult.outcome);
    dialog.exec();
}

void MainWindow::on_btnNewPatient_clicked()
{
    editPatient();
}

void MainWindow::editPatient()
{
    auto* dialog = new PatientDialog(this, &database, patient, appStyle.invalid, *prompter);
    if (dialog->exec() == QDialog::Accepted) {
        // A saved recording gives way to the new patient; an unsaved one stays with it.
        if (recordingSaved) {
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
    if (isEmpty(patient))
        editPatient();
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
    const ReportPictures pictures = reportPictures(pointsPlot, largeNomogram);
    ReportContents contents;
    contents.patient = patient;
    contents.indices.ri = currentResult.ri;
    contents.indices.pi = currentResult.pi;
    contents.indices.sdRatio = currentResult.sdRatio;
    contents.indices.heartRate = currentResult.heartRate;
    contents.pointsImage = pictures.points;
    contents.nomogramImage = pictures.nomogram;
    contents.examiner = storedResult.examiner;
    contents.probeSerial = storedResult.probeSn;
    contents.recommendation = classifyResult(currentResult.ri, float(gestationalAge(patient)));
    contents.notes = ui->note_edit->text();
    const ReportOutcome outcome = ::printReport(contents, settings.printer, settings.printDirectory, this, *prompter);
    if (outcome.printed && outcome.printerName.isEmpty())
        showTimedMessage(this, QStringLiteral("Please wait for the file to open."), 5000);
    if (!wasMaximised)
        showNormal();
}
