#pragma once

#include "database/dopplerdatabase.h"

#include <QTime>

/// The main product's database: its schema map and the writers of patients, sessions
/// and results. Writers log nothing; every failure is the message of the returned record.
class PELORIANDATABASE_EXPORT PelorianDatabase : public DopplerDatabase
{
    Q_OBJECT

public:
    explicit PelorianDatabase(const QString& filePath, QObject* parent = nullptr);

    bool upgrade();

    /// Refuses a null or empty folder: such a row could never be found again by its folder.
    AddResult addPatient(QString folder, QString name, QString surname, QDate dateOfBirth,
                         QString idNumber, QString hprn, int prevExam);
    UpdateResult updatePatient(int id, QString folder, QString name, QString surname,
                               QDate dateOfBirth, QString idNumber, QString hprn, int prevExam);
    AddResult addSession(int patientId, QDate date, QDate edd, QString estimationMethod,
                         double symphysisFundal);
    UpdateResult updateSession(int id, int patientId, QDate date, QDate edd,
                               QString estimationMethod, double symphysisFundal);
    /// An invalid `time` is stored as an empty text.
    AddResult addResult(int sessionId, QString filename, QTime time, double ri, double pi,
                        double sdRatio, double heartRate, QString note, int outcome,
                        QString examiner, QString institution, QString probeSerial,
                        QString swVersion, double frequency, double power);
    UpdateResult updateResult(int id, double ri, double pi, double sdRatio, double heartRate,
                              QString note, int outcome);
};
