#pragma once

#include "database/dopplerdatabase.h"

#include <QTime>

/// A patient and her session of one day, as addOrUpdatePatientAndSession writes them.
struct PELORIANDATABASE_EXPORT PatientAndSession {
    /// kInvalidId for a patient not yet stored.
    int patientId = DopplerDatabase::kInvalidId;
    QString folder;
    QString name;
    QString surname;
    QDate dateOfBirth;
    QString idNumber;
    QString hprn;
    int prevExam = 0;
    QDate sessionDate;
    QDate edd;
    QString estimationMethod;
    double symphysisFundal = 0.0;
};

/// Outcome of addOrUpdatePatientAndSession: both ids on success; otherwise the step that
/// failed and its message (a writer's message, or the failed read's error for FindSession).
struct PELORIANDATABASE_EXPORT PatientAndSessionResult {
    enum Step { NoStep, AddPatient, UpdatePatient, FindSession, AddSession, UpdateSession };

    bool success = false;
    int patientId = DopplerDatabase::kInvalidId;
    int sessionId = DopplerDatabase::kInvalidId;
    Step failedStep = NoStep;
    QString message;
};

/// The main product's database: its schema map and the writers of patients, sessions
/// and results. Writers log nothing; every failure is the message of the returned record.
///
/// For another program:
/// - Call upgrade() after opening, before anything else: a new file gets its tables only then
///   (without it, addPatient fails with "no such table: patient").
/// - The file's key is the one this library was built with, unless the environment variable
///   PELORIAN_DATABASE_KEY holds another when the file is opened (construction, changeDatabase).
/// - upgrade() writes each schema statement, and every getter each failed read, as a Qt debug
///   message (on stderr unless the program installs a message handler) until setVerbosity(0).
/// - The object uses Qt's default SQL connection: one object at a time per program, and
///   nothing else of the program may use that connection's name.
class PELORIANDATABASE_EXPORT PelorianDatabase : public DopplerDatabase
{
    Q_OBJECT

public:
    explicit PelorianDatabase(const QString& filePath, QObject* parent = nullptr);

    bool upgrade();

    /// Adds the patient (id kInvalidId) or updates her, then adds or updates her session of
    /// `sessionDate`. Takes no transaction of its own: run it inside a WriteTransaction, so that
    /// a failed step leaves neither row. The change signal of the patient comes once both rows
    /// are written.
    PatientAndSessionResult addOrUpdatePatientAndSession(const PatientAndSession& visit);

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
