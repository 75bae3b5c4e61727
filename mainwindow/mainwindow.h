#pragma once

#include "app/accesspassword.h"
#include "app/appsettings.h"
#include "app/appstyle.h"
#include "database/peloriandatabase.h"
#include "mainwindow/connectstatus.h"
#include "mainwindow/probestatus.h"
#include "probe/measurementresult.h"
#include "probe/probe.h"
#include "records/managementrecommendation.h"
#include "signal/doublemap.h"
#include "signal/patientdetails.h"

#include <QDir>
#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <utility>
#include <vector>

class HistoryFilterProxy;
class NomogramPlot;
class PelorianManager;
class PointsPlot;
class Prompter;
class QAbstractButton;
class QCloseEvent;
class QFileInfo;
class QProcess;
class QResizeEvent;
class QShortcut;
class QState;
class QStateMachine;
class QTime;
class ResultHistoryModel;
class Ui_MainWindow;
class WavePlot;

/// The program's one top-level window and its hub: it owns the database object, the settings,
/// the audio manager, the live plots and nomograms, the UI state machine and the result
/// history, and most user actions arrive at one of its slots.
///
/// Built in two stages: the constructor makes the members and nothing else; initialise(),
/// called once by main after the log file is open, sets up the form, the manager, the plots,
/// the connections and the state machine. The destructor is the shut-down.
///
/// GUI thread only. The audio manager's per-batch signals come from the audio output thread
/// and arrive queued. The form's on_<object>_<signal> slots and the string connections rely
/// on the exact slot signatures below.
///
/// One .cpp per concern (the "// ---" blocks below): mainwindow.cpp, statemachine.cpp,
/// recording.cpp, results.cpp, saving.cpp, history.cpp, registerexport.cpp,
/// firstversionimport.cpp, probepanel.cpp, view.cpp, menus.cpp, windowstart.cpp.
class MainWindow : public QMainWindow
{
    Q_OBJECT

    // --- construction
public:
    explicit MainWindow(AppStyle style, QWidget* parent = nullptr);
    ~MainWindow() override;

    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    /// Second stage, once, after main has opened the log file.
    void initialise();
    /// The folder main opens the log file in: the settings value LoggingDirectory, or the
    /// application data folder when that is empty, as for the database and the recordings.
    QString loggingDirectory() const;
    /// A copy of the colour style in use (main builds the application palette from it).
    AppStyle style() const;
    /// How the window asks the user something; the standard prompter unless replaced
    /// (tests script the answers). Not owned.
    void setPrompter(Prompter& prompter);

private slots:
    void on_actionExit_triggered();
    /// The menu action "Autoprocess All" is disabled by initialise; its slot does nothing.
    void on_actionAutoprocess_All_triggered();

private:
    void connectProbeSignals();
    void makeWindowShortcuts();

    // --- state machine
signals:
    void fileProcessed();
    void fileClosed();
    void probeDisconnected();
    void saveUndone();

private slots:
    void connect_dataProcessed();
    void disconnect_dataProcessed();
    void connect_on_btnSwapChannels_clicked_result();
    void disconnect_on_btnSwapChannels_clicked_result();

private:
    void setupStateMachine();
    void assignShortcut(QState* state, QObject* target, const QString& key, const QString& text);

