#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>

class DataHistoryModel;
class DopplerDatabase;
class QSortFilterProxyModel;
class QTemporaryDir;
class XlsxDocument;
struct RegisterFormats;
struct RegisterRows;
namespace Ui {
class DatabaseExporter;
}

/// The modal "Export to Spreadsheet" dialog, and the writer of the register workbook: a
/// "Data" sheet with one row per examination and four statistics sheets. The main window
/// also makes one without showing it, for the silent register at shut-down. GUI thread only.
class DatabaseExporter : public QDialog
{
    Q_OBJECT

public:
    /// `db` is not owned and may be null. The province selects the matching item of the
    /// province list ("None selected" when none matches).
    DatabaseExporter(QWidget* parent, DopplerDatabase* db, QString province, QString district, QString site);
    ~DatabaseExporter() override;

    /// Writes the register of the examinations from `from` to `to` (both included) and
    /// returns its full path, or an empty text when it could not be saved. Interactive:
    /// desktop folder "Pelorian Registers", opened after saving, and the dialog closes;
    /// a failure shows a warning. Silent: no message, no log and no opening, and the file
    /// goes to a private folder of this exporter (removed with it) so that it can never
    /// replace the examiner's own workbook of the day; the caller deletes the file.
    QString writeRegister(QDate from, QDate to, QString province, QString district, QString site, int subset,
                          bool silent, bool anonymise);

    /// The path the last writeRegister returned; empty until then and after a failed save.
    QString registerPath;

    /// The RiskClass code of an RI at gestational age `gestationalAge` (weeks.days, 0 when
    /// unknown); kNoMeasurementClass for an RI of 0 or below (no measurement).
    int riskClass(double ri, double gestationalAge) const;
    /// The workbook text of the chosen subset.
    QString subsetName() const;
    /// Age today as "years.months" (28 years 11 months: "28.11"); empty for a missing date.
    QString formatAge(QDate dateOfBirth) const;
    /// Weeks.days on `examDate` for that EDD, in single precision; 0 (unknown) when the EDD
    /// is missing or 280 days or more ahead.
    double gestationalAge(QDate examDate, QDate edd) const;
    /// "32w 4d" for 32.4.
    QString formatGestationalAge(double weeksDays) const;

private slots:
    void on_btn_generate_clicked();
    void on_combo_set_activated(const QString& text);

private:
    void writeResultRows(XlsxDocument& document, RegisterRows& rows, const QDate& from, const QDate& to,
                         int subset, bool anonymise, int* nextRow);
    void writeSessionRows(XlsxDocument& document, RegisterRows& rows, const QDate& from, const QDate& to,
                          bool anonymise, int* nextRow);
    /// Columns 2 to 12, shared by result rows and sessions without a result.
    void writePatientCells(XlsxDocument& document, int row, int sourceRow, double g, bool anonymise,
                           bool wholeNumbers);
    QString registerFolder(bool silent);

    Ui::DatabaseExporter* ui;
    DopplerDatabase* db;
    DataHistoryModel* historyModel;
    QSortFilterProxyModel* proxyModel;
    int subset = 0;
    std::unique_ptr<QTemporaryDir> silentFolder;
};
