// Main window: menus.
#include "mainwindow/mainwindow.h"

void MainWindow::setVersion(const QString& text)
{
    version = text;
    setWindowTitle(QStringLiteral("Pelorian") + QStringLiteral("_v") + version);
}
void MainWindow::on_actionAbout_triggered() {}
void MainWindow::on_actionOptions_triggered() {}
void MainWindow::on_actionUserManual_triggered() {}
void MainWindow::on_actionShortcuts_triggered() {}
void MainWindow::on_btnAdvanced_toggled(bool) {}
void MainWindow::on_toolButton_test_clicked(bool) {}
void MainWindow::on_btnAuxTool_clicked() {}
void MainWindow::on_check_clouden_clicked(bool) {}
void MainWindow::on_btn_advancedUI_toggled(bool) {}
void MainWindow::on_actionUpdate_triggered() {}
void MainWindow::setCheckedSilently(QAbstractButton*, bool) {}
