// Main window: history.
#include "mainwindow/mainwindow.h"

void MainWindow::refreshTableView() {}
void MainWindow::on_tableView_activated(QModelIndex) {}
void MainWindow::on_tableView_customContextMenuRequested(QPoint) {}
void MainWindow::deleteResult() {}
void MainWindow::on_edit_dbsearch_textChanged(QString) {}
void MainWindow::on_btn_cleardbfilter_clicked() {}
void MainWindow::setupResultHistory() {}
