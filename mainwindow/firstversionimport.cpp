// Main window: the import of recordings made with the first software version.
#include "mainwindow/mainwindow.h"

#include "app/prompter.h"
#include "database/writetransaction.h"
#include "forms/mainwindowform.h"
#include "mainwindow/firstversionmetadata.h"
#include "platform/privatefiles/privatefiles.h"
#include "probe/audiofile.h"
#include "probe/pelorianmanager.h"
#include "records/patientandsession.h"
#include "records/recordingfilename.h"
#include "signal/gestationalage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

#include <exception>
#include <optional>

namespace {

const char* const kImportTitle = "Pelorian v1.0 file import";

/// The start of the progress line of a failed step of adding or updating the patient and session.
QString importFailureTitle(PatientAndSessionResult::Step step)
{
    switch (step) {
    case PatientAndSessionResult::UpdatePatient:
        return QStringLiteral("Patient Update Failure: ");
    case PatientAndSessionResult::FindSession:
        return QStringLiteral("Session Read Failure: ");
    case PatientAndSessionResult::AddSession:
        return QStringLiteral("Session Add Failed: ");
    case PatientAndSessionResult::UpdateSession:
        return QStringLiteral("Session Update Failed: ");
    default:
        return QStringLiteral("Patient Add Failure: ");
    }
}

} // namespace

bool MainWindow::parseMetadata(QString filePath, PatientDetails& read)
{
    if (filePath.isEmpty())
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo().noquote() << "parseMetadata: Cannot open wave file: " + filePath;
        return false;
    }
    const FirstVersionInfo info = readFirstVersionInfo(file);
    file.close();
    switch (info.status) {
    case FirstVersionInfo::Ok:
        break;
    case FirstVersionInfo::Truncated:
        qInfo().noquote() << "Cannot read all data in file: " + filePath;
        return false;
    case FirstVersionInfo::NoInfoBlock:
        return false;
    case FirstVersionInfo::MissingField:
        qInfo().noquote() << "ERROR processing file: " + filePath;
        return false;
    }
    // A new record: nothing of the previous patient (ID and HPRN numbers, flags) is carried over.
    read = PatientDetails();
    applyFirstVersionInfo(info, read);
    return true;
}

