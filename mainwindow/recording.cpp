// Main window: recording and playback.
#include "mainwindow/mainwindow.h"

#include "app/prompter.h"
#include "forms/mainwindowform.h"
#include "mainwindow/resultlabels.h"
#include "mainwindow/viewsteps.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/audiofile.h"
#include "probe/pelorianmanager.h"
#include "signal/gestationalage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

void MainWindow::on_btnRecord_clicked()
{
    if (manager->isRecording()) {
        manager->stop();
        return;
    }
    // The press that finds no usable patient only asks for one; the next press records.
    if (isEmpty(patient) || isSessionOutdated(patient)) {
        editPatient();
        return;
    }
    if (!recordingSaved
        && !prompter->question(this, QStringLiteral("Overwrite recording?"),
                               QStringLiteral("Overwrite and continue to start a new recording?")))
        return;
    recordingSaved = false;
    wavePlot->clear();
    pointsPlot->clear();
    currentFile.clear();
    resetStoredResult();
    resetResultsPanel();
    if (manager->startRecording())
        return;
    showRecordingError();
}

void MainWindow::showRecordingError()
{
    const int answer = prompter->choose(
        nullptr, Prompter::Icon::Critical, QStringLiteral("Recording Error"),
        QStringLiteral("Could not start recording.\nIs the device plugged in and connection mode chosen?"),
        {QStringLiteral("Connect"), QStringLiteral("Autoconfigure settings"), QStringLiteral("Cancel")});
    if (answer == 0)
        on_btn_ConnWizard_clicked();
    else if (answer == 1)
        on_actionRun_Probe_Config_triggered();
}

bool MainWindow::mayDiscardRecording(const QString& action)
{
    if (recordingSaved)
        return true;
    // No is the default: a stray Enter must not drop the examiner's recording.
    if (!prompter->question(this, QStringLiteral("Discard recording?"),
                            QStringLiteral("The recording has not been saved. %1 discards it.\n"
                                           "Discard the recording?")
                                .arg(action),
                            Prompter::Default::No))
        return false;
    recordingSaved = true;
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!mayDiscardRecording(QStringLiteral("Closing the window"))) {
        event->ignore();
        return;
    }
    event->accept();
    // The probe's tool windows (serial settings, frequency calibration) have no parent: one
    // left open would keep the program running once this window has gone.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
}

void MainWindow::on_btnPlay_clicked()
{
    if (manager->isPlaying()) {
        manager->stop();
        stopAndReprocess(false);
        return;
    }
    if (!mayDiscardRecording(QStringLiteral("Playing a file")))
        return;
    if (currentFile.isEmpty() && !openAudioFile())
        return;
    wavePlot->clear();
    pointsPlot->clear();
    manager->play(currentFile.toStdString());
}

void MainWindow::on_actionOpen_triggered()
{
    if (!mayDiscardRecording(QStringLiteral("Opening a file")))
        return;
    resetPatient();
    resetStoredResult();
    resetResultsPanel();
    stopAndReprocess(true);
}

void MainWindow::on_btnOpen_clicked()
{
    on_actionOpen_triggered();
}

bool MainWindow::openAudioFile()
{
    const QString path = prompter->openFile(this, QStringLiteral("Open Audio File"), settings.openDirectory,
                                            QStringLiteral("Audio (*.wav)"));
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    settings.openDirectory = info.absolutePath();
    if (!info.exists())
        return false;
    if (!isReadableRecording(path)) {
        reportUnreadableRecording(path);
        closeRecordingOnShow();
        return false;
    }
    setCurrentFile(path);
    return true;
}

bool MainWindow::isReadableRecording(const QString& path)
{
    AudioFile file(path.toStdString());
    return file.open() && PelorianManager::isSupportedFileRate(file.getSampleRate());
}

void MainWindow::reportUnreadableRecording(const QString& path)
{
    prompter->warning(this, QStringLiteral("Recording Not Read"),
                      QStringLiteral("The recording could not be read:\n")
                          + QDir::toNativeSeparators(path));
}

void MainWindow::closeRecordingOnShow()
{
    // Stopping first: PostRecording and Playing give way to Results, which closing leaves.
    manager->stop();
    // Nor may a change of batch size or tuning bring the file back, or its quality stay shown.
    lastFile.clear();
    ui->progressBar_QI->reset();
    ui->radio_status->hide();
    closeFile();
}

