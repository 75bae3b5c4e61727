// Main window: zoom, volume and mute, colour range and map, view modes, the nomogram page, the
// history panel, the application-wide key filter and resizing.
#include "mainwindow/mainwindow.h"

#include "app/styleimagecache.h"
#include "forms/mainwindowform.h"
#include "mainwindow/viewsteps.h"
#include "plots/nomogramplot.h"
#include "plots/pointsplot.h"
#include "plots/waveplot.h"
#include "probe/pelorianmanager.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QSignalBlocker>

void MainWindow::zoomInGraph()
{
    // Each call moves the slider five steps. QSlider clamps the value to its range, so repeated
    // zooming stops at the ends.
    ui->sliderGraphScale->setValue(ui->sliderGraphScale->value() + 5);
}

void MainWindow::zoomOutGraph()
{
    ui->sliderGraphScale->setValue(ui->sliderGraphScale->value() - 5);
}

void MainWindow::increaseVolume()
{
    // volumeUp and volumeDown snap to 100 and 0, so the value stays within the 0..100 range that
    // volumeGain expects.
    ui->sliderVolume->setValue(volumeUp(ui->sliderVolume->value()));
}

void MainWindow::decreaseVolume()
{
    ui->sliderVolume->setValue(volumeDown(ui->sliderVolume->value()));
}

void MainWindow::increaseGraphColor()
{
    ui->slid_threshplot->setValue(ui->slid_threshplot->value() + 2);
    // Setting the value emits no sliderMoved, so the colour range is applied here.
    on_slid_threshplot_sliderMoved(ui->slid_threshplot->value());
}

void MainWindow::decreaseGraphColor()
{
    ui->slid_threshplot->setValue(ui->slid_threshplot->value() - 2);
    on_slid_threshplot_sliderMoved(ui->slid_threshplot->value());
}

void MainWindow::increaseEnvCoef()
{
    ui->btn_envR->setValue(ui->btn_envR->value() + 1);
}

void MainWindow::decreaseEnvCoef()
{
    ui->btn_envR->setValue(ui->btn_envR->value() - 1);
}

void MainWindow::on_slid_threshplot_sliderMoved(int position)
{
    // The slider position becomes the stored colour range and is sent to both the expert plot and
    // the audio manager.
    settings.colorRange = position;
    pointsPlot->setColorRange(settings.colorRange);
    manager->setColorRange(float(settings.colorRange));
}

void MainWindow::updatePlottingAxes()
{
    // The manager first picks up the new sampling frequency, so that getSampleRate below returns
    // it. The top of the display is half the sample rate: 16000 Hz gives 8000 Hz.
    manager->handler_samplingFreqChange();
    followBatchRate();
    maxDisplayFrequency = float(manager->getSampleRate()) * 0.5f;
    // Reapplies the current slider value so that both plots take the new top frequency.
    on_sliderGraphScale_valueChanged(ui->sliderGraphScale->value());
}

void MainWindow::on_sliderGraphScale_valueChanged(int value)
{
    // With a slider range of 0..100, maxDisplayFrequency 8000 and minDisplayFrequency 200, a value
    // of 50 gives 8000 - 7800 * 50 / 100 = 4100 Hz.
    const float top = zoomTopFrequency(maxDisplayFrequency, minDisplayFrequency, value,
                                       ui->sliderGraphScale->minimum(), ui->sliderGraphScale->maximum());
    wavePlot->setFrequencyRange(top);
    pointsPlot->setFrequencyRange(top);
}

void MainWindow::on_ZoomChanged(float value)
{
    // A wheel value with no sign, 0, leaves the zoom unchanged.
    const int step = wheelZoomStep(value);
    if (step != 0)
        ui->sliderGraphScale->setValue(ui->sliderGraphScale->value() + step);
}

void MainWindow::on_sliderVolume_valueChanged(int value)
{
    if (value != 0 && ui->btnMute->isChecked()) {
        // Stored first, so that unmuting puts the slider back to this value, not the old one.
        settings.volume = value;
        settings.mute = false;
        ui->btnMute->setChecked(false);
    }
    // While muted the slider sits at 0, and that 0 must not overwrite the remembered volume.
    if (!ui->btnMute->isChecked())
        settings.volume = value;
    // The gain is value * 3 / 100, so 50 gives 1.5 and 0 gives silence even while unmuted.
    manager->setVolume(volumeGain(value));
}

void MainWindow::on_btnMute_toggled(bool checked)
{
    settings.mute = checked;
    ui->btnMute->setIcon(checked ? colorizeIcon(QStringLiteral(":/images/speakermute.png"), appStyle.iconDisabled)
                                 : colorizeIcon(QStringLiteral(":/images/speaker.png"), appStyle.icon));
    manager->setMute(checked);
    ui->sliderVolume->setValue(checked ? 0 : settings.volume);
}

