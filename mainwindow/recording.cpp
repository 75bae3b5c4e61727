// Main window: recording and playback.
#include "mainwindow/mainwindow.h"

void MainWindow::on_btnSwapChannels_clicked() {}
void MainWindow::btnSwapChannels_clicked_in_result_state() {}
void MainWindow::on_recordedScrollBar_valueChanged(int) {}
void MainWindow::scrollRight() {}
void MainWindow::scrollLeft() {}
void MainWindow::handle_data_processed(float, float, const doubleMap&, const doubleMap&) {}
void MainWindow::handle_file_processed() {}
void MainWindow::handle_file_progress(float) {}
void MainWindow::handle_eof_reached() {}
void MainWindow::on_actionOpen_triggered() {}
void MainWindow::on_btnOpen_clicked() {}
void MainWindow::on_btnRecord_clicked() {}
void MainWindow::on_btnPlay_clicked() {}
void MainWindow::on_spinBox_batch_valueChanged(int) {}
void MainWindow::on_recordedScrollBar_sliderReleased() {}
bool MainWindow::openAudioFile() { return false; }
void MainWindow::setCurrentFile(const QString&) {}
void MainWindow::closeFile() {}
void MainWindow::stopAndReprocess(bool) {}