void MainWindow::on_actionAddToDatabase_triggered()
{
    if (!mayDiscardRecording(QStringLiteral("Importing recordings")))
        return;
    manager->stop();
    const QString directory = prompter->directory(this, tr("Select input directory"), QStringLiteral("/home"));
    if (directory.isEmpty())
        return;
    const QString title = QString::fromLatin1(kImportTitle);
    const QDir input(directory);
    if (!input.exists()) {
        prompter->information(this, title, tr("Cannot find the input directory"));
        return;
    }
    const QFileInfoList files =
        input.entryInfoList({QStringLiteral("*.wav"), QStringLiteral("*.WAV")}, QDir::Files, QDir::Unsorted);
    if (files.isEmpty()) {
        prompter->information(this, title, tr("No wav files found in input directory!"));
        return;
    }
    if (!makePrivateFolder(audioFilesDir.absolutePath())) {
        qCritical() << "Failed to create directory to save audio files in";
        return;
    }

    QProgressDialog progress(tr("Importing files... Please wait."), tr("Cancel"), 0, files.size(), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto report = [&](const QString& line) {
        progress.setLabelText(progress.labelText() + QLatin1Char('\n') + line);
        qInfo().noquote() << line;
    };
    int imported = 0;
    // Only a patient whose rows went in may become the current one; a refused file's never.
    std::optional<PatientDetails> lastStored;
    for (int i = 0; i < files.size(); ++i) {
        progress.setValue(i);
        if (progress.wasCanceled())
            break;
        const QString path = files.at(i).filePath();
        if (path.isEmpty()) {
            report(QStringLiteral("Input file name invalid: ") + path);
            continue;
        }
        settings.openDirectory = files.at(i).absolutePath();
        if (!QFileInfo::exists(path)) {
            report(QStringLiteral("Input file doesnt exist: ") + path);
            continue;
        }
        PatientDetails read;
        const QString failure = importFirstVersionFile(files.at(i), read);
        if (failure.isEmpty()) {
            ++imported;
            lastStored = read;
        } else {
            report(failure);
        }
    }
    progress.setValue(files.size());
    progress.setLabelText(progress.labelText() + QStringLiteral("\n\n Import completed."));
    progress.setCancelButtonText(tr("OK"));
    // A dialog not yet on screen would come up by its own timer once the final box runs the
    // event loop, over that box and blocking it; reset stops that timer.
    if (!progress.isVisible())
        progress.reset();
    prompter->information(this, title,
                          QStringLiteral("Successfully processed %1 files.\nImport complete.").arg(imported));
    closeFile();
    resetResultsPanel();
    if (lastStored) {
        patient = *lastStored;
        updatePatientPanel();
    }
}

QString MainWindow::importFirstVersionFile(const QFileInfo& file, PatientDetails& imported)
{
    const QString path = file.filePath();
    currentFile = path;
    // Without a folder number the file names no patient, and must not join or change one.
    if (!parseMetadata(path, imported) || imported.folder.isEmpty())
        return QStringLiteral("Could not parse file: ") + path;
    if (!imported.sessionDate.isValid())
        return QStringLiteral("Invalid session date: ") + path;
    const QString name = recordingFileName(imported, imported.sessionDate,
                                           firstVersionTimeText(file.fileName()),
                                           QStringLiteral("wav"));
    const QString target = fileInFolder(audioFilesDir.absolutePath(), name);
    // A read the database refused tells nothing of what is stored: the file waits for a
    // later import rather than being taken as new.
    const auto readFailure = [&] {
        return QStringLiteral("Database Read Failure: ") + database.lastReadError()
            + QLatin1Char(' ') + path;
    };
    const bool rowed = !database.getResult(name).isEmpty();
    if (!database.lastReadError().isEmpty())
        return readFailure();
    if (rowed)
        return QStringLiteral("Already imported: ") + path;
    // A recording without a row is one all the same (deleting a result keeps its file): the
    // import never writes over it.
    if (QFileInfo::exists(target))
        return QStringLiteral("Recording already stored: ") + path;
    // The stored row of the same folder keeps its ID number, HPRN number and flag.
    const QVariantMap stored = database.getPatient(imported.folder);
    if (!database.lastReadError().isEmpty())
        return readFailure();
    if (!stored.isEmpty()) {
        imported.id = stored.value(QStringLiteral("id")).toInt();
        imported.idNumber = stored.value(QStringLiteral("idnumber")).toString();
        imported.hprn = stored.value(QStringLiteral("hprn")).toString();
        imported.prevExam = stored.value(QStringLiteral("prevexam")).toBool();
    }

    // Each file is measured on its own: a failure leaves nothing of it, and nothing of the
    // previous file is stored under its name.
    customMarkers.clear();
    currentResult = MeasurementResult();
    try {
        currentResult = manager->measureFile(path.toStdString());
    } catch (const std::exception&) {
        return QStringLiteral("Error processing file: ") + path;
    }
    if (currentResult.ri <= 0.0f && currentResult.heartRate <= 0.0f)
        return QStringLiteral("Error processing file: ") + path;

    qInfo().noquote() << "Saving audio to file:" + target;
    // The section the indices were measured on: the file's newest batches, as many as the
    // envelopes hold (a long file keeps more raw batches than envelope values). It keeps its
    // pending name until its rows are committed, as a saved recording does.
    const unsigned measured = unsigned(manager->getFileEnvelopes().at(0).size());
    const unsigned kept = manager->savableBatches();
    const QString pending = pendingRecordingPath(target);
    if (target.isEmpty()
        || !manager->saveRecording(target.toStdString(), kept - measured, measured, imported, true))
        return QStringLiteral("Failed to save audio file: ") + path;

    // The rows go in one transaction, so that a refusal leaves no patient without a session
    // and no session without its result; the recording written for them goes with them.
    WriteTransaction transaction(database);
    const bool began = transaction.isHeld();
    QString failure = began
        ? addImportedRows(path, name, firstVersionTime(file.fileName()), imported)
        : QString();
    if (failure.isEmpty() && !(began && transaction.commit()))
        failure = QStringLiteral("Result Add Failed: ") + transaction.error() + QLatin1Char(' ')
            + path;
    if (!failure.isEmpty()) {
        transaction.rollback();
        // Only the file this import wrote goes; the name's own file was never touched.
        QFile::remove(pending);
        // The history may have reloaded inside the transaction.
        refreshTableView();
        return failure;
    }
    completeRecording(target);
    return QString();
}

QString MainWindow::addImportedRows(const QString& path, const QString& name, const QTime& time,
                                    PatientDetails& imported)
{
    const QLatin1Char separator(' ');
    const PatientAndSessionResult stored =
        database.addOrUpdatePatientAndSession(patientAndSession(imported));
    if (!stored.success)
        return importFailureTitle(stored.failedStep) + stored.message + separator + path;
    imported.id = stored.patientId;
    const int session = stored.sessionId;
    const AddResult row = database.addResult(
        session, name, time, double(currentResult.ri), double(currentResult.pi),
        double(currentResult.sdRatio), double(currentResult.heartRate), ui->note_edit->text(),
        currentResult.outcome, settings.operatorName, settings.institution, QStringLiteral("?v1.0"),
        QStringLiteral("Orig_Pelorian_2.1.3.62"), 4.0, 0.0);
    if (!row.success)
        return QStringLiteral("Result Add Failed: ") + row.message + separator + path;
    return QString();
}
