// Main window: the probe's status and control panel and the signal-processing tuning controls.
#include "mainwindow/mainwindow.h"

#include "app/prompter.h"
#include "forms/mainwindowform.h"
#include "mainwindow/additionalinfo.h"
#include "mainwindow/probestatus.h"
#include "mainwindow/viewsteps.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/cparameters.h"
#include "probe/pelorianmanager.h"
#include "probe/probe.h"
#include "probe/probecomms.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalBlocker>
#include <QSound>
#include <QThread>

namespace {

// Shows a value the probe reported without sending it back: the widget's signals are
// blocked, and nothing is set when the value is already shown.
template <typename Widget, typename Value>
void showValue(Widget* widget, Value value)
{
    if (widget->value() == value)
        return;
    const QSignalBlocker blocker(widget);
    widget->setValue(value);
}

// Does for a checkable button what showValue does for a value widget; toggled is not emitted while
// the button is blocked.
void showChecked(QAbstractButton* button, bool checked)
{
    if (button->isChecked() == checked)
        return;
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

} // namespace

// The connection status display is refreshed on every report. The rest runs only when the state
// differs from lastPortState, so a repeated report neither resynchronises the probe nor replays a
// sound.
void MainWindow::handle_portStatus(bool connected)
{
    setUiConnectStatus(connected ? ConnectStatus::Connected : ConnectStatus::NotConnected);
    if (connected == lastPortState)
        return;
    lastPortState = connected;
    ProbeComms* comms = manager->probeController();
    if (connected) {
        // A disconnection notice still open would now contradict the status.
        prompter->withdraw(this, tr("Device disconnected."));
        // On connecting, the probe's clock is set to now and its settings are synchronised. The
        // slot is then called directly because setValue emits nothing when the slider already
        // holds that value.
        comms->updateTime(QDateTime::currentDateTime());
        comms->synchronise();
        QSound::play(QStringLiteral(":/sounds/connected_soft.wav"));
        ui->sliderGraphScale->setValue(graphScaleForRange(maxDisplayFrequency));
        on_sliderGraphScale_valueChanged(ui->sliderGraphScale->value());
        return;
    }
    // On disconnection the readings fall back to placeholders so no stale battery or temperature
    // is shown, and the manager is stopped before the notice appears.
    ui->radio_status->setChecked(false);
    ui->ctrl_labelTemp->setText(QStringLiteral("-"));
    ui->ctrl_labelBattWarning->setText(QStringLiteral("-"));
    ui->frame_batticon->setStyleSheet(QStringLiteral("image: url(:/images/batt.png);"));
    ui->ctrl_labelBattPerc->setText(QStringLiteral("?%"));
    manager->stop();
    QSound::play(QStringLiteral(":/sounds/disconnected_soft.wav"));
    showTimedMessage(this, tr("Device disconnected.\nAttempting to reconnect..."), 5000);
    emit probeDisconnected();
    // Pending events are handled and a short pause is taken so that a reconnection report can
    // update lastPortState before the check below.
    QCoreApplication::processEvents();
    QThread::msleep(100);
    // The probe may have come back while the notice was open: reconnecting then would only
    // show "Connecting..." over a working connection.
    if (lastPortState)
        return;
    manager->probe()->attemptReconnection();
}

void MainWindow::handle_probeConnected(OperationMode mode)
{
    // originalProbe is reset first, so any mode other than ORIG leaves it false. The About text
    // and the user manual choice in the menus depend on it.
    manager->originalProbe = false;
    if (mode == OperationMode::USB || mode == OperationMode::BT) {
        ui->widget_probeInfo->show();
    } else if (mode == OperationMode::ORIG) {
        manager->originalProbe = true;
        ui->widget_probeInfo->hide();
        ui->label_status->hide();
        ui->widget_noiseCancel->hide();
    }
    setUiConnectStatus(ConnectStatus::Connected);
}

void MainWindow::handle_connecting()
{
    setUiConnectStatus(ConnectStatus::Connecting);
}

// The button caption also serves as state: on_btn_ConnWizard_clicked reads it back to choose
// between cancelling, reconnecting and connecting.
void MainWindow::setUiConnectStatus(ConnectStatus status)
{
    struct Presentation {
        const char* button;
        const char* icon;
        const char* label;
    };
    // QT_TR_NOOP only marks these texts for translation; tr() translates them when they are shown
    // below.
    static const Presentation connected = {QT_TR_NOOP("Reconnect"), ":/images/autostart.png", QT_TR_NOOP("Probe\n Connected")};
    static const Presentation connecting = {QT_TR_NOOP("Cancel"), ":/images/cross.png", QT_TR_NOOP("Connecting...")};
    static const Presentation notConnected = {QT_TR_NOOP("Connect"), ":/images/autostart.png",
                                              QT_TR_NOOP("Probe not\n Connected")};
    const Presentation* shown = nullptr;
    switch (status) {
    case ConnectStatus::Connected:
        shown = &connected;
        break;
    case ConnectStatus::Connecting:
        shown = &connecting;
        break;
    case ConnectStatus::NotConnected:
        shown = &notConnected;
        break;
    }
    // shown stays null only for a status outside the three cases, and then nothing on screen
    // changes.
    if (!shown)
        return;
    ui->btn_ConnWizard->setEnabled(true);
    ui->btn_ConnWizard->setText(tr(shown->button));
    ui->btn_ConnWizard->setIcon(QIcon(QString::fromLatin1(shown->icon)));
    ui->label_connStatus->setText(tr(shown->label));
    ui->label_connStatus->setChecked(status == ConnectStatus::Connected);
    // The shutdown button is hidden whenever the probe is not connected. When connected, it is
    // shown only with the advanced UI enabled; otherwise its visibility is left unchanged.
    if (status != ConnectStatus::Connected)
        ui->btn_probeShutdown->hide();
    else if (settings.advancedUIVisible)
        ui->btn_probeShutdown->show();
    if (status != ConnectStatus::Connected) {
        // Without a probe there is no current signal: the last level and face would read as
        // the probe's. Both come back with the next quality shown.
        ui->progressBar_QI->reset();
        ui->radio_status->hide();
    }
}

void MainWindow::handle_commsError(QString msg)
{
    ui->label_status->setText(msg);
}

void MainWindow::handle_charging(bool charge)
{
    // While charging, the battery icon is drawn with level 0 and the charging flag. When charging
    // stops only the warning is blanked, and the icon keeps its style until updateUIParameters
    // sets it again.
    if (charge) {
        ui->ctrl_labelBattWarning->setText(tr("Charging..."));
        ui->frame_batticon->setStyleSheet(batteryIconStyle(0, true));
    } else {
        ui->ctrl_labelBattWarning->setText(QStringLiteral(" "));
    }
}

void MainWindow::updateUIParameters()
{
    // Blocking the window's signals, together with each widget's own blocker, keeps the values
    // read from the probe from being written straight back to it.
    const QSignalBlocker windowBlocker(this);
    ProbeComms* comms = manager->probeController();
    // The parameters are read once so that every widget below shows the same snapshot.
    const CParameters p = comms->getCopyofParams();
    showValue(ui->ctrl_boxTXPower, int(p.txLevel));
    // The box shows a quarter of clockFreq: a clockFreq of 16.0 shows 4.0.
    showValue(ui->ctrl_boxFrequency, p.clockFreq * 0.25);
    // When the probe reports a zero clock frequency, 4.0 is sent in the box's unit, the quarter of
    // the clock frequency.
    if (p.clockFreq == 0.0)
        comms->setFrequency(4.0);
    showChecked(ui->ctrl_BtnPower, p.controlMode == ControlMode::TransceiverOn);
    showValue(ui->ctrl_editTimeout, p.timeoutMinutes);

    const int percent = p.batteryPercent;
    ui->ctrl_labelBattPerc->setText(batteryPercentText(percent));
    ui->frame_batticon->setStyleSheet(batteryIconStyle(percent, comms->isCharging()));
    // lowBattery is fed every reading and keeps its state between calls. The returned step gives
    // the warning text and says whether to play the sound for this reading.
    const LowBatteryWarning::Step warning = lowBattery.update(percent);
    ui->ctrl_labelBattWarning->setText(warning.text);
    if (warning.playSound)
        QSound::play(QStringLiteral(":/sounds/BattLow1_soft.wav"));

    showValue(ui->ctrl_progressBar_Vbat, int(p.batteryAdc));
    // Each raw ADC reading drives its progress bar and a voltage text with its own scale: 5.0 for
    // the battery and the supply, 16.375 for the transmit level.
    ui->ctrl_label_vbat->setText(readingVoltsText(p.batteryAdc, 5.0));
    showValue(ui->ctrl_progressBar_TXLVL, int(p.txLevelAdc));
    ui->ctrl_label_txlvl->setText(readingVoltsText(p.txLevelAdc, 16.375));
    showValue(ui->ctrl_progressBar_V5V, int(p.supplyAdc));
    ui->ctrl_label_5v5->setText(readingVoltsText(p.supplyAdc, 5.0));

    showValue(ui->ctrl_progressBar_Vtemp, int(p.temperatureAdc));
    // The temperature is converted once and drives both labels and both styles.
    const double degrees = comms->ADCvalToTempDeg(p.temperatureAdc);
    ui->ctrl_label_temp->setText(temperatureText(degrees));
    ui->ctrl_labelTemp->setText(temperatureText(degrees));
    ui->frame_tempicon->setStyleSheet(temperatureIconStyle(degrees));
    ui->ctrl_labelTemp->setStyleSheet(temperatureLabelStyle(degrees));
}

void MainWindow::handle_missingChannel()
{
    showTimedMessage(this, tr("Signal on one or both channels are missing,\nplease send probe for inspection!"), 3000);
}

void MainWindow::handle_logMsg(QString msg)
{
    qInfo() << msg;
}

void MainWindow::handle_buffer_length_changed(uint value)
{
    // One queued before the stop must not move the window the examiner measures and saves.
    if (!manager->isRecording())
        return;
    scrollToNewest(value);
}

// The action follows the caption that setUiConnectStatus set. "Cancel" aborts and closes;
// "Reconnect" closes first and then connects again as "Connect" does.
void MainWindow::on_btn_ConnWizard_clicked()
{
    Probe* probe = manager->probe();
    const QString text = ui->btn_ConnWizard->text();
    if (text.contains(QLatin1String("Cancel"))) {
        probe->cancelConnectingProcess();
        probe->closeConnection();
        setUiConnectStatus(ConnectStatus::NotConnected);
        return;
    }
    if (text.contains(QLatin1String("Reconnect"))) {
        probe->cancelConnectingProcess();
        probe->closeConnection();
    }
    // With the advanced UI the examiner picks the mode in a dialog; otherwise the activator is
    // started and the original-probe mode is chosen directly.
    if (settings.advancedUIVisible) {
        probe->showModeSelectDialog();
        return;
    }
    startPelorianActivator();
    probe->selectOrigMode();
}

void MainWindow::on_actionRun_Probe_Config_triggered()
{
    // Runs the audio configuration script, reinitialises audio output and drops any connection. It
    // then reconnects in the same way as the connect button.
    Probe* probe = manager->probe();
    probe->runProcessBatLines("audioAutoConfigure.bat");
    ui->label_status->setText(tr("Probe audio configuration done. Try to reconnect."));
    manager->initialiseAudioOutput();
    probe->cancelConnectingProcess();
    probe->closeConnection();
    if (settings.advancedUIVisible)
        probe->showModeSelectDialog();
    else
        probe->selectOrigMode();
}

void MainWindow::on_btn_showProbeCtrl_clicked(bool checked)
{
    ui->panelProbeControl->setVisible(checked);
}

void MainWindow::on_btn_info_clicked()
{
    if (additionalInfo.isEmpty())
        return;
    // The text holds values from the database and from imported files: escaped, never markup.
    prompter->choose(this, Prompter::Icon::Information, tr("Additional recording info:"),
                     richTextOf(additionalInfo), {tr("Ok")}, true);
}

void MainWindow::on_ctrl_BtnPower_clicked(bool checked)
{
    // While touch control is checked the power button sends nothing, so the probe stays under
    // touch control.
    if (ui->ctrl_CheckboxTouch->checkState() == Qt::Checked)
        return;
    manager->probeController()->turnON(checked ? ControlMode::TransceiverOn : ControlMode::TransceiverOff);
}

void MainWindow::on_ctrl_CheckboxTouch_clicked(bool checked)
{
    // Unchecking touch control sends nothing; the probe leaves touch control only when the power
    // button is clicked afterwards.
    if (checked)
        manager->probeController()->turnON(ControlMode::TouchControl);
}

void MainWindow::on_ctrl_BtndateTimeSync_clicked()
{
    manager->probeController()->updateTime(ui->ctrl_dateTimeEdit->dateTime());
}

void MainWindow::on_ctrl_boxFrequency_valueChanged(double arg1)
{
    manager->probeController()->setFrequency(arg1);
}

void MainWindow::on_ctrl_boxSampleRate_valueChanged(int arg1)
{
    manager->probeController()->setSamplingFrequency(arg1);
}

void MainWindow::on_ctrl_btnAnalogScan_clicked()
{
    manager->probeController()->refreshReadings();
}

void MainWindow::on_ctrl_btn_freqCalib_clicked()
{
    manager->probeController()->startFreqCalibration(ui->ctrl_edit_startFreq->value(), ui->ctrl_edit_stopFreq->value(),
                                                     ui->ctrl_edit_stepFreq->value());
}

void MainWindow::on_ctrl_btn_setRefOscFreq_clicked()
{
    manager->probeController()->setRefFrequency(ui->ctrl_edit_refOscFreq->value());
}

void MainWindow::on_ctrl_edit_startFreq_valueChanged(double arg1)
{
    // The slider counts in hundredths of a MHz, truncated: a start of 2.5 sets its minimum to 250.
    ui->ctrl_slider_freqSweep->setMinimum(int(arg1 * 100));
}

void MainWindow::on_ctrl_edit_stopFreq_valueChanged(double arg1)
{
    // The slider's maximum follows the stop frequency in the same truncated hundredths.
    ui->ctrl_slider_freqSweep->setMaximum(int(arg1 * 100));
}

void MainWindow::on_ctrl_slider_freqSweep_sliderMoved(int position)
{
    // The slider counts in hundredths of a MHz.
    manager->probeController()->setFrequency(position / 100.0);
}

void MainWindow::on_ctrl_radioQuadSrc_Gen_clicked()
{
    // setClockSource takes false for the generator here and true for the reference clock below.
    manager->probeController()->setClockSource(false);
}

void MainWindow::on_ctrl_radioQuadSrc_RefClk_clicked()
{
    manager->probeController()->setClockSource(true);
}

void MainWindow::on_console_BtnSend_clicked()
{
    // The text is encoded with the local 8-bit codec and the checked line endings are appended. An
    // empty line with only CR checked sends just '\r', and the line is cleared in every case.
    QByteArray data = ui->console_lineEdit->text().toLocal8Bit();
    if (ui->console_CR->isChecked())
        data.append('\r');
    if (ui->console_NL->isChecked())
        data.append('\n');
    manager->probeController()->writeData(data);
    ui->console_lineEdit->clear();
}

void MainWindow::on_console_clr_clicked()
{
    manager->probeController()->clearConsole();
}

void MainWindow::on_box_noiseThresh_valueChanged(double arg1)
{
    // The threshold applies at once, but a loaded file is reprocessed only when nothing is
    // recording or playing.
    manager->setNoiseThreshold(float(arg1));
    if (!manager->isRecording() && !manager->isPlaying())
        reprocessAfterTuning();
}

void MainWindow::on_slider_noiseThresh_sliderMoved(int position)
{
    // While the slider is dragged, the threshold follows it in tenths, so a position of 25 gives
    // 2.5. Reprocessing waits for the release.
    manager->setNoiseThreshold(position / 10.0f);
}

void MainWindow::on_slider_noiseThresh_sliderReleased()
{
    manager->setNoiseThreshold(ui->slider_noiseThresh->value() / 10.0f);
    if (!manager->isRecording() && !manager->isPlaying())
        reprocessAfterTuning();
}

void MainWindow::on_btn_envM_valueChanged(double arg1)
{
    // These tuning values reprocess whenever nothing is recording. Unlike the noise threshold,
    // playback does not hold them back; reprocessAfterTuning stops it instead.
    manager->envM = int(arg1);
    if (!manager->isRecording())
        reprocessAfterTuning();
}

void MainWindow::on_btn_envR_valueChanged(double arg1)
{
    manager->envR = int(arg1);
    if (!manager->isRecording())
        reprocessAfterTuning();
}

void MainWindow::on_btn_smoothCoef_valueChanged(double arg1)
{
    manager->smoothCoef = arg1;
    if (!manager->isRecording())
        reprocessAfterTuning();
}

void MainWindow::on_btn_singleChannel_clicked(bool checked)
{
    // The flag is only stored; nothing is reprocessed here.
    manager->singleChannel = checked;
}

void MainWindow::on_slider_thresh_sliderMoved(int position)
{
    // Kept for the plot only: nothing processes or draws with it.
    pointsPlot->displayThreshold = position / 1000.0;
    pointsPlot->requestReplot();
}

void MainWindow::on_btnNoise_stateChanged(int) {}

void MainWindow::on_box_notchFreq_valueChanged(double) {}

void MainWindow::on_btnUSBfilter_clicked(bool) {}

void MainWindow::reprocessAfterTuning()
{
    // An unsaved recording and its result stay as they are unless the examiner agrees to
    // reload the last file over them.
    if (!recordingSaved && lastFile.isEmpty())
        return;
    // Example: with an unsaved recording and lastFile "a.wav", the examiner is asked first.
    // Declining leaves the recording alone; accepting marks it saved so the question is not asked
    // again before setCurrentFile replaces it.
    if (!recordingSaved) {
        if (!prompter->question(
                this, tr("Reprocess file?"),
                tr("This recording has not been saved.\nReprocess the last file with the new "
                   "setting instead?")))
            return;
        // The examiner let the recording go: nothing is left for a later question to keep.
        recordingSaved = true;
    }
    setCurrentFile(lastFile);
    // Playback is stopped and stopAndReprocess(false) runs before the markers are cleared and the
    // file is processed again.
    if (manager->isPlaying()) {
        manager->stop();
        stopAndReprocess(false);
    }
    // Markers are cleared only when there is a file to process. If setCurrentFile leaves
    // currentFile empty, nothing is processed and the markers stay.
    if (!currentFile.isEmpty()) {
        customMarkers.clear();
        processCurrentFile();
    }
}
