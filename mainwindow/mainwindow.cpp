// Main window: construction, initialise and shut-down.
#include "mainwindow/mainwindow.h"

#include "app/messagelog.h"
#include "app/prompter.h"
#include "app/styleimagecache.h"
#include "forms/mainwindowform.h"
#include "mainwindow/datafolder.h"
#include "mainwindow/historyfilterproxy.h"
#include "mainwindow/resulthistorymodel.h"
#include "mainwindow/silentregister.h"
#include "mainwindow/viewsteps.h"
#include "platform/privatefiles/privatefiles.h"
#include "plots/nomogramplot.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"
#include "probe/probecomms.h"
#include "signal/fftwwisdom.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QStateMachine>

namespace {

const QString kSettingsFile = QStringLiteral("settings.json");

// Qt's per-user writable folder for this application; the wisdom file hangs off it, as does the
// constructor's first recordings folder.
QString applicationDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// FFTW's planning wisdom is kept here between starts; initialise imports it before the manager
// plans and exports it afterwards.
QString fftwWisdomPath()
{
    return applicationDataLocation() + QStringLiteral("/fftw-wisdom");
}

// SQLite makes no folders: the data folder must exist before the database opens in it. One
// that cannot be made is reported in the log, where the failures that follow will be seen.
// The folder holds the patients: owner-only before the database opens, also where an earlier
// version or a change by hand left it open to others.
QString preparedDataFolder(const AppSettings& settings)
{
    // The settings' LoggingDirectory, or the application data folder when that is empty, as
    // loggingDirectory() also returns.
    const QString folder = dataFolderFor(settings.loggingDirectory);
    // A failure is only logged: the path is returned either way, so the database still opens there
    // and its own failure follows.
    if (!makeOwnFolderPrivate(folder))
        warnAndRepeatInLog(
            QStringLiteral("The data folder %1 cannot be made: the database and the recordings "
                           "cannot be stored.")
                .arg(folder));
    return folder;
}

} // namespace

// Members initialise in their declaration order, not this list's: settings is declared before
// database, so preparedDataFolder reads settings already loaded from kSettingsFile. The form is
// only allocated here; nothing in it exists until initialise calls setupUi.
MainWindow::MainWindow(AppStyle style, QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui_MainWindow>())
    , settings(kSettingsFile)
    // Opened where it is used from the start: each open derives the key, which is slow on purpose.
    , database(databasePath(preparedDataFolder(settings)))
    , stateMachine(std::make_unique<QStateMachine>(this))
    , appStyle(std::move(style))
    , currentFile(QLatin1String(""))
    , audioFilesDir(audioFilesPath(applicationDataLocation()))
    , historyModel(std::make_unique<ResultHistoryModel>(&database))
    , historyProxy(std::make_unique<HistoryFilterProxy>())
    , prompter(&Prompter::standard())
{
}

// Only the pointer is kept: the replacement must outlive the window, or be replaced again before
// it goes.
void MainWindow::setPrompter(Prompter& replacement)
{
    prompter = &replacement;
}

// Derived on each call, so it follows the settings the window holds at that moment.
QString MainWindow::loggingDirectory() const
{
    return dataFolderFor(settings.loggingDirectory);
}

// Returned by value. Before initialise this is the style given to the constructor; afterwards it
// is the one built from the settings' palette.
AppStyle MainWindow::style() const
{
    return appStyle;
}

