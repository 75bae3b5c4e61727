// Main window: view.
#include "mainwindow/mainwindow.h"

void MainWindow::zoomInGraph() {}
void MainWindow::zoomOutGraph() {}
void MainWindow::increaseVolume() {}
void MainWindow::decreaseVolume() {}
void MainWindow::increaseGraphColor() {}
void MainWindow::decreaseGraphColor() {}
void MainWindow::increaseEnvCoef() {}
void MainWindow::decreaseEnvCoef() {}
void MainWindow::updatePlottingAxes() {}
void MainWindow::updateColormap(QString) {}
void MainWindow::on_sliderGraphScale_valueChanged(int) {}
void MainWindow::on_ZoomChanged(float) {}
void MainWindow::handle_refresh_timer_timeout() {}
void MainWindow::on_actionResultHistory_toggled(bool) {}
void MainWindow::on_btnNomogram_clicked(bool) {}
void MainWindow::on_btnMute_toggled(bool) {}
void MainWindow::on_sliderVolume_valueChanged(int) {}
void MainWindow::on_btnExpert_toggled(bool) {}
void MainWindow::on_btnSolid_toggled(bool) {}
void MainWindow::on_btnLine_toggled(bool) {}
void MainWindow::on_btnViewmode_toggled(bool) {}
void MainWindow::on_btnShowHideResultHistory_clicked() {}
void MainWindow::on_slid_threshplot_sliderMoved(int) {}
bool MainWindow::eventFilter(QObject* watched, QEvent* event) { return QMainWindow::eventFilter(watched, event); }
void MainWindow::resizeEvent(QResizeEvent* event) { QMainWindow::resizeEvent(event); }
void MainWindow::setViewMode(int) {}
void MainWindow::applyViewMode() {}
void MainWindow::setFocusPolicyRecursive(QWidget*, Qt::FocusPolicy) {}
