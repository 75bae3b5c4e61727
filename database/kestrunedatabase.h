/*
 * Declares the sibling product's DopplerDatabase subclass: its schema upgrade, readers of
 * health-history rows by row or by session, and writers for patients, sessions, results and
 * history rows, each returning an AddResult or UpdateResult record. Its patients carry gender and
 * race codes instead of ID and HPRN numbers, and its results carry marker data, side and site.
 */
#pragma once

#include "database/dopplerdatabase.h"

#include <QTime>

/// The sibling product's database: its schema map, its writers and the health history
/// (table cvhistory) recorded with a session.
class PELORIANDATABASE_EXPORT KestruneDatabase : public DopplerDatabase
{
    Q_OBJECT

public:
    explicit KestruneDatabase(const QString& filePath, QObject* parent = nullptr);

    bool upgrade();

    QVariantMap getHistory(int id);
    // Looks rows up by session id, whereas getHistory takes a history row's own id.
    QVariantMap getSessionsHistory(int sessionId);

    /// Refuses a null or empty folder: such a row could never be found again by its folder.
    AddResult addPatient(QString folder, QString name, QString surname, QDate dateOfBirth,
                         int gender, int race);
    UpdateResult updatePatient(int id, QString folder, QString name, QString surname,
                               QDate dateOfBirth, int gender, int race);
    AddResult addSession(int patientId, QDate date);
    UpdateResult updateSession(int id, int patientId, QDate date);
    // Besides the measured values it takes the marker text, markerMode, side and site, which the
    // main product's results do not have.
    AddResult addResult(int sessionId, QString filename, QTime time, double ri, double pi,
                        double sdRatio, double heartRate, double sysShift, double diaShift,
                        QString markers, int markerMode, QString note, QString examiner,
                        QString institution, QString probeSerial, QString swVersion,
                        double frequency, double power, int side, QString site);
    // Takes no filename, time, examiner, institution, probe, software, frequency or power, so this
    // writer cannot change them once the result is added.
    UpdateResult updateResult(int id, double ri, double pi, double sdRatio, double heartRate,
                              double sysShift, double diaShift, QString markers, int markerMode,
                              QString note, int side, QString site);
    AddResult addHistory(int sessionId, double weight, double height, int exercise, int diet,
                         int smokingCig, int smokingYrs, int alcohol, int bpSys, int bpDia,
                         int heartRate, int respRate, double temperature, double glucose,
                         double ldl, double hdl, QString medication, int generalExam,
                         int conditions, int symptoms, int events);
    // Takes sessionId as well as id, so an update can also move the history row to another
    // session.
    UpdateResult updateHistory(int id, int sessionId, double weight, double height, int exercise,
                               int diet, int smokingCig, int smokingYrs, int alcohol, int bpSys,
                               int bpDia, int heartRate, int respRate, double temperature,
                               double glucose, double ldl, double hdl, QString medication,
                               int generalExam, int conditions, int symptoms, int events);

signals:
    void historyAdded();
};