void MainWindow::updateColormap(QString cm)
{
    const QString style = colormapStyleSheet(cm);
    // A name that matches no map leaves the colour bar's current style sheet in place. The expert
    // plot still takes settings.colormap.
    if (!style.isEmpty())
        ui->colorbar_expert->setStyleSheet(style);
    pointsPlot->setColormap(settings.colormap);
}

void MainWindow::setViewMode(int mode)
{
    // Everything switchable is hidden first, so exactly the mode's widgets end up shown. Mode 0 is
    // the expert plot with its colour bar, 1 is the wave plot and 2 is the nomogram; frameWavePlot
    // is always shown.
    wavePlot->hide();
    pointsPlot->hide();
    ui->colorbar_expert->hide();
    ui->spectro_widget->hide();
    ui->spectrum_widget->hide();
    ui->frameWavePlot->show();
    if (mode == 0) {
        pointsPlot->show();
        ui->colorbar_expert->show();
    } else if (mode == 1) {
        wavePlot->show();
    } else if (mode == 2) {
        riskScoreNomogram->show();
    }
}

void MainWindow::applyViewMode()
{
    setViewMode(ui->btnViewmode->isChecked() ? 0 : 1);
}

void MainWindow::on_btnViewmode_toggled(bool checked)
{
    // Leaving the expert plot always takes the solid basic plot.
    showPlot(checked ? 0 : 1, checked ? -1 : 0);
}

void MainWindow::on_btnExpert_toggled(bool checked)
{
    if (checked)
        showPlot(0, -1);
}

void MainWindow::on_btnSolid_toggled(bool checked)
{
    if (checked)
        showPlot(1, 0);
}

void MainWindow::on_btnLine_toggled(bool checked)
{
    if (checked)
        showPlot(1, 1);
}

void MainWindow::showPlot(int plotType, int basicPlotStyle)
{
    setViewMode(plotType);
    settings.plotType = plotType;
    // A negative style, passed for the expert plot, keeps the wave plot's style and the stored
    // basicPlotStyle unchanged. 0 is solid and 1 is line.
    if (basicPlotStyle < 0)
        return;
    wavePlot->setPlotStyle(basicPlotStyle);
    settings.basicPlotStyle = basicPlotStyle;
}

void MainWindow::on_btnNomogram_clicked(bool checked)
{
    // Page 1 of the stacked widget is the nomogram and page 0 the normal view.
    ui->stackedWidget->setCurrentIndex(checked ? 1 : 0);
}

void MainWindow::on_actionResultHistory_toggled(bool show)
{
    settings.resultHistoryVisible = show;
    ui->widget_db->setVisible(show);
    // A list the database refused is read again when the examiner looks at it.
    if (show && historyUnread)
        refreshTableView();
    ui->btnShowHideResultHistory->setIcon(
        colorizeIcon(show ? QStringLiteral(":/images/uparrow.png") : QStringLiteral(":/images/downarrow.png"),
                     appStyle.icon));
}

void MainWindow::on_btnShowHideResultHistory_clicked()
{
    // Toggles the action rather than the panel, so the menu entry and this button share one state
    // through on_actionResultHistory_toggled.
    ui->actionResultHistory->setChecked(!settings.resultHistoryVisible);
}

void MainWindow::handle_refresh_timer_timeout()
{
    wavePlot->replotIfRequested();
    pointsPlot->replotIfRequested();
}

bool MainWindow::eventFilter(QObject*, QEvent* event)
{
    // Installed on the application: no widget of any window sees these keys, while the window
    // shortcuts, matched before the key press is delivered, still fire.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // In Qt's key enum this range holds the four arrow keys, Page Up and Page Down; returning
        // true consumes the press.
        return key >= Qt::Key_Left && key <= Qt::Key_PageDown;
    }
    if (event->type() == QEvent::KeyRelease)
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    return false;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    // Layout sizes follow the window's new size, not the screen's.
    scaleToScreen(event->size().width(), event->size().height());
    // The expert plot's point size follows its parent's width.
    if (pointsPlot)
        pointsPlot->resizeEvent(event);
}

void MainWindow::setFocusPolicyRecursive(QWidget* widget, Qt::FocusPolicy policy)
{
    // The widget itself always gets NoFocus. Only its direct children get policy, so deeper
    // descendants keep their own.
    widget->setFocusPolicy(Qt::NoFocus);
    for (QObject* child : widget->children()) {
        if (auto* w = qobject_cast<QWidget*>(child))
            w->setFocusPolicy(policy);
    }
}