// Must run once, before the window is used. The order of its steps matters: the schema is upgraded
// before settlePendingRecordings reads result rows, setupUi runs before any widget is touched, and
// the manager is built before the plots, which take its rates. Buttons are checked only after the
// plots exist, and the state machine and the history are set up after all of these.
void MainWindow::initialise()
{
    // The palette in the settings replaces the style passed to the constructor; the tinted icons
    // and the plot palette below both come from it.
    appStyle = makeStyleForPalette(settings.palette);
    qInfo() << "Logging Dir: " << settings.loggingDirectory;
    // The recordings folder moves from the constructor's application data folder to the data
    // folder the settings name.
    audioFilesDir.setPath(audioFilesPath(dataFolderFor(settings.loggingDirectory)));
    // Brought to the current schema before settlePendingRecordings reads result rows.
    database.upgrade();
    settlePendingRecordings();
    const DatabaseVersion dbVersion = database.version();
    qDebug().nospace() << "The database is at version " << dbVersion.major << "." << dbVersion.minor << "."
                       << dbVersion.patch;

    // Creates the form's widgets; no member of ui may be used before this line.
    ui->setupUi(this);
    adjustSize();
    Ui_MainWindow& f = *ui;
    f.btn_syncdb->setEnabled(false);
    f.btn_syncdb->hide();
    f.btn_syncWavFiles->setEnabled(false);
    f.btn_syncWavFiles->hide();

    f.btnPlay->setIcon(QIcon(QStringLiteral(":/images/play_orig.png")));
    f.btnRecord->setIcon(QIcon(QStringLiteral(":/images/record_orig.png")));
    f.btnSave->setIcon(QIcon(QStringLiteral(":/images/save_orig.png")));
    f.btnPrint->setIcon(QIcon(QStringLiteral(":/images/print_orig.png")));
    f.btnOpen->setIcon(QIcon(QStringLiteral(":/images/openfile_orig.png")));
    f.btnNewPatient->setIcon(QIcon(QStringLiteral(":/images/patient_orig.png")));
    f.btnNomogram->setIcon(QIcon(QStringLiteral(":/images/orig_nomo.png")));
    f.frame_nolu->hide();
    // The face is hidden while no probe is connected; its place stays, so nothing moves.
    QSizePolicy keepPlace = f.radio_status->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    f.radio_status->setSizePolicy(keepPlace);
    // No probe until the start-up connects one, so no signal level or face may read as current.
    setUiConnectStatus(ConnectStatus::NotConnected);

    // Each icon is recoloured with the style's icon colour. The history toggle starts with the up
    // arrow when the history is set to be visible, and the down arrow otherwise.
    const std::pair<QAbstractButton*, const char*> tinted[] = {
        {f.btnExpert, ":/images/waveexpert.png"},
        {f.btnSolid, ":/images/wavesolid.png"},
        {f.btnLine, ":/images/waveline.png"},
        {f.btnViewmode, ":/images/waveexpert.png"},
        {f.btnMute, ":/images/speaker.png"},
        {f.btnResultManagement, ":/images/info.png"},
        {f.btnClearCustomMarkers, ":/images/circledcross.png"},
        {f.btnMeasure, ":/images/question.png"},
        {f.btnGotoBest, ":/images/downarrow.png"},
        {f.btnSwapChannels, ":/images/swap.png"},
        {f.btnShowHideResultHistory,
         settings.resultHistoryVisible ? ":/images/uparrow.png" : ":/images/downarrow.png"},
    };
    for (const auto& [button, resource] : tinted)
        button->setIcon(colorizeIcon(QString::fromLatin1(resource), appStyle.icon));

    // Text height is 60 % of the New Patient button's height after the adjustSize above,
    // truncated: a 40 px button gives 24 px.
    QFont columnFont = f.btnNewPatient->font();
    columnFont.setPixelSize(int(f.btnNewPatient->height() * 0.6));
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(f.btnPlay), static_cast<QAbstractButton*>(f.btnRecord),
                               static_cast<QAbstractButton*>(f.btnSave), static_cast<QAbstractButton*>(f.btnPrint),
                               static_cast<QAbstractButton*>(f.btnOpen), static_cast<QAbstractButton*>(f.btnNewPatient),
                               static_cast<QAbstractButton*>(f.btnNomogram)}) {
        b->setStyleSheet(QStringLiteral("text-align:left;"));
        b->setFont(columnFont);
    }

    // The manager plans its transforms; with the wisdom of an earlier start that is quick.
    const std::string wisdom = QFile::encodeName(fftwWisdomPath()).toStdString();
    importFftwWisdom(wisdom);
    // The second argument is secondsDisplayed × 125: the default 4 s gives 500.
    manager = new PelorianManager(this, unsigned(secondsDisplayed * 125), 7500);
    // FFTW writes the file by name; it is made owner-only before, like all in the data folder.
    if (preparePrivateFile(fftwWisdomPath()))
        exportFftwWisdom(wisdom);
    manager->setWallThumpFilter(settings.wallThump);
    manager->setProbeWidgets(f.widget_console, f.widget_advProbeLink);
    // The slider counts in tenths: a position of 25 gives a threshold of 2.5.
    manager->setNoiseThreshold(float(f.slider_noiseThresh->value() / 10.0));
    connect(manager, SIGNAL(sampleRateChanged()), this, SLOT(updatePlottingAxes()));
    f.btn_envM->setValue(manager->envM);
    f.btn_envR->setValue(manager->envR);
    f.btn_smoothCoef->setValue(manager->smoothCoef);
    // The form's exponent is not what the manager starts with: the box follows the manager.
    showBatchSize();
    // The stored colour range is mapped into the slider's own minimum..maximum, so a change to the
    // form's range keeps the same setting.
    f.slid_threshplot->setValue(colorRangeSliderPosition(
        settings.colorRange, f.slid_threshplot->minimum(), f.slid_threshplot->maximum()));

    // Both values are copied before the widgets change, so whatever their slots store cannot alter
    // what is applied here.
    const int volume = settings.volume;
    const bool mute = settings.mute;
    f.sliderVolume->setValue(volume);
    // The slot is called directly too: setValue emits valueChanged only when the value differs
    // from the slider's present one, so an equal value would never reach the slot. The same holds
    // for setChecked and toggled below.
    on_sliderVolume_valueChanged(volume);
    f.btnMute->setChecked(mute);
    on_btnMute_toggled(mute);

    // Half the sample rate, the highest frequency a sampled signal can carry: 8000 Hz gives 4000.
    maxDisplayFrequency = float(manager->getSampleRate() * 0.5);
    const PlotPalette palette = appStyle.plotPalette;
    wavePlot = new WavePlot(QStringLiteral("Doppler Signal (Basic)"), f.frameWavePlot, palette);
    pointsPlot = new PointsPlot(QStringLiteral("Doppler Signal (Expert)"), settings.colorRange, f.frameWavePlot, palette);
    // Both plots get the same timing and range, so switching between them keeps the same window of
    // time.
    for (PelorianPlot* plot : {static_cast<PelorianPlot*>(wavePlot), static_cast<PelorianPlot*>(pointsPlot)}) {
        plot->setPointsPerSecond(manager->getBatchesPerSecond());
        plot->setSecondsToDisplay(secondsDisplayed);
        plot->setFrequencyRange(maxDisplayFrequency);
        plot->setMinMaxSelectionEnabled(false);
    }

    f.btn_showSpectro->hide();
    f.btn_showAudio->hide();
    f.spectro_widget->hide();
    f.audio_widget->hide();
    updateColormap(settings.colormap);

    const QString panelSheet =
        QStringLiteral("background-color: rgb(240, 245, 247);border-radius: 15px;color: rgb(85, 85, 85);");
    f.widget_probelink->setStyleSheet(panelSheet);
    f.titleFrame->setStyleSheet(panelSheet);
    f.frame_results->setStyleSheet(panelSheet);

    f.btn_advancedUI->setChecked(settings.advancedUIVisible);
    f.btnAdvanced->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(f.colorbar_expert), static_cast<QWidget*>(f.panelProbeControl),
                       static_cast<QWidget*>(f.tabControls), static_cast<QWidget*>(f.btnLine),
                       static_cast<QWidget*>(f.btnExpert), static_cast<QWidget*>(f.btnSolid)})
        w->hide();
    f.lblAddInfo->setVisible(true);
    f.lblWarnInfo->setVisible(false);
    f.lblRecordingInfo->setVisible(false);

    riskScoreNomogram = new NomogramPlot(QStringLiteral("Risk Score"), f.frameNomogramPlot, 0, NomogramColors());
    largeNomogram = new NomogramPlot(QStringLiteral("Nomogram"), f.frameLargeNomogram, 0, NomogramColors());
    largeNomogram->setGridEnabled(true);
    largeNomogram->setRange(24, 40);
    for (QWidget* plot : {static_cast<QWidget*>(wavePlot), static_cast<QWidget*>(pointsPlot),
                          static_cast<QWidget*>(riskScoreNomogram), static_cast<QWidget*>(largeNomogram)})
        setFocusPolicyRecursive(plot, Qt::NoFocus);

    // Both plots report clicks, zoom and limits to the same slots, so whichever one is shown
    // drives the window.
    for (QObject* plot : {static_cast<QObject*>(wavePlot), static_cast<QObject*>(pointsPlot)}) {
        connect(plot, SIGNAL(pointClicked(QPointF)), this, SLOT(plotClicked(QPointF)));
        connect(plot, SIGNAL(zoomChanged(float)), this, SLOT(on_ZoomChanged(float)));
        connect(plot, SIGNAL(maxValueChanged(float)), this, SLOT(plotMaxChanged(float)));
        connect(plot, SIGNAL(minValueChanged(float)), this, SLOT(plotMinChanged(float)));
    }

    f.frameCarotidgram->hide();
    // Both plots sit side by side in one layout; which one is seen is left to the view mode set
    // below.
    auto* waveLayout = new QHBoxLayout(f.frameWavePlot);
    waveLayout->setContentsMargins(0, 0, 0, 0);
    waveLayout->addWidget(wavePlot);
    waveLayout->addWidget(pointsPlot);
    auto* nomogramLayout = new QHBoxLayout(f.frameNomogramPlot);
    nomogramLayout->setContentsMargins(0, 0, 0, 0);
    nomogramLayout->addWidget(riskScoreNomogram);
    f.frameNomogramPlot->setVisible(false);
    auto* largeLayout = new QHBoxLayout(f.frameLargeNomogram);
    largeLayout->setContentsMargins(0, 0, 0, 0);
    largeLayout->addWidget(largeNomogram);

    // Read before any button is checked: the buttons' toggled slots rewrite both settings.
    const int plotType = settings.plotType;
    const int basicPlotStyle = settings.basicPlotStyle;
    setViewMode(plotType);
    wavePlot->setPlotStyle(basicPlotStyle);
    // Plot type 0 checks Expert and the view-mode button. Type 1 unchecks view mode, then checks
    // Solid for style 0 or Line for style 1. Any other stored value checks nothing.
    if (plotType == 0) {
        f.btnExpert->setChecked(true);
        f.btnViewmode->setChecked(true);
    } else if (plotType == 1) {
        f.btnViewmode->setChecked(false);
        if (basicPlotStyle == 0)
            f.btnSolid->setChecked(true);
        else if (basicPlotStyle == 1)
            f.btnLine->setChecked(true);
    }

    connect(manager, SIGNAL(fileProcessed()), this, SLOT(handle_file_processed()));
    connect(manager, SIGNAL(fileProgress(float)), this, SLOT(handle_file_progress(float)));
    // There is no recording yet, so the range is empty. A single step is one second of samples and
    // a page is one displayed window.
    f.recordedScrollBar->setRange(0, 0);
    f.recordedScrollBar->setSingleStep(int(wavePlot->getNumSamplesPerSecond()));
    f.recordedScrollBar->setPageStep(int(wavePlot->getNumSamplesDisplayed()));
    connect(manager, SIGNAL(bufferLengthChanged(uint)), this, SLOT(handle_buffer_length_changed(uint)));

    f.progressBarAudioPlayback->setValue(0);
    f.sliderGraphScale->setValue(int(f.sliderGraphScale->maximum() * 0.5));
    f.lblFileName->setText(currentFile);
    f.lblFileName->setVisible(false);

    // A 25 ms interval is about 40 refreshes a second. DirectConnection calls the slot at the
    // timeout itself, without going through the event queue.
    refreshTimer.setInterval(refreshInterval);
    connect(&refreshTimer, SIGNAL(timeout()), this, SLOT(handle_refresh_timer_timeout()), Qt::DirectConnection);
    refreshTimer.start();

    // Hidden, but they keep their space, so showing one later does not shift the buttons beside
    // it.
    for (QWidget* w : {static_cast<QWidget*>(f.btnClearCustomMarkers), static_cast<QWidget*>(f.btnResultManagement),
                       static_cast<QWidget*>(f.btnExpert), static_cast<QWidget*>(f.btnSolid),
                       static_cast<QWidget*>(f.btnLine), static_cast<QWidget*>(f.btnGotoBest),
                       static_cast<QWidget*>(f.btnMeasure)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->setVisible(false);
    }
    connect(manager, SIGNAL(endOfFileReached()), this, SLOT(handle_eof_reached()));

    updatePatientPanel();
    // currentResult is still as constructed, so the results panel starts from an empty result.
    showResult(currentResult);
    f.btn_probeShutdown->hide();
    f.btnCVD->hide();
    f.kestr_controls->hide();
    f.btnAuxTool->show();
    f.frame_logo->setStyleSheet(QStringLiteral("image: url(:/images/pelorianlogo.png);"));
    f.actionAddToDatabase->setEnabled(true);
    f.btn_export->show();
    f.btnResultManagement->hide();
    f.btnMeasure->hide();
    // originalProbe ends up true exactly when the advanced UI starts hidden.
    manager->originalProbe = false;
    if (!settings.advancedUIVisible) {
        for (QWidget* w : {static_cast<QWidget*>(f.btnOpen), static_cast<QWidget*>(f.widget_probeInfo),
                           static_cast<QWidget*>(f.label_status), static_cast<QWidget*>(f.widget_noiseCancel),
                           static_cast<QWidget*>(f.btn_probeShutdown)})
            w->hide();
        manager->originalProbe = true;
    }
    f.check_clouden->setEnabled(true);
    f.check_clouden->setChecked(settings.cloudEnabled);
    f.btn_outcome->show();
    f.actionAutoprocess_All->setEnabled(false);

    // Set up only after the form, the plots and the manager above all exist.
    setupStateMachine();
    setupResultHistory();
    // Each added or deleted result and each patient change reloads the history table.
    connect(&database, SIGNAL(resultAdded()), this, SLOT(refreshTableView()));
    connect(&database, SIGNAL(resultDeleted()), this, SLOT(refreshTableView()));
    connect(&database, SIGNAL(patientUpdated()), this, SLOT(refreshTableView()));
    connectProbeSignals();
    makeWindowShortcuts();
    // This overrides the mid-scale value set earlier. At 8000 Hz, 3000 / 4000 = 0.75, so the
    // slider goes to (1 − 0.75) × 100 = 25. The value is truncated to an integer.
    f.sliderGraphScale->setValue(int((1 - 3000 / (manager->getSampleRate() * 0.5)) * 100));
    // Installed on the application, so eventFilter sees events for every object in the program,
    // not only this window's.
    qApp->installEventFilter(this);
    adjustSize();

    fitToScreen();

    // Single shot, 100 ms after start: handle_startup_timer_timeout runs later from the event
    // loop, not inside initialise.
    auto* startupTimer = new QTimer(this);
    startupTimer->setInterval(100);
    startupTimer->setSingleShot(true);
    connect(startupTimer, SIGNAL(timeout()), this, SLOT(handle_startup_timer_timeout()));
    startupTimer->start();
    f.ctrl_dateTimeEdit->setDateTime(QDateTime::currentDateTime());
}

