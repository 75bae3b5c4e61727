#pragma once

#include <QDate>
#include <QString>

#include <memory>

class DataHistoryModel;
class DopplerDatabase;
class QSortFilterProxyModel;
class XlsxDocument;
struct RegisterRows;

/// What a register holds: the examinations from `from` to `to` (both included) of the
/// facility named by province, district and site, the results of one RegisterSubset, and
/// the patients' names or "Jane Doe".
struct RegisterRequest {
    QDate from, to;
    QString province, district, site;
    int subset = 0;
    bool anonymise = false;
};

/// Writes the register workbook: a "Data" sheet with one row per examination and four
/// statistics sheets. No widgets and no messages, so it runs where nothing may be shown
/// (the silent register at shut-down) and in tests without a QApplication. GUI thread
/// only (it reads the database library's connection).
class RegisterWriter
{
public:
    explicit RegisterWriter(DopplerDatabase& db);
    /// A null database writes a register without rows.
    explicit RegisterWriter(DopplerDatabase* db);
    ~RegisterWriter();

    /// Writes "PelorianRegister_<site>_<ddMMyy>.xlsx" (today's date), owner-only, into
    /// `folder`, made owner-only when missing, replacing a file of that name; the full path,
    /// or empty on failure.
    QString write(const RegisterRequest& request, const QString& folder);
    /// Why the last write failed; empty after a successful one.
    QString errorString() const;
    /// The last write failed because the examinations could not be read: no file was written,
    /// since a register without them would read as a period without examinations.
    bool readFailed() const;

private:
    /// False when the rows could not be read (`error` says why).
    bool writeResultRows(XlsxDocument& document, RegisterRows& rows, const RegisterRequest& request,
                         int* nextRow);
    bool writeSessionRows(XlsxDocument& document, RegisterRows& rows,
                          const RegisterRequest& request, int* nextRow);
    bool failRead();
    /// Columns 2 to 12, shared by result rows and sessions without a result.
    void writePatientCells(XlsxDocument& document, int row, int sourceRow, double g, bool anonymise,
                           bool wholeNumbers);

    std::unique_ptr<DataHistoryModel> historyModel;
    std::unique_ptr<QSortFilterProxyModel> proxyModel;
    QString error;
    bool unread = false;
};
