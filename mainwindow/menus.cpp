// Main window: About, Options, manuals, shortcuts, updater, the nomogram tool, the window title
// and the access lock of the advanced controls.
#include "mainwindow/mainwindow.h"

#include "app/helpdialog.h"
#include "app/optionsdialog.h"
#include "app/prompter.h"
#include "forms/mainwindowform.h"
#include "mainwindow/datafolder.h"
#include "mainwindow/outsideprograms.h"
#include "mainwindow/resulthistorymodel.h"
#include "mainwindow/viewsteps.h"
#include "platform/privatefiles/privatefiles.h"
#include "plots/pointsplot.h"
#include "probe/pelorianmanager.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QProcess>
#include <QSignalBlocker>
#include <QUrl>

namespace {

const char* const kManual = "6515-WXR002-0000-MAN Rev 1.0.pdf";
const char* const kOriginalProbeManual = "6515-WXR001-0000-MAN Rev 13 Original Probe.pdf";

} // namespace

void MainWindow::setVersion(const QString& text)
{
    version = text;
    setWindowTitle(QStringLiteral("Pelorian") + QStringLiteral("_v") + version);
}

void MainWindow::setAccessPassword(const AccessPassword& password)
{
    accessPassword = password;
}

void MainWindow::setCheckedSilently(QAbstractButton* button, bool on)
{
    if (button->isChecked() == on)
        return;
    const QSignalBlocker blocker(button);
    button->setChecked(on);
}

void MainWindow::on_actionAbout_triggered()
{
    const int answer = prompter->choose(
        this, Prompter::Icon::None, tr("About Pelorian"),
        QStringLiteral("Pelorian v%1\n%2")
            .arg(version,
                 manager->originalProbe ? tr("Original probe") : tr("USB and Bluetooth probe")),
        {tr("User Manual"), tr("Shortcuts"), tr("Ok")}, false, 2);
    if (answer == 0)
        on_actionUserManual_triggered();
    else if (answer == 1)
        on_actionShortcuts_triggered();
}

void MainWindow::on_actionShortcuts_triggered()
{
    HelpDialog help(this);
    help.exec();
}

void MainWindow::on_actionUserManual_triggered()
{
    const QString name = QString::fromLatin1(manager->originalProbe ? kOriginalProbeManual : kManual);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name));
}

void MainWindow::on_actionUpdate_triggered()
{
    // Started by its absolute path beside the program, never looked up elsewhere.
    const QString program = outsideProgram(QStringLiteral("maintenancetool"));
    if (!program.isEmpty())
        QProcess::startDetached(program, {QStringLiteral("--updater")});
}

void MainWindow::on_btnAuxTool_clicked()
{
    // Started as a program by its absolute path beside this one: the desktop would only open
    // the file, and a launcher would look the name up elsewhere.
    const QString program = outsideProgram(QStringLiteral("HalverdinTool"));
    if (!program.isEmpty() && QProcess::startDetached(program, {}))
        return;
    prompter->warning(
        this, tr("Halverdin Tool"),
        tr("The Halverdin Tool could not be started:\n%1")
            .arg(QDir::toNativeSeparators(outsideProgramPath(QCoreApplication::applicationDirPath(),
                                                             QStringLiteral("HalverdinTool")))));
}