// Needs manager, so it is called from initialise after the manager is made. String connections are
// matched only at run time: a changed or mistyped signature logs a warning and leaves that link
// unmade.
void MainWindow::connectProbeSignals()
{
    ProbeComms* comms = manager->probeController();
    Probe* probe = manager->probe();
    connect(comms, SIGNAL(commsError(QString)), this, SLOT(handle_commsError(QString)));
    // Port messages go straight into the status label, with no window slot in between.
    connect(comms, SIGNAL(portMsg(QString)), ui->label_status, SLOT(setText(QString)));
    connect(comms, SIGNAL(paramsRefreshed()), this, SLOT(updateUIParameters()));
    connect(comms, SIGNAL(charging(bool)), this, SLOT(handle_charging(bool)));
    connect(probe, SIGNAL(portStatusChanged(bool)), this, SLOT(handle_portStatus(bool)));
    connect(probe, SIGNAL(connecting()), this, SLOT(handle_connecting()));
    connect(probe, SIGNAL(logMsg(QString)), this, SLOT(handle_logMsg(QString)));
    connect(manager, SIGNAL(logMsg(QString)), this, SLOT(handle_logMsg(QString)));
    connect(probe, SIGNAL(probeConnected(OperationMode)), this, SLOT(handle_probeConnected(OperationMode)));
    connect(manager, SIGNAL(missingChannel()), this, SLOT(handle_missingChannel()));
    // These controls drive the probe controller's slots directly; the window sees none of these
    // changes.
    connect(ui->ctrl_boxTXPower, SIGNAL(valueChanged(int)), comms, SLOT(setTXLevel(int)));
    connect(ui->ctrl_radioButton_CLC, SIGNAL(clicked(bool)), comms, SLOT(powerCLC(bool)));
    connect(ui->ctrl_radioButton_boost, SIGNAL(clicked(bool)), comms, SLOT(turnONBoost(bool)));
    connect(ui->btn_probeShutdown, SIGNAL(clicked()), comms, SLOT(sleepProbe()));
    connect(ui->ctrl_editTimeout, SIGNAL(valueChanged(double)), comms, SLOT(setTimeout(double)));
    connect(ui->ctrl_btnLoadParameters, SIGNAL(clicked()), comms, SLOT(loadSettings()));
    connect(ui->ctrl_btnSaveParameters, SIGNAL(clicked()), comms, SLOT(saveSettings()));
    connect(ui->ctrl_BtnSync, SIGNAL(clicked()), comms, SLOT(synchronise()));
}