    // --- recording and playback
public slots:
    void on_btnSwapChannels_clicked();
    void btnSwapChannels_clicked_in_result_state();

private slots:
    void on_recordedScrollBar_valueChanged(int value);
    void scrollRight();
    void scrollLeft();
    void handle_data_processed(float maxFreqI, float maxFreqQ, const doubleMap& powerPeaksI,
                               const doubleMap& powerPeaksQ);
    void handle_file_processed();
    void handle_file_progress(float progress);
    void handle_eof_reached();
    void on_actionOpen_triggered();
    void on_btnOpen_clicked();
    void on_btnRecord_clicked();
    void on_btnPlay_clicked();
    void on_spinBox_batch_valueChanged(int arg1);
    void on_recordedScrollBar_sliderReleased();
    /// Leaving Recording: the scroll bar and the plots take the newest window of what the
    /// manager recorded; batch signals still queued from before the stop are ignored.
    void showRecordingEnd();
    /// Sets the scroll bar to the window that ends with the newest of `batches`; its start.
    int scrollToNewest(unsigned batches);

private:
    /// The chosen file becomes the current one; false when cancelled or missing, and when it
    /// cannot be read, which is said and leaves nothing on show (closeRecordingOnShow).
    bool openAudioFile();
    void setCurrentFile(const QString& path);
    void closeFile();
    /// The file opens as a two-channel recording at a rate the analysis takes.
    static bool isReadableRecording(const QString& path);
    /// "could not be read", naming the file.
    void reportUnreadableRecording(const QString& path);
    /// Stops recording and playback and closes the file, also for a later reload, with its
    /// plots and quality: nothing of a recording stays on show. The state becomes Startup.
    void closeRecordingOnShow();
    void stopAndReprocess(bool askForFile);
    /// The "Recording Error" box with its three choices after a failed start.
    void showRecordingError();
    /// Asks "Discard recording?" (No the default) before `action` (a phrase such as "Opening
    /// a file") drops a recording that has not been saved; true when there is none or the
    /// examiner agrees, and the recording then counts as dropped. No changes nothing.
    bool mayDiscardRecording(const QString& action);
    /// The quality bar and indicator for the manager's quality value (lower is better).
    void showSignalQuality(double quality);
    /// Loads the live window that starts at batch `offset` into both plots; resets the results.
    void loadRecordedWindow(int offset);
    /// The same without the reset.
    void loadRecordedPlots(int offset);
    /// The plots' window, the scroll bar's steps and the batch-size spin box in the manager's
    /// current batches.
    void followBatchRate();
    /// The batch-size spin box shows the exponent of the manager's batch, without applying it.
    /// A batch it cannot show leaves it empty and disabled: no choice there may pass for the
    /// batch in use.
    void showBatchSize();

protected:
    /// Closing drops an unsaved recording: the examiner is asked first. Once the window
    /// closes, every other window of the program closes with it, so that the program ends.
    void closeEvent(QCloseEvent* event) override;

    // --- results
private slots:
    void plotClicked(QPointF point);
    void plotMaxChanged(float value);
    void plotMinChanged(float value);
    void on_btnMeasure_clicked();
    void on_btnGotoBest_clicked();
    void on_btnClearCustomMarkers_clicked();
    void on_tabWidgetResultType_currentChanged(int index);

private:
    void processCurrentFile();
    void processAutomatic();
    void processCustomMarkers();
    void processMinMax();
    void showResult(MeasurementResult result);
    /// Draws the current patient's earlier results on both nomograms in grey; a read the
    /// database refused is said and kept in earlierResultsError, never taken for "none".
    void showEarlierResults();
    void addNomogramPoint(float gaWeeksDays, float ri, bool history);
    void resetResultsPanel();
    /// Forgets the stored result and its row, the details text and the note.
    void resetStoredResult();
    /// Fills `storedResult` and `additionalInfo` from result row `resultId` and makes it the row
    /// the outcome button and the report read; returns the row (empty when there is none).
    QVariantMap loadStoredResult(int resultId);
    /// Result row `storedResultId` as the database holds it now; empty when there is none.
    QVariantMap storedResultRow();
    /// "Not enough peaks detected!" with the patient's point at RI 0.
    void showMeasurementFailure();

    // --- patient and saving
public slots:
    void saveProcess(bool runPostSaveProcess);
    void resaveResult();

private slots:
    void on_btnNewPatient_clicked();
    void on_btnSave_clicked();
    void on_btnResultManagement_clicked();
    void on_btn_outcome_clicked();
    void on_actionPrint_triggered();
    void on_btnPrint_clicked();

private:
    /// The patient dialog. After a saved recording an accepted dialog clears the window for the
    /// new patient, unless `keepShown` (the report asks for the patient of what is on show).
    void editPatient(bool keepShown = false);
    void resetPatient();
    void updatePatientPanel();
    void printReport();
    /// The management advice in this window's colours.
    ManagementRecommendation classifyResult(float ri, float gestationalAge) const;
    void reportSaveFailure();
    void reportAddFailure(const QString& message);
    /// What a save changes before its row is added, so that a refused row can be undone.
    struct SaveUndo {
        QString currentFile;
        QString lastFile;
        bool swapped = false;
        int offset = 0;
    };
    /// Where a recording lies until its row is committed (see AudioFile::pendingPath).
    static QString pendingRecordingPath(const QString& path);
    /// Once its row is committed, gives the pending recording its own name; false (logged: the
    /// next start completes it) when the rename failed.
    static bool completeRecording(const QString& path);
    /// At start: completes the pending recordings whose rows are in, removes those without.
    void settlePendingRecordings();
    /// Removes the WAV whose row was refused and hands the recording back (PostRecording at
    /// the same section), so that SAVE can be pressed again.
    void undoSave(const QString& path, const SaveUndo& before);
    /// The post-save step: the pauses, the nomogram page, the outcome question, and the
    /// outcome written into the row `resultId` that this save added, with `note`.
    void askOutcome(int resultId, const QString& note);
    /// Writes indices, note and outcome into row `id`; a failure names `file`.
    void writeResult(int id, const MeasurementResult& result, const QString& note, const QString& file);
    /// The "Result Update Failed" box.
    void reportUpdateFailure(const QString& message, const QString& file);

