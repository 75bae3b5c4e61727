// Main window: the register export with its hand-off to the upload program.
#include "mainwindow/mainwindow.h"

#include "app/prompter.h"
#include "mainwindow/institution.h"
#include "records/databaseexporter.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>

namespace {

constexpr int kUploadLimitMs = 10000;

} // namespace

QStringList MainWindow::splitInstitution(const QString& institution) const
{
    return ::splitInstitution(institution);
}

void MainWindow::on_btn_export_clicked()
{
    const QStringList parts = splitInstitution(settings.institution);
    DatabaseExporter exporter(this, &database, parts.at(0), parts.at(1), parts.at(2), *prompter);
    exporter.exec();
    // registerPath is empty unless the last write succeeded: a failed write is never uploaded.
    if (settings.cloudEnabled && !exporter.registerPath.isEmpty() && QFileInfo::exists(exporter.registerPath))
        uploadToGCloudBucket(exporter.registerPath);
}

void MainWindow::uploadToGCloudBucket(QString filepath)
{
    const QStringList arguments = {filepath};
    qInfo() << "trying to upload: " << arguments;
    const QString program = outsideProgram(QStringLiteral("upload_to_gcloud_fn"));
    if (program.isEmpty())
        return;
    QProcess upload(this);
    upload.start(program, arguments, QIODevice::ReadWrite);
    // One bound for starting and running together; a program still running then is killed.
    const bool finished = upload.waitForFinished(kUploadLimitMs);
    qInfo() << upload.readAllStandardOutput();
    if (!finished && upload.state() != QProcess::NotRunning) {
        upload.kill();
        upload.waitForFinished(1000);
    }
    upload.close();
}
