// Main window: screen fit, start-up sequence, timed notices, pauses and outside programs.
#include "mainwindow/mainwindow.h"

#include "app/prompter.h"
#include "app/singleinstance.h"
#include "forms/mainwindowform.h"
#include "mainwindow/outsideprograms.h"
#include "mainwindow/screenfit.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

void setPointSize(std::initializer_list<QWidget*> widgets, const QFont& model, int size)
{
    // Working on a copy leaves the model font itself unchanged; every listed widget gets the same
    // resized font.
    QFont font = model;
    font.setPointSize(size);
    for (QWidget* w : widgets)
        w->setFont(font);
}

void setPixelSize(std::initializer_list<QWidget*> widgets, const QFont& model, int size)
{
    QFont font = model;
    font.setPixelSize(size);
    for (QWidget* w : widgets)
        w->setFont(font);
}

} // namespace

void MainWindow::fitToScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = screen.width();
    const int h = screen.height();
    // Widgets are scaled to the full screen before the window is sized.
    scaleToScreen(w, h);
    // On a 1920 x 1080 screen this gives 1440 x 864. The setGeometry below then replaces that with
    // initialWindowGeometry.
    resize(int(w * 0.75), int(h * 0.8));
    setGeometry(initialWindowGeometry(w, h));
    // If the window still came out larger than the screen, for example because of minimum sizes,
    // it is maximised instead.
    if (width() > w || height() > h)
        setWindowState(Qt::WindowMaximized);
}