    // --- history
public slots:
    void refreshTableView();

private slots:
    void on_tableView_activated(QModelIndex index);
    void on_tableView_customContextMenuRequested(QPoint pos);
    void deleteResult();
    void on_edit_dbsearch_textChanged(QString arg1);
    void on_btn_cleardbfilter_clicked();

private:
    void setupResultHistory();
    /// Hides the ids, file name, folder and RI: the list shows name, surname and date-time.
    void hideHistoryColumns();
    /// The stored result in the Results state without a recording: its indices, no trace.
    void showStoredResultAlone();

    /// The last reload of the history failed: it is read again when the panel is shown.
    bool historyUnread = false;
    /// The result id of the row last right-clicked; -1 after a deletion.
    int rememberedResultId = -1;

    // --- register export
private slots:
    void on_btn_export_clicked();
    void uploadToGCloudBucket(QString filepath);

private:
    /// Province, district and site of an institution text.
    QStringList splitInstitution(const QString& institution) const;

    // --- import of first-version recordings
private slots:
    void on_actionAddToDatabase_triggered();
    /// Reads the INFO block of the file into `read`; the current patient stays as it is.
    bool parseMetadata(QString filePath, PatientDetails& read);

private:
    /// Imports one first-version recording with its patient, session and result, or nothing
    /// of them, into `imported` as read and stored; empty on success, else the line naming the
    /// file and why it failed.
    QString importFirstVersionFile(const QFileInfo& file, PatientDetails& imported);
    /// The patient, session and result rows of the file at `path` stored as `name`, the new
    /// ids written into `imported`; empty on success, else the failure line.
    QString addImportedRows(const QString& path, const QString& name, const QTime& time,
                            PatientDetails& imported);

    // --- probe panel
private slots:
    void handle_buffer_length_changed(uint value);
    void on_slider_noiseThresh_sliderMoved(int position);
    void on_slider_noiseThresh_sliderReleased();
    void on_btn_ConnWizard_clicked();
    void on_ctrl_boxFrequency_valueChanged(double arg1);
    void updateUIParameters();
    void handle_charging(bool charge);
    void handle_probeConnected(OperationMode mode);
    void handle_portStatus(bool connected);
    void handle_commsError(QString msg);
    void handle_logMsg(QString msg);
    void handle_connecting();
    void handle_missingChannel();
    void setUiConnectStatus(ConnectStatus status);
    void on_btn_singleChannel_clicked(bool checked);
    void on_slider_thresh_sliderMoved(int position);
    void on_box_noiseThresh_valueChanged(double arg1);
    void on_btnNoise_stateChanged(int arg1);
    void on_btn_envM_valueChanged(double arg1);
    void on_btn_envR_valueChanged(double arg1);
    void on_btn_smoothCoef_valueChanged(double arg1);
    void on_box_notchFreq_valueChanged(double arg1);
    void on_btnUSBfilter_clicked(bool checked);
    void on_btn_showProbeCtrl_clicked(bool checked);
    void on_ctrl_boxSampleRate_valueChanged(int arg1);
    void on_ctrl_BtnPower_clicked(bool checked);
    void on_ctrl_BtndateTimeSync_clicked();
    void on_ctrl_btnAnalogScan_clicked();
    void on_ctrl_btn_freqCalib_clicked();
    void on_ctrl_edit_startFreq_valueChanged(double arg1);
    void on_ctrl_edit_stopFreq_valueChanged(double arg1);
    void on_ctrl_slider_freqSweep_sliderMoved(int position);
    void on_ctrl_radioQuadSrc_RefClk_clicked();
    void on_ctrl_radioQuadSrc_Gen_clicked();
    void on_ctrl_btn_setRefOscFreq_clicked();
    void on_ctrl_CheckboxTouch_clicked(bool checked);
    void on_console_BtnSend_clicked();
    void on_console_clr_clicked();
    void on_btn_info_clicked();
    void on_actionRun_Probe_Config_triggered();

private:
    /// Re-processes the last file after a tuning change, asking first over an unsaved recording.
    void reprocessAfterTuning();

    /// The probe link's last reported port state; only a change runs the connect actions.
    bool lastPortState = false;
    LowBatteryWarning lowBattery;