void MainWindow::setCurrentFile(const QString& path)
{
    lastFile = path;
    currentFile = path;
    ui->lblFileName->setText(path);
}

void MainWindow::closeFile()
{
    // With the file goes the result row it showed: the outcome button and the report no
    // longer address it.
    storedResultId = 0;
    currentFile.clear();
    ui->lblFileName->clear();
    customMarkers.clear();
    wavePlot->clear();
    pointsPlot->clear();
    emit fileClosed();
}

void MainWindow::stopAndReprocess(bool askForFile)
{
    if (manager->isPlaying()) {
        manager->stop();
        // The file that was playing gets its result before another one is chosen.
        if (askForFile && !currentFile.isEmpty()) {
            customMarkers.clear();
            processCurrentFile();
        }
    }
    if (manager->isRecording())
        manager->stop();
    if (askForFile && !openAudioFile())
        return;
    if (!currentFile.isEmpty()) {
        customMarkers.clear();
        processCurrentFile();
    }
}

void MainWindow::handle_eof_reached()
{
    manager->stop();
    stopAndReprocess(false);
}

void MainWindow::handle_data_processed(float maxFreqI, float maxFreqQ, const doubleMap& powerPeaksI,
                                       const doubleMap& powerPeaksQ)
{
    // A batch queued before the stop: the plots already show the rings' window.
    if (!manager->isRecording() && !manager->isPlaying())
        return;
    wavePlot->addSample(maxFreqI, ChannelI);
    wavePlot->addSample(maxFreqQ, ChannelQ);
    pointsPlot->addSample(powerPeaksI, ChannelI);
    pointsPlot->addSample(powerPeaksQ, ChannelQ);
    // Playback leaves the quality display alone: it shows the recording's or the file's.
    if (manager->isRecording())
        showSignalQuality(manager->getLatestQuality());
}

void MainWindow::showSignalQuality(double quality)
{
    if (const std::optional<int> value = qualityBarValue(quality))
        ui->progressBar_QI->setValue(*value);
    ui->radio_status->setChecked(quality < qualityThreshold);
    ui->radio_status->show();
}

void MainWindow::handle_file_processed()
{
    const std::vector<std::vector<float>> envelopes = manager->getFileEnvelopes();
    const std::vector<std::vector<doubleMap>> maps = manager->getFilePowerMaps();
    wavePlot->clear();
    wavePlot->addSamples(envelopes[0], ChannelI);
    wavePlot->addSamples(envelopes[1], ChannelQ);
    pointsPlot->clear();
    pointsPlot->addSamples(maps[0], ChannelI);
    pointsPlot->addSamples(maps[1], ChannelQ);
    const double quality = manager->getWindowQuality(0);
    showSignalQuality(quality);
    const bool good = quality < qualityThreshold;
    ui->lblWarnInfo->setText(good ? QString() : QStringLiteral("Poor signal quality!"));
    ui->lblWarnInfo->setVisible(!good);
}

void MainWindow::handle_file_progress(float progress)
{
    ui->progressBarAudioPlayback->setValue(int(float(ui->progressBarAudioPlayback->maximum()) * progress));
}

void MainWindow::on_spinBox_batch_valueChanged(int arg1)
{
    const bool wasRecording = manager->isRecording();
    // A stopped, unsaved recording lives only in the live rings, whose batches keep the old
    // size: changing it would drop the recording for the last file, so the examiner decides.
    if (!wasRecording && !mayDiscardRecording(QStringLiteral("Changing the batch size"))) {
        showBatchSize();
        return;
    }
    manager->stop();
    manager->changeBatchSize(int(std::pow(2.0, arg1)));
    maxDisplayFrequency = float(manager->getSampleRate()) * 0.5f;
    followBatchRate();
    for (PelorianPlot* plot :
         {static_cast<PelorianPlot*>(wavePlot), static_cast<PelorianPlot*>(pointsPlot)}) {
        plot->setFrequencyRange(maxDisplayFrequency);
        plot->setMinMaxSelectionEnabled(false);
    }
    wavePlot->clear();
    pointsPlot->clear();
    if (wasRecording) {
        manager->startRecording();
        return;
    }
    // The examiner let the recording go; RECORD has nothing left to overwrite.
    recordingSaved = true;
    setCurrentFile(lastFile);
    stopAndReprocess(false);
}