void MainWindow::scaleToScreen(int width, int height)
{
    // All sizes come from screenFit for the given width and height; this method only applies them.
    const ScreenFit s = screenFit(width, height);
    Ui_MainWindow& f = *ui;

    f.tableView->setMinimumWidth(s.tableViewMinWidth);
    f.frameNomogramPlot->setMinimumWidth(s.nomogramMinWidth);
    f.frameNomogramPlot->setMaximumWidth(s.nomogramMaxWidth);
    f.frameCarotidgram->setMinimumWidth(s.carotidgramMinWidth);
    f.frameCarotidgram->setMaximumWidth(s.carotidgramMaxWidth);
    f.frame_results->setMinimumHeight(s.resultsMinHeight);
    f.audio_widget->setMinimumSize(s.audioWidgetMin);
    f.panelProbeControl->setMinimumSize(s.probeControlMin);
    f.frameWavePlot->setMinimumSize(s.wavePlotFrameMin);
    f.spectro_widget->setMinimumWidth(s.spectroMinWidth);
    f.spectro_CP->setMinimumWidth(s.spectroMinWidth);
    f.frame_batticon->setMinimumWidth(s.batteryIconMinWidth);
    f.frame_tempicon->setMinimumWidth(s.temperatureIconMinWidth);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(f.btnSwapChannels), static_cast<QAbstractButton*>(f.btnResultManagement),
                               static_cast<QAbstractButton*>(f.btnClearCustomMarkers), static_cast<QAbstractButton*>(f.btnLine),
                               static_cast<QAbstractButton*>(f.btnSolid), static_cast<QAbstractButton*>(f.btnExpert),
                               static_cast<QAbstractButton*>(f.btnViewmode), static_cast<QAbstractButton*>(f.btnMeasure),
                               static_cast<QAbstractButton*>(f.btnGotoBest)}) {
        // Minimum, maximum and icon size are all the same, so these buttons have a fixed size.
        b->setMinimumSize(s.smallButton);
        b->setMaximumSize(s.smallButton);
        b->setIconSize(s.smallButton);
    }
    // Taken once before the loop changes btnNewPatient, so each button starts from the same font.
    const QFont buttonFont = f.btnNewPatient->font();
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(f.btnNewPatient), static_cast<QAbstractButton*>(f.btnPlay),
                               static_cast<QAbstractButton*>(f.btnRecord), static_cast<QAbstractButton*>(f.btnSave),
                               static_cast<QAbstractButton*>(f.btnPrint), static_cast<QAbstractButton*>(f.btnOpen),
                               static_cast<QAbstractButton*>(f.btnNomogram), static_cast<QAbstractButton*>(f.btnAuxTool)}) {
        QFont font = buttonFont;
        font.setPointSize(s.mainButtonPointSize);
        b->setFont(font);
        b->setIconSize(s.mainButtonIcon);
        b->setMinimumHeight(s.mainButtonMinHeight);
    }
    // The button font as it is now, with the point size just set.
    const QFont connectionFont = f.btnNewPatient->font();
    setPixelSize({f.btn_ConnWizard, f.label_connStatus}, connectionFont, s.connectionPixelSize);
    f.btn_ConnWizard->setIconSize(s.connectionWizardIcon);
    f.label_connStatus->setIconSize(s.connectionStatusIcon);
    f.radio_status->setIconSize(s.connectionStatusIcon);
    setPixelSize({f.btnShowHideResultHistory}, connectionFont, s.historyButtonPixelSize);
    f.progressBar_QI->setMinimumSize(QSize(0, s.qualityBarMinHeight));
    f.tabWidgetResultType->setIconSize(s.resultTabIcon);
    setPointSize({f.lblAddInfo}, f.lblAddInfo->font(), s.hintPointSize);
    setPointSize({f.ctrl_labelBattPerc, f.ctrl_labelBattWarning}, f.ctrl_labelBattPerc->font(), s.batteryPointSize);
    // Read before the next line changes lblPatientLabel's font, so both patient lines start from
    // its earlier font.
    const QFont patientFont = f.lblPatientLabel->font();
    setPixelSize({f.lblPatientLabel, f.lblPatientValue}, patientFont, s.patientPixelSize);
    setPixelSize({f.lblNoPatientDetails}, patientFont, s.noPatientPixelSize);
    setPixelSize({f.lblDobLabel, f.lblDobValue, f.lblFolderLabel, f.lblFolderValue, f.lblCapturedLabel, f.lblCapturedValue,
                  f.lblGaLabel, f.lblGaValue, f.lblEddLabel, f.lblEddValue, f.lblSfLabel, f.lblSfValue},
                 f.lblDobLabel->font(), s.patientDetailsPixelSize);
    setPointSize({f.lblNoResults, f.lblRiValue, f.lblPiValue, f.lblSdValue, f.lblFhrValue, f.lblPsvValue},
                 f.lblNoResults->font(), s.resultValuesPointSize);
    // Read before edit_site itself is resized, so every later group starts from the same base
    // font.
    const QFont siteFont = f.edit_site->font();
    setPixelSize({f.edit_site, f.combo_site, f.rBtn_left, f.rBtn_right, f.groupBox_side, f.groupBox_site}, siteFont,
                 s.sitePixelSize);
    f.rBtn_left->setIconSize(s.sideIcon);
    f.rBtn_right->setIconSize(s.sideIcon);
    setPixelSize({f.tabWidgetResultType, f.tableView}, siteFont, s.resultTablePixelSize);
    setPixelSize({f.label_notes, f.note_edit, f.lblWarnInfo}, siteFont, s.notesPixelSize);
    // The plots may not exist yet, for example when this runs before they are created; they are
    // then skipped.
    if (pointsPlot)
        pointsPlot->setAxisTitles(s.axisTitleSize);
    if (wavePlot)
        wavePlot->setAxisTitles(s.axisTitleSize);
}