void MainWindow::on_actionOptions_triggered()
{
    OptionsValues values;
    values.institution = settings.institution;
    values.serialNumber = settings.serialNumber;
    values.operatorName = settings.operatorName;
    values.loggingDirectory = settings.loggingDirectory;
    values.printDirectory = settings.printDirectory;
    values.printer = settings.printer;
    values.colorRange = settings.colorRange;
    values.wallThump = settings.wallThump;
    values.palette = settings.palette;
    values.colormap = settings.colormap;
    values.cloudEnabled = settings.cloudEnabled;
    OptionsDialogContext context;
    context.iconColour = appStyle.icon;
    context.playTestSound = [](int device) { PelorianManager::playTestSound(device); };
    context.prompter = prompter;
    OptionsDialog dialog(this, values, context);
    dialog.setSoundDevices(manager->getAudioDevices(2, std::string()));
    dialog.setCurrentSoundDevice(manager->getOutputDevice());
    if (dialog.exec() != QDialog::Accepted)
        return;

    const OptionsValues chosen = dialog.values();
    settings.institution = chosen.institution;
    settings.serialNumber = chosen.serialNumber;
    settings.operatorName = chosen.operatorName;
    settings.printDirectory = chosen.printDirectory;
    settings.printer = chosen.printer;
    settings.colorRange = chosen.colorRange;
    settings.wallThump = chosen.wallThump;
    settings.palette = chosen.palette;
    settings.colormap = chosen.colormap;
    settings.cloudEnabled = chosen.cloudEnabled;

    pointsPlot->setColorRange(settings.colorRange);
    manager->setWallThumpFilter(settings.wallThump);
    manager->setOutputDevice(dialog.selectedSoundDevice());
    // The plot's range is bounded; the settings value may be any double.
    manager->setColorRange(float(pointsPlot->colorRange()));
    updateColormap(settings.colormap);

    const QString oldDirectory = settings.loggingDirectory;
    qInfo() << oldDirectory << " change to: " << chosen.loggingDirectory;
    // The database library closes the old file before it opens the new one: when the new one
    // cannot be opened, the old one is opened again, the directory is not taken, and the
    // examiner is told and may choose another.
    const QString chosenFolder = dataFolderFor(chosen.loggingDirectory);
    // The same folder keeps its connection: closed and opened again, it would be lost while
    // another program holds the file, and nothing would be gained.
    if (QDir::cleanPath(chosenFolder) != QDir::cleanPath(dataFolderFor(oldDirectory))) {
        makePrivateFolder(chosenFolder);
        if (!database.changeDatabase(databasePath(chosenFolder))) {
            database.changeDatabase(databasePath(dataFolderFor(oldDirectory)));
            database.upgrade();
            settings.save();
            refreshTableView();
            prompter->critical(this, tr("Database"),
                               tr("The database could not be opened in %1.\nPlease choose another logging directory.")
                                   .arg(chosen.loggingDirectory));
            on_actionOptions_triggered();
            return;
        }
        audioFilesDir = QDir(audioFilesPath(chosenFolder));
        database.upgrade();
    }
    if (chosen.loggingDirectory != oldDirectory) {
        settings.loggingDirectory = chosen.loggingDirectory;
        qInfo().noquote() << "Database directory changed to: " + chosen.loggingDirectory;
    }
    settings.save();
    refreshTableView();
}

void MainWindow::on_btnAdvanced_toggled(bool checked)
{
    if (checked) {
        ui->tabControls->hide();
        ui->toolButton_test->setChecked(false);
        ui->toolButton_test->hide();
        ui->panelProbeControl->hide();
        ui->btn_showProbeCtrl->setChecked(false);
        ui->btn_showProbeCtrl->hide();
        ui->widget_advProbeLink->hide();
        // The window's context menu lists the dock's toggle action: offered only while unlocked.
        ui->panelProbeControl->toggleViewAction()->setVisible(false);
        return;
    }
    const std::optional<QString> typed = prompter->password(nullptr, tr("Restricted"), tr("Enter Password:"));
    if (typed && accessPassword.matches(*typed)) {
        ui->toolButton_test->show();
        ui->btn_showProbeCtrl->show();
        ui->widget_advProbeLink->show();
        ui->panelProbeControl->toggleViewAction()->setVisible(true);
        return;
    }
    if (typed)
        prompter->information(nullptr, tr("Denied"), tr("Incorrect password."));
    setCheckedSilently(ui->btnAdvanced, true);
}

void MainWindow::on_toolButton_test_clicked(bool checked)
{
    ui->tabControls->setVisible(checked);
}

void MainWindow::on_btn_advancedUI_toggled(bool checked)
{
    settings.advancedUIVisible = checked;
}

void MainWindow::on_check_clouden_clicked(bool checked)
{
    settings.cloudEnabled = checked;
}
