// Main window: patient and saving.
#include "mainwindow/mainwindow.h"

void MainWindow::saveProcess(bool) {}
void MainWindow::resaveResult() {}
void MainWindow::on_btnNewPatient_clicked() {}
void MainWindow::on_btnSave_clicked() {}
void MainWindow::on_btnResultManagement_clicked() {}
void MainWindow::on_btn_outcome_clicked() {}
void MainWindow::on_actionPrint_triggered() {}
void MainWindow::on_btnPrint_clicked() {}
void MainWindow::editPatient() {}
void MainWindow::resetPatient() {}
void MainWindow::updatePatientPanel() {}
void MainWindow::printReport() {}