void MainWindow::handle_startup_timer_timeout()
{
    // The activator is started only when the advanced UI is hidden.
    if (!settings.advancedUIVisible)
        startPelorianActivator();
    if (settings.institution.isEmpty()) {
        showTimedMessage(this, QStringLiteral("Please fill in institution and operator details."), 5000);
        // Opens the options so that the missing institution can be entered.
        on_actionOptions_triggered();
    }
    if (settings.firstRun) {
        showTimedMessage(this, QStringLiteral("Please plug in the Pelorian probe then click OK"), 60000);
        QMessageBox wait(QMessageBox::Information, QStringLiteral("Please wait"),
                         QStringLiteral("Running autoconfigure process, please wait..."), QMessageBox::NoButton);
        // No button, and no way to close it while the configuration runs. A message box adds an
        // Ok to a box without buttons and takes a lone button for Escape and the title bar's
        // close: two placeholders leave it none to close with, and their row is hidden.
        for (int i = 0; i < 2; ++i)
            wait.addButton(QString(), QMessageBox::ActionRole);
        wait.findChild<QDialogButtonBox*>()->hide();
        wait.setModal(false);
        wait.show();
        // Lets the wait box paint before the probe configuration blocks the event loop.
        QCoreApplication::processEvents();
        on_actionRun_Probe_Config_triggered();
        wait.close();
        // Cleared and saved before the restart, so the new copy does not run the first-run
        // sequence again.
        settings.firstRun = false;
        settings.save();
        // The new copy waits until this process has ended, however long its ending takes.
        SingleInstance::startRestartedCopy();
        QCoreApplication::quit();
        // The new copy connects the probe; this one must not hold the port or the database
        // while it ends.
        return;
    }

    // The Connecting status gets a chance to paint before initialiseProbeAuto blocks.
    setUiConnectStatus(ConnectStatus::Connecting);
    QCoreApplication::processEvents();
    Probe* probe = manager->probe();
    if (settings.advancedUIVisible) {
        probe->changeMode(OperationMode::USB);
        // The code treats a return of 1 as a successful initialisation. The advanced UI tries USB
        // mode first, then ORIG mode, and shows the mode selection only when both fail.
        if (probe->initialiseProbeAuto() != 1) {
            probe->changeMode(OperationMode::ORIG);
            if (probe->initialiseProbeAuto() != 1) {
                setUiConnectStatus(ConnectStatus::NotConnected);
                probe->showModeSelectDialog();
                return;
            }
        }
        setUiConnectStatus(ConnectStatus::Connected);
    } else {
        // Without the advanced UI only ORIG mode is tried, and a failure just shows NotConnected.
        probe->changeMode(OperationMode::ORIG);
        setUiConnectStatus(probe->initialiseProbeAuto() == 1 ? ConnectStatus::Connected
                                                             : ConnectStatus::NotConnected);
    }
}

void MainWindow::showTimedMessage(QWidget* parent, const QString& text, int msec)
{
    prompter->notice(parent, text, msec);
}

void MainWindow::delay(float seconds)
{
    // A monotonic clock: a change of the wall clock (or midnight) neither ends nor stretches
    // the pause. The wake-up timer bounds each wait to 100 ms; processEvents, unlike a nested
    // event loop, keeps working after the application was asked to quit.
    QElapsedTimer clock;
    clock.start();
    // Rounded up to whole milliseconds: 0.0015 s gives 2 ms. Zero or a negative value gives no
    // wait at all.
    const qint64 total = qint64(std::ceil(double(seconds) * 1000.0));
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // The time left is recomputed from the clock on each pass, so events handled during a wait do
    // not add to the total.
    for (qint64 remaining = total; remaining > 0; remaining = total - clock.elapsed()) {
        // The single-shot timer makes sure WaitForMoreEvents returns within at most 100 ms, even
        // when no other event arrives.
        wake.start(int(std::min<qint64>(100, remaining)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

QString MainWindow::outsideProgram(const QString& baseName) const
{
    const QString path = outsideProgramPath(QCoreApplication::applicationDirPath(), baseName);
    // An empty path or one that is not a regular file gives an empty result, after a warning that
    // names the path looked for.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        qWarning().noquote() << "Outside program not found:" << outsideProgramPath(QCoreApplication::applicationDirPath(), baseName);
        return QString();
    }
    return path;
}

void MainWindow::startPelorianActivator()
{
    // One QProcess is reused. Created with this window as parent, it is deleted with the window.
    if (activator) {
        // A process still ending cannot be started again.
        activator->kill();
        activator->waitForFinished(1000);
    } else {
        activator = new QProcess(this);
    }
    const QString program = outsideProgram(QStringLiteral("PeloActivator"));
    if (!program.isEmpty())
        activator->start(program, {QStringLiteral("9301")}, QIODevice::ReadWrite);
}