    // --- view
public slots:
    void zoomInGraph();
    void zoomOutGraph();
    void increaseVolume();
    void decreaseVolume();
    void increaseGraphColor();
    void decreaseGraphColor();
    void increaseEnvCoef();
    void decreaseEnvCoef();

private slots:
    void updatePlottingAxes();
    void updateColormap(QString cm);
    void on_sliderGraphScale_valueChanged(int value);
    void on_ZoomChanged(float value);
    void handle_refresh_timer_timeout();
    void on_actionResultHistory_toggled(bool show);
    void on_btnNomogram_clicked(bool checked);
    void on_btnMute_toggled(bool checked);
    void on_sliderVolume_valueChanged(int value);
    void on_btnExpert_toggled(bool checked);
    void on_btnSolid_toggled(bool checked);
    void on_btnLine_toggled(bool checked);
    void on_btnViewmode_toggled(bool checked);
    void on_btnShowHideResultHistory_clicked();
    void on_slid_threshplot_sliderMoved(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setViewMode(int mode);
    void applyViewMode();
    void setFocusPolicyRecursive(QWidget* widget, Qt::FocusPolicy policy);
    /// Plot type 0 (expert) or 1 (basic in `basicPlotStyle`; -1 keeps it), shown and stored.
    void showPlot(int plotType, int basicPlotStyle);

    // --- menus
public:
    /// Stores the version and sets the window title "Pelorian_v<version>".
    void setVersion(const QString& version);
    /// The password that unlocks the advanced controls; the configured one unless replaced.
    void setAccessPassword(const AccessPassword& password);

private slots:
    void on_actionAbout_triggered();
    void on_actionOptions_triggered();
    void on_actionUserManual_triggered();
    void on_actionShortcuts_triggered();
    void on_btnAdvanced_toggled(bool checked);
    void on_toolButton_test_clicked(bool checked);
    void on_btnAuxTool_clicked();
    void on_check_clouden_clicked(bool checked);
    void on_btn_advancedUI_toggled(bool checked);
    void on_actionUpdate_triggered();

private:
    void setCheckedSilently(QAbstractButton* button, bool on);

    AccessPassword accessPassword = AccessPassword::configured();

    // --- screen fit and start-up
public:
    /// A modal information box with an empty title and an Ok button that closes itself after
    /// `msec`; returns on Ok or when the time has passed.
    void showTimedMessage(QWidget* parent, const QString& text, int msec);
    /// Keeps the event loop running for `seconds` (slices of at most 100 ms), measured on a
    /// monotonic clock so that a change of the wall clock cannot end or stretch it.
    void delay(float seconds);
    /// The absolute path of the outside program `baseName` beside this program (".exe" on
    /// Windows); never looked up on the search path or in the working directory.
    QString outsideProgram(const QString& baseName) const;

private slots:
    void handle_startup_timer_timeout();
    void startPelorianActivator();

private:
    void scaleToScreen(int width, int height);
    void fitToScreen();

    // --- members, in declaration order (the destructor relies on it)
private:
    std::unique_ptr<Ui_MainWindow> ui;
    std::vector<std::shared_ptr<QShortcut>> shortcuts;
    // Before the database: it opens in the folder the settings name, once.
    AppSettings settings;
    PelorianDatabase database;
    std::unique_ptr<QStateMachine> stateMachine;
    AppStyle appStyle;
    WavePlot* wavePlot = nullptr;
    PointsPlot* pointsPlot = nullptr;
    NomogramPlot* riskScoreNomogram = nullptr;
    NomogramPlot* largeNomogram = nullptr;
    QTimer refreshTimer;
    int refreshInterval = 25;
    PelorianManager* manager = nullptr;
    QString currentFile;
    QString lastFile;
    QDir audioFilesDir;
    bool recordingSaved = true;
    float minDisplayFrequency = 500;
    float maxDisplayFrequency = 500;
    float secondsDisplayed = 4.0f;
    PatientDetails patient;
    MeasurementResult currentResult;
    MeasurementResult storedResult;
    /// The result row on show: the one reopened from the history or added by the last save;
    /// 0 none. Kept apart from `storedResult`, which every reset of the results panel empties.
    int storedResultId = 0;
    /// Why the earlier results on the nomograms could not be read; empty when they were.
    QString earlierResultsError;
    int sessionId = 0;
    QString additionalInfo;
    int resultType = 0;
    std::unique_ptr<ResultHistoryModel> historyModel;
    std::unique_ptr<HistoryFilterProxy> historyProxy;
    std::vector<QPointF> customMarkers;
    double qualityThreshold = 2.0;
    QString version;
    QProcess* activator = nullptr;
    Prompter* prompter;
};