// Each shortcut is held by the shortcuts vector and is also a child of the window. WindowShortcut
// makes a key work while any widget of this window has focus. Key texts such as "PgUp" are parsed
// by QKeySequence.
void MainWindow::makeWindowShortcuts()
{
    const std::pair<const char*, const char*> keys[] = {
        {"Up", SLOT(zoomInGraph())},          {"Down", SLOT(zoomOutGraph())},
        {"+", SLOT(increaseVolume())},        {"-", SLOT(decreaseVolume())},
        {"Right", SLOT(scrollRight())},       {"Left", SLOT(scrollLeft())},
        {"PgUp", SLOT(decreaseGraphColor())}, {"PgDown", SLOT(increaseGraphColor())},
        {".", SLOT(increaseEnvCoef())},       {",", SLOT(decreaseEnvCoef())},
    };
    for (const auto& [key, slot] : keys) {
        auto shortcut = std::make_shared<QShortcut>(QKeySequence(QString::fromLatin1(key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut.get(), SIGNAL(activated()), this, slot);
        shortcuts.push_back(shortcut);
    }
}

void MainWindow::on_actionExit_triggered()
{
    // Through the close event, which asks over an unsaved recording; the window is the
    // program's last, so closing it ends the event loop.
    close();
}

void MainWindow::on_actionAutoprocess_All_triggered()
{
}

// Shut-down order: the outside program is killed and the manager stopped first. The register is
// handed over while every member still exists, since members are destroyed only after this body.
// The port-status link is cut before the manager is deleted.
MainWindow::~MainWindow()
{
    if (activator)
        activator->kill();
    if (manager)
        manager->stop();
    // Only with the cloud option on. The callback captures this and calls a member function, which
    // works because the members are still alive during this body.
    if (settings.cloudEnabled) {
        handOverSilentRegister(database, settings.institution, QDir::tempPath(),
                               [this](const QString& path) { uploadToGCloudBucket(path); });
    }
    // After this, handle_portStatus cannot run from anything the probe emits while the manager is
    // being deleted.
    if (manager)
        disconnect(manager->probe(), SIGNAL(portStatusChanged(bool)), this, SLOT(handle_portStatus(bool)));
    // Deleting null does nothing. The pointer is cleared so that nothing run during the rest of
    // destruction reaches a deleted manager.
    delete manager;
    manager = nullptr;
    // The form goes before the remaining members, which are then destroyed in reverse declaration
    // order.
    ui.reset();
}
