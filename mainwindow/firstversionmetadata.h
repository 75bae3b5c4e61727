#pragma once

#include "signal/patientdetails.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

class QIODevice;

/// The patient and session data that first-version recordings carry in a RIFF LIST/INFO
/// block within their first 540 bytes. Only those bytes are ever read; the audio data behind
/// them is the WAV reader's business. Widget-free; any thread.
struct FirstVersionInfo
{
    enum Status {
        Ok,
        Truncated,    ///< fewer than 540 bytes
        NoInfoBlock,  ///< RIFF size too small, or no "INFO" in bytes 12 to 19
        MissingField, ///< one of the ten ids is absent (missingId names it)
    };
    Status status = Truncated;
    QString missingId;

    QString folder;
    QString name;
    QString surname;
    QDate dateOfBirth;
    QDate sessionDate;
    QDate edd;
    double symphysisFundal = 0.0; ///< cm; 0 when missing or not a finite number
};

/// Length of the block, from the start of the file.
constexpr int kFirstVersionHeaderBytes = 540;

/// Reads the block from the first 540 bytes of `header`; bytes beyond them are ignored.
FirstVersionInfo parseFirstVersionInfo(const QByteArray& header);
/// Reads at most 540 bytes from the device's current position.
FirstVersionInfo readFirstVersionInfo(QIODevice& device);

/// Writes the block's fields into `patient` (id 0, estimation method "N/A"); the ID number,
/// HPRN number and previous-examination flag are not in the block and stay as they are.
void applyFirstVersionInfo(const FirstVersionInfo& info, PatientDetails& patient);

/// The recording time that first-version file names end in: the six characters "hhmmss"
/// before the four of the extension, as text; shorter names give what there is.
QString firstVersionTimeText(const QString& fileName);
/// That text as a time; invalid when it is not one.
QTime firstVersionTime(const QString& fileName);
