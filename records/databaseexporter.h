#pragma once

#include "app/prompter.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>

class DopplerDatabase;
class QTemporaryDir;
namespace Ui {
class DatabaseExporter;
}

/// The modal "Export to Spreadsheet" dialog: chooses the register's period, subset and
/// facility and has RegisterWriter write it. The main window also makes one without showing
/// it, for the silent register at shut-down. GUI thread only.
class DatabaseExporter : public QDialog
{
    Q_OBJECT

public:
    /// `db` is not owned and may be null. The province selects the matching item of the
    /// province list ("None selected" when none matches).
    DatabaseExporter(QWidget* parent, DopplerDatabase* db, QString province, QString district,
                     QString site, Prompter& prompter = Prompter::standard());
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

    /// The register's rules (registercolumns.h), for the dialog's users.
    int riskClass(double ri, double gestationalAge) const;
    /// The workbook text of the chosen subset.
    QString subsetName() const;
    QString formatAge(QDate dateOfBirth) const;
    double gestationalAge(QDate examDate, QDate edd) const;
    QString formatGestationalAge(double weeksDays) const;

private slots:
    void on_btn_generate_clicked();
    void on_combo_set_activated(const QString& text);

private:
    QString registerFolder(bool silent);

    Ui::DatabaseExporter* ui;
    DopplerDatabase* db;
    Prompter& prompter;
    int subset = 0;
    std::unique_ptr<QTemporaryDir> silentFolder;
};
