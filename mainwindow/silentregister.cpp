/*
 * Writes an anonymised register of every result from the past 20 years for a site into a temporary
 * folder, passes the workbook's path to a caller-supplied upload, then deletes the workbook.
 */
#include "mainwindow/silentregister.h"

#include "records/registerwriter.h"
#include "signal/clock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

RegisterRequest silentRegisterRequest(const QString& site)
{
    RegisterRequest request;
    request.to = currentDate();
    request.from = request.to.addYears(-20);
    request.site = site;
    request.subset = 0;
    request.anonymise = true;
    return request;
}

QString handOverSilentRegister(DopplerDatabase& db, const QString& site, const QString& parentFolder,
                               const std::function<void(const QString&)>& upload)
{
    // The XXXXXX becomes random characters; the folder and anything left in it are removed when
    // `folder` goes out of scope, after the upload has returned.
    QTemporaryDir folder(QDir(parentFolder).filePath(QStringLiteral("PelorianRegister-XXXXXX")));
    if (!folder.isValid()) {
        qWarning().noquote() << "No folder for the register to upload:" << folder.errorString();
        return QString();
    }
    RegisterWriter writer(db);
    const QString path = writer.write(silentRegisterRequest(site), folder.path());
    if (path.isEmpty()) {
        qWarning().noquote() << "The register to upload could not be written:" << writer.errorString();
        return QString();
    }
    upload(path);
    QFile::remove(path);
    return path;
}
