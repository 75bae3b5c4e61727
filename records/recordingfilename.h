#pragma once

#include "signal/patientdetails.h"

#include <QString>

#include <functional>

/// A text made safe to be part of a file name in a folder of ours: path separators, the
/// characters Windows refuses in names (: * ? " < > |) and control characters are dropped,
/// and so are leading dots. Every other character stays as it is (an outside program
/// receives such names and may rely on "_" and "#").
QString fileNamePart(const QString& text);

/// "%1_%2_%3.%4": the patient's folder (blanks as "_", dots removed, then fileNamePart;
/// "No_Name" for a patient without any details), today as "yyyyMMdd", the time now as
/// "HHmmss" and the extension. Names recordings and the report's PDF. GUI thread.
QString recordingFileName(const PatientDetails& patient, const QString& extension);
/// The same name for a recording of `date` at the time text `timeText` (made file-name safe).
QString recordingFileName(const PatientDetails& patient, const QDate& date, const QString& timeText,
                          const QString& extension);

/// The path of the file `name` directly inside `folder` (made absolute), for every recording
/// and report written or opened by name; empty when `name` is not a plain file name (empty,
/// or changed by fileNamePart), so that no name can lead out of the folder.
QString fileInFolder(const QString& folder, const QString& name);

/// The first of `name`, then `name` with "_2", "_3", ... before its extension, that `taken`
/// refuses. The window's `taken` asks both the result rows and the recordings folder, so a
/// save never overwrites a file of another result. Pure; GUI thread.
QString uniqueRecordingName(const QString& name, const std::function<bool(const QString&)>& taken);
