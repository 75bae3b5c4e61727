#pragma once

#include "forms/mainwindowform.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>

/// A bare main window that builds the designer form and counts how often each of the
/// main window's form slots runs. The slots carry the main window's exact signatures,
/// so the form's automatic by-name connections reach them as they reach the real window.
/// GUI thread only.
class FormHarness : public QMainWindow
{
    Q_OBJECT

public:
    /// Builds the form; a non-empty name is set on the window before the form is set up.
    explicit FormHarness(const QString& presetObjectName = QString());

    Ui_MainWindow ui;
    QHash<QString, int> hits;
    /// Warnings printed while the form was set up (connectSlotsByName reports here).
    QStringList setupWarnings;

    int totalHits() const;

private:
    void hit(const char* slot) { ++hits[QString::fromLatin1(slot)]; }

private slots:
    // Menu actions.
    void on_actionExit_triggered() { hit(__func__); }
    void on_actionAbout_triggered() { hit(__func__); }
    void on_actionOptions_triggered() { hit(__func__); }
    void on_actionPrint_triggered() { hit(__func__); }
    void on_actionResultHistory_toggled(bool) { hit(__func__); }
    void on_actionOpen_triggered() { hit(__func__); }
    void on_actionAddToDatabase_triggered() { hit(__func__); }
    void on_actionUserManual_triggered() { hit(__func__); }
    void on_actionShortcuts_triggered() { hit(__func__); }
    void on_actionUpdate_triggered() { hit(__func__); }
    void on_actionRun_Probe_Config_triggered() { hit(__func__); }
    void on_actionAutoprocess_All_triggered() { hit(__func__); }

    // Button column and title panel.
    void on_btnNewPatient_clicked() { hit(__func__); }
    void on_btnOpen_clicked() { hit(__func__); }
    void on_btnPlay_clicked() { hit(__func__); }
    void on_btnRecord_clicked() { hit(__func__); }
    void on_btnSave_clicked() { hit(__func__); }
    void on_btnPrint_clicked() { hit(__func__); }
    void on_btnNomogram_clicked(bool) { hit(__func__); }
    void on_btnAuxTool_clicked() { hit(__func__); }
    void on_slider_noiseThresh_sliderMoved(int) { hit(__func__); }
    void on_slider_noiseThresh_sliderReleased() { hit(__func__); }
    void on_btnMute_toggled(bool) { hit(__func__); }
    void on_sliderVolume_valueChanged(int) { hit(__func__); }
    void on_btn_ConnWizard_clicked() { hit(__func__); }

    // Result row, plot pages and results panel.
    void on_tabWidgetResultType_currentChanged(int) { hit(__func__); }
    void on_sliderGraphScale_valueChanged(int) { hit(__func__); }
    void on_recordedScrollBar_valueChanged(int) { hit(__func__); }
    void on_recordedScrollBar_sliderReleased() { hit(__func__); }
    void on_btnClearCustomMarkers_clicked() { hit(__func__); }
    void on_btnResultManagement_clicked() { hit(__func__); }
    void on_btnGotoBest_clicked() { hit(__func__); }
    void on_btnMeasure_clicked() { hit(__func__); }
    void on_btnSwapChannels_clicked() { hit(__func__); }
    void on_btnExpert_toggled(bool) { hit(__func__); }
    void on_btnSolid_toggled(bool) { hit(__func__); }
    void on_btnLine_toggled(bool) { hit(__func__); }
    void on_btnViewmode_toggled(bool) { hit(__func__); }
    void on_btn_outcome_clicked() { hit(__func__); }
    void on_btn_info_clicked() { hit(__func__); }

    // Side buttons, result history and analysis controls.
    void on_btnShowHideResultHistory_clicked() { hit(__func__); }
    void on_toolButton_test_clicked(bool) { hit(__func__); }
    void on_btn_showProbeCtrl_clicked(bool) { hit(__func__); }
    void on_btnAdvanced_toggled(bool) { hit(__func__); }
    void on_edit_dbsearch_textChanged(QString) { hit(__func__); }
    void on_btn_cleardbfilter_clicked() { hit(__func__); }
    void on_btn_export_clicked() { hit(__func__); }
    void on_tableView_activated(QModelIndex) { hit(__func__); }
    void on_tableView_customContextMenuRequested(QPoint) { hit(__func__); }
    void on_btn_singleChannel_clicked(bool) { hit(__func__); }
    void on_btnNoise_stateChanged(int) { hit(__func__); }
    void on_btnUSBfilter_clicked(bool) { hit(__func__); }
    void on_spinBox_batch_valueChanged(int) { hit(__func__); }
    void on_slid_threshplot_sliderMoved(int) { hit(__func__); }
    void on_slider_thresh_sliderMoved(int) { hit(__func__); }
    void on_box_notchFreq_valueChanged(double) { hit(__func__); }
    void on_box_noiseThresh_valueChanged(double) { hit(__func__); }
    void on_btn_envR_valueChanged(double) { hit(__func__); }
    void on_btn_envM_valueChanged(double) { hit(__func__); }
    void on_btn_smoothCoef_valueChanged(double) { hit(__func__); }

    // Advanced controls dock.
    void on_ctrl_boxFrequency_valueChanged(double) { hit(__func__); }
    void on_ctrl_BtnPower_clicked(bool) { hit(__func__); }
    void on_ctrl_CheckboxTouch_clicked(bool) { hit(__func__); }
    void on_ctrl_boxSampleRate_valueChanged(int) { hit(__func__); }
    void on_ctrl_BtndateTimeSync_clicked() { hit(__func__); }
    void on_btn_advancedUI_toggled(bool) { hit(__func__); }
    void on_check_clouden_clicked(bool) { hit(__func__); }
    void on_ctrl_edit_startFreq_valueChanged(double) { hit(__func__); }
    void on_ctrl_edit_stopFreq_valueChanged(double) { hit(__func__); }
    void on_ctrl_slider_freqSweep_sliderMoved(int) { hit(__func__); }
    void on_ctrl_btn_freqCalib_clicked() { hit(__func__); }
    void on_ctrl_btn_setRefOscFreq_clicked() { hit(__func__); }
    void on_ctrl_radioQuadSrc_RefClk_clicked() { hit(__func__); }
    void on_ctrl_radioQuadSrc_Gen_clicked() { hit(__func__); }
    void on_ctrl_btnAnalogScan_clicked() { hit(__func__); }
    void on_console_BtnSend_clicked() { hit(__func__); }
    void on_console_clr_clicked() { hit(__func__); }

    // The main window's zoom handler is named like a form slot but matches no object;
    // the form must leave it alone (the window connects it to the plots itself).
    void on_ZoomChanged(float) { hit(__func__); }
};
