// Main window: results.
#include "mainwindow/mainwindow.h"

void MainWindow::plotClicked(QPointF) {}
void MainWindow::plotMaxChanged(float) {}
void MainWindow::plotMinChanged(float) {}
void MainWindow::on_btnMeasure_clicked() {}
void MainWindow::on_btnGotoBest_clicked() {}
void MainWindow::on_btnClearCustomMarkers_clicked() {}
void MainWindow::on_tabWidgetResultType_currentChanged(int) {}
void MainWindow::processCurrentFile() {}
void MainWindow::processAutomatic() {}
void MainWindow::processCustomMarkers() {}
void MainWindow::processMinMax() {}
void MainWindow::showResult(MeasurementResult) {}
std::vector<std::pair<float, float>> MainWindow::previousResultsOfPatient(const QString&, const QString&, const QString&)
{
    return {};
}
void MainWindow::addNomogramPoint(float, float, bool) {}
void MainWindow::resetResultsPanel() {}
void MainWindow::resetStoredResult() {}
