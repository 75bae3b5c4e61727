// Main window: register and import.
#include "mainwindow/mainwindow.h"

void MainWindow::on_btn_export_clicked() {}
void MainWindow::uploadToGCloudBucket(QString) {}
void MainWindow::on_actionAddToDatabase_triggered() {}
bool MainWindow::parseMetadata(QString) { return false; }
QStringList MainWindow::splitInstitution(const QString&) const { return {}; }