void MainWindow::followBatchRate()
{
    // One source for the batch rate: the manager's. The window shown, the window measured and
    // the window saved are all secondsDisplayed of its batches. A plot takes a new window
    // length when it is cleared.
    const int perSecond = manager->getBatchesPerSecond();
    const bool changed = int(wavePlot->getNumSamplesPerSecond()) != perSecond;
    for (PelorianPlot* plot :
         {static_cast<PelorianPlot*>(wavePlot), static_cast<PelorianPlot*>(pointsPlot)}) {
        plot->setPointsPerSecond(perSecond);
        plot->setSecondsToDisplay(secondsDisplayed);
        if (changed)
            plot->clear();
    }
    ui->recordedScrollBar->setSingleStep(int(wavePlot->getNumSamplesPerSecond()));
    ui->recordedScrollBar->setPageStep(int(wavePlot->getNumSamplesDisplayed()));
    showBatchSize();
}

void MainWindow::showBatchSize()
{
    QSpinBox* box = ui->spinBox_batch;
    const int exponent = batchExponent(manager->getBatchSize(), box->minimum(), box->maximum());
    const QSignalBlocker blocker(box);
    box->setEnabled(exponent >= 0);
    if (exponent >= 0)
        box->setValue(exponent);
    else
        box->clear();
}

void MainWindow::showRecordingEnd()
{
    // The window's state changes within the stop, while batch signals from before it may still
    // wait in the queue: the rings, not those signals, say where the recording ends.
    int position = 0;
    {
        const QSignalBlocker blocker(ui->recordedScrollBar);
        position = scrollToNewest(manager->savableBatches());
    }
    loadRecordedPlots(position);
}

int MainWindow::scrollToNewest(unsigned batches)
{
    const qint64 newest = qint64(batches) - qint64(wavePlot->getNumSamplesDisplayed());
    const int position = int(std::max<qint64>(0, newest));
    ui->recordedScrollBar->setMaximum(position);
    ui->recordedScrollBar->setValue(position);
    return position;
}

void MainWindow::loadRecordedWindow(int offset)
{
    loadRecordedPlots(offset);
    resetResultsPanel();
}

void MainWindow::loadRecordedPlots(int offset)
{
    const std::vector<std::vector<float>> envelopes =
        manager->getRecordedEnvelopes(unsigned(offset), wavePlot->getNumSamplesDisplayed());
    wavePlot->addSamples(envelopes[0], ChannelI);
    wavePlot->addSamples(envelopes[1], ChannelQ);
    wavePlot->clearMarkers();
    const std::vector<std::vector<doubleMap>> maps =
        manager->getRecordedPowerMaps(unsigned(offset), pointsPlot->getNumSamplesDisplayed());
    pointsPlot->addSamples(maps[0], ChannelI);
    pointsPlot->addSamples(maps[1], ChannelQ);
    pointsPlot->clearMarkers();
}

void MainWindow::on_recordedScrollBar_valueChanged(int value)
{
    if (manager->isRecording())
        return;
    loadRecordedWindow(value);
    showSignalQuality(manager->getWindowQuality(value));
}

void MainWindow::on_recordedScrollBar_sliderReleased()
{
    if (!manager->isRecording())
        loadRecordedWindow(ui->recordedScrollBar->value());
    on_btnMeasure_clicked();
}

void MainWindow::scrollLeft()
{
    if (!ui->recordedScrollBar->isVisibleTo(this) || manager->isRecording())
        return;
    ui->recordedScrollBar->setValue(ui->recordedScrollBar->value() - ui->recordedScrollBar->singleStep());
    on_btnMeasure_clicked();
}

void MainWindow::scrollRight()
{
    if (!ui->recordedScrollBar->isVisibleTo(this) || manager->isRecording())
        return;
    ui->recordedScrollBar->setValue(ui->recordedScrollBar->value() + ui->recordedScrollBar->singleStep());
    on_btnMeasure_clicked();
}

void MainWindow::on_btnSwapChannels_clicked()
{
    manager->swapChannels();
    for (PelorianPlot* plot : {static_cast<PelorianPlot*>(wavePlot), static_cast<PelorianPlot*>(pointsPlot)}) {
        plot->setSwapChannelsFlag(manager->isSwapped());
        plot->requestReplot();
    }
}

void MainWindow::btnSwapChannels_clicked_in_result_state()
{
    // A manual swap of a file overrides the automatic channel-order check until a reset.
    manager->setAutoSwap(false);
    on_btnSwapChannels_clicked();
    processCurrentFile();
}
