/*
 * Writes the register workbook: a header, one data row per examination result and per session
 * without a result, then the statistics sheets and the file. write() sets the order. writeDataHead
 * fills rows 1 to 3. writeResultRows and then writeSessionRows share a running row counter
 * starting at 4, and both fill the RegisterRows handed to writeStatisticsSheets. Each reloads the
 * one DataHistoryModel with its own query and reads it through the same proxy, newest first. A
 * failed read stops the export: it sets `unread` and the error text, and write() returns an empty
 * path.
 */
#include "records/registerwriter.h"

#include "database/dopplerdatabase.h"
#include "platform/privatefiles/privatefiles.h"
#include "records/datahistorymodel.h"
#include "records/internal/registerstatistics.h"
#include "records/internal/xlsxdocument.h"
#include "records/outcome.h"
#include "records/recordingfilename.h"
#include "records/registercolumns.h"
#include "signal/clock.h"

#include <QDir>
#include <QSortFilterProxyModel>

#include <cmath>

namespace {

// Columns of the results query (DataHistoryModel); the sessions query shares the first ten.
enum SourceColumn {
    kDateTime = 0,
    kFolder = 1,
    kName = 2,
    kSurname = 3,
    kIdNumber = 4,
    kHprn = 5,
    kDateOfBirth = 6,
    kEdd = 7,
    kSymphysisFundal = 8,
    kPrevExam = 9,
    kRi = 10,
    kHeartRate = 11,
    kPi = 12,
    kSdRatio = 13,
    kOutcome = 14,
    kNote = 15,
};

// Centred both ways; `numberFormat` is an optional pattern such as "0" for whole numbers.
XlsxFormat centred(const QString& numberFormat = QString())
{
    XlsxFormat f;
    f.hAlign = XlsxFormat::HCentre;
    f.vAlign = XlsxFormat::VCentre;
    f.numberFormat = numberFormat;
    return f;
}

XlsxFormat numberFormat(const QString& pattern)
{
    XlsxFormat f;
    f.numberFormat = pattern;
    return f;
}

/// A value of the database as its own type: numbers as numbers, text always as text (a
/// note beginning with "=" stays a note), nothing as an empty cell.
void writeValue(XlsxDocument& document, int row, int column, const QVariant& value,
                const XlsxFormat& format = XlsxFormat())
{
    // A null value still gets a blank cell carrying `format`, so a centred column stays centred
    // where it is empty.
    if (value.isNull() || !value.isValid()) {
        document.writeBlank(row, column, format);
        return;
    }
    // Bool counts as a number, so true writes 1. Every other type goes through toString and is
    // written as text.
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        document.writeNumber(row, column, value.toDouble(), format);
        break;
    default:
        document.writeString(row, column, value.toString(), format);
        break;
    }
}

// Stored dates are "yyyy-MM-dd" and times "HH:mm:ss"; the ISO parsers read both without
// the general format parser, which matters over tens of thousands of rows.
QDate storedDate(const QVariant& value)
{
    // An empty or unreadable value gives an invalid QDate, which the callers treat as missing.
    return QDate::fromString(value.toString(), Qt::ISODate);
}

void writeDataHead(XlsxDocument& document, const RegisterFormats& formats, const QDate& from,
                   const QDate& to, const QString& province, const QString& district,
                   const QString& site)
{
    document.setRowHeight(1, 30);
    // The title spans C to T, the last of the 20 data columns; the filter hint takes A1:B1.
    document.mergeCells(QStringLiteral("C1:T1"));
    document.writeString(1, 3, QStringLiteral("Pelorian Register"), formats.title);
    document.mergeCells(QStringLiteral("A1:B1"));
    document.writeString(1, 1,
                         QStringLiteral("*To filter columns, select Row 3 and press CTRL+SHIFT+L"),
                         formats.note);

    document.setRowHeight(2, 20);
    const char* labels[] = {"Date range: from", "to:", "Province:", "District:", "Site:"};
    // Labels go to the odd columns 1, 3, 5, 7 and 9, and each value to the column right of its
    // label. For example, i = 2 puts "Province:" in column 5 and the province in column 6.
    for (int i = 0; i < 5; ++i)
        document.writeString(2, 1 + 2 * i, QString::fromLatin1(labels[i]), formats.label);
    document.writeDate(2, 2, from, formats.value);
    document.writeDate(2, 4, to, formats.value);
    document.writeString(2, 6, province, formats.value);
    document.writeString(2, 8, district, formats.value);
    document.writeString(2, 10, site, formats.value);

    for (const RegisterColumn& column : kRegisterColumns)
        document.writeString(3, column.column, column.title, formats.header);

    document.setColumnWidth(1, 20, 15);
    document.setColumnWidth(1, 1, 20);
    document.setColumnWidth(2, 2, 17);
    document.setColumnWidth(3, 4, 15);
    document.setColumnWidth(7, 7, 9);
    document.setColumnWidth(12, 12, 9);
    document.setColumnWidth(13, 16, 10);
    document.setColumnWidth(17, 17, 32.5);
    document.setColumnWidth(18, 18, 15);
    document.setColumnWidth(19, 19, 15);
    document.setColumnWidth(20, 20, 30);
    // Runs after the titles are written, so that row 3 fits their wrapped text.
    document.fitRowToWrappedText(3);
}

} // namespace

RegisterWriter::RegisterWriter(DopplerDatabase& db)
    : RegisterWriter(&db)
{
}

RegisterWriter::RegisterWriter(DopplerDatabase* db)
    : historyModel(std::make_unique<DataHistoryModel>(db))
    , proxyModel(std::make_unique<QSortFilterProxyModel>())
{
}

RegisterWriter::~RegisterWriter() = default;

QString RegisterWriter::errorString() const
{
    return error;
}

bool RegisterWriter::readFailed() const
{
    return unread;
}

// Returns false so that callers can end with `return failRead();`. `unread` stays set until the
// next write() resets it.
bool RegisterWriter::failRead()
{
    error = QStringLiteral("Cannot read the examinations from the database: ")
        + historyModel->readError();
    unread = true;
    return false;
}

void RegisterWriter::writePatientCells(XlsxDocument& document, int row, int sourceRow, double g,
                                       bool anonymise, bool wholeNumbers)
{
    auto value = [this, sourceRow](int column) {
        return historyModel->index(sourceRow, column).data();
    };

    writeValue(document, row, 2, value(kFolder), centred());
    // Anonymising replaces only the name and surname; the folder, ID, HPRN and date of birth are
    // still written.
    if (anonymise) {
        document.writeString(row, 3, QStringLiteral("Jane"));
        document.writeString(row, 4, QStringLiteral("Doe"));
    } else {
        writeValue(document, row, 3, value(kName));
        writeValue(document, row, 4, value(kSurname));
    }
    writeValue(document, row, 5, value(kIdNumber));
    writeValue(document, row, 6, value(kHprn));
    const QDate dob = storedDate(value(kDateOfBirth));
    const double years = dob.isValid() ? std::floor(registerAge(dob).toDouble()) : 0.0;
    document.writeNumber(row, 7, years, centred());
    document.writeDate(row, 8, dob);
    // An unknown gestational age (0) appears as "0w 0d".
    document.writeString(row, 9, registerGestationalAgeText(g), centred(QStringLiteral("0.0")));
    document.writeDate(row, 10, storedDate(value(kEdd)));
    // Result rows pass true and session rows false, so only result rows show symphysis-fundal
    // height and previous exam in a whole-number format.
    const QString sfFormat = wholeNumbers ? QStringLiteral("0") : QString();
    writeValue(document, row, 11, value(kSymphysisFundal), centred(sfFormat));
    writeValue(document, row, 12, value(kPrevExam), centred(sfFormat));
}

bool RegisterWriter::writeResultRows(XlsxDocument& document, RegisterRows& rows,
                                     const RegisterRequest& request, int* nextRow)
{
    if (!historyModel->refreshResults())
        return failRead();
    // The source is set again after each refresh, then sorted descending on the date-time column
    // so the newest rows come first.
    proxyModel->setSourceModel(historyModel.get());
    proxyModel->sort(kDateTime, Qt::DescendingOrder);
    const int n = proxyModel->rowCount();
    for (int r = 0; r < n; ++r) {
        // The proxy row maps back to the model row, which the `value` lambda reads.
        const int source = proxyModel->mapToSource(proxyModel->index(r, 0)).row();
        auto value = [this, source](int column) {
            return historyModel->index(source, column).data();
        };

        // "yyyy-MM-dd HH:mm:ss"; a result saved without a time keeps its session's date.
        const QString stamp = value(kDateTime).toString();
        // The first ten characters are the date and the rest after the blank is the time. A stamp
        // holding only a date leaves an invalid time, so column 1 then shows the date alone.
        const QDate date = QDate::fromString(stamp.left(10), Qt::ISODate);
        const QTime time = QTime::fromString(stamp.mid(11), Qt::ISODate);
        const float ri = value(kRi).toFloat();
        const double g = registerGestationalAge(date, storedDate(value(kEdd)));
        const int c = registerRiskClass(ri, g);
        // A row is skipped before it takes a row number if its subset test fails, its date is
        // unreadable or it lies outside from..to (both ends included), so the sheet has no gaps.
        if (!registerSubsetTakes(request.subset, c) || !date.isValid() || date < request.from
            || date > request.to)
            continue;

        const int row = (*nextRow)++;
        // Each written row also goes into `rows`, the input of the statistics sheets.
        rows.append(float(g), c, date);
        document.writeString(row, 1,
                             time.isValid() ? date.toString(Qt::ISODate) + QLatin1Char(' ')
                                     + time.toString(QStringLiteral("hh:mm"))
                                            : date.toString(Qt::ISODate));
        writePatientCells(document, row, source, g, request.anonymise, true);
        writeValue(document, row, 13, value(kRi), numberFormat(QStringLiteral("0.00")));
        writeValue(document, row, 14, value(kHeartRate), numberFormat(QStringLiteral("0")));
        writeValue(document, row, 15, value(kPi), numberFormat(QStringLiteral("0.00")));
        writeValue(document, row, 16, value(kSdRatio), numberFormat(QStringLiteral("0.00")));
        const QString classText = riskClassText(c);
        // Where there is no class text, as for a result without a measurement, Risk Class and Risk
        // Color stay empty.
        if (!classText.isEmpty()) {
            document.writeString(row, 17, classText);
            document.writeString(row, 18, riskColourWord(c));
        }
        const QString outcome = outcomeText(value(kOutcome).toInt());
        // An outcome code that gives no text is written as "Invalid".
        document.writeString(row, 19, outcome.isEmpty() ? QStringLiteral("Invalid") : outcome);
        writeValue(document, row, 20, value(kNote));
    }
    return true;
}

bool RegisterWriter::writeSessionRows(XlsxDocument& document, RegisterRows& rows,
                                      const RegisterRequest& request, int* nextRow)
{
    // Sessions without a result are filtered by date only, never by subset, and each is counted
    // under kNotObtainedClass.
    if (!historyModel->refreshSessionsWithoutResult())
        return failRead();
    proxyModel->setSourceModel(historyModel.get());
    proxyModel->sort(kDateTime, Qt::DescendingOrder);
    const int n = proxyModel->rowCount();
    const QString space = QStringLiteral(" ");
    for (int r = 0; r < n; ++r) {
        const int source = proxyModel->mapToSource(proxyModel->index(r, 0)).row();
        auto value = [this, source](int column) {
            return historyModel->index(source, column).data();
        };

        const QDate date = storedDate(value(kDateTime));
        if (!date.isValid() || date < request.from || date > request.to)
            continue;
        const double g = registerGestationalAge(date, storedDate(value(kEdd)));
        const int row = (*nextRow)++;
        rows.append(float(g), kNotObtainedClass, date);
        document.writeString(row, 1, date.toString(Qt::ISODate));
        writePatientCells(document, row, source, g, request.anonymise, false);
        // RI, heart rate, PI, SD ratio and notes get a single space instead of a blank cell.
        for (int column : {13, 14, 15, 16, 20})
            document.writeString(row, column, space);
        document.writeString(row, 17, QStringLiteral("Pelorian attempted but not obtained."));
        document.writeString(row, 18, QStringLiteral("Grey"));
        document.writeString(row, 19, QStringLiteral("N/A"));
    }
    return true;
}

QString RegisterWriter::write(const RegisterRequest& request, const QString& folder)
{
    XlsxDocument document;
    const RegisterFormats formats = makeRegisterFormats();
    writeDataHead(document, formats, request.from, request.to, request.province, request.district,
                  request.site);

    RegisterRows rows;
    // Row 4 is the first row under the titles. Both row writers advance this counter, so session
    // rows follow the result rows.
    int nextRow = 4;
    // Reset on each call, so readFailed() reports only this export.
    unread = false;
    // Session rows are read only when the result rows were. On either failure the partly filled
    // document is dropped and errorString() holds the reason set by failRead().
    if (!writeResultRows(document, rows, request, &nextRow)
        || !writeSessionRows(document, rows, request, &nextRow))
        return QString();
    // The rows were written to "Sheet1", which is renamed before the statistics sheets are added.
    document.renameSheet(QStringLiteral("Sheet1"), QStringLiteral("Data"));

    writeStatisticsSheets(document, rows,
                          {request.from, request.to, request.province, request.district,
                           request.site, registerSubsetName(request.subset)},
                          formats);

    document.setDocumentProperty(QStringLiteral("title"), QStringLiteral("Pelorian Register"));
    document.setDocumentProperty(QStringLiteral("subject"), request.site);
    document.setDocumentProperty(QStringLiteral("creator"), QStringLiteral("NOLU-IS"));
    document.setDocumentProperty(QStringLiteral("company"), QStringLiteral("NOLU"));
    document.setDocumentProperty(QStringLiteral("category"), QStringLiteral("Register"));
    document.setDocumentProperty(QStringLiteral("keywords"), QStringLiteral("Pelorian, Register"));
    document.setDocumentProperty(QStringLiteral("description"),
                                 QStringLiteral("Auto-generated by the Pelorian software."));
    // The day-statistics sheet is moved to the last position, and "Data" is selected as the active
    // sheet.
    document.moveSheet(QStringLiteral("Statistics per day"), document.sheetNames().size() - 1);
    document.selectSheet(QStringLiteral("Data"));

    // The site is typed by the examiner: it may not lead the file out of the folder.
    const QString fileName = QStringLiteral("PelorianRegister_") + fileNamePart(request.site)
        + QLatin1Char('_') + currentDate().toString(QStringLiteral("ddMMyy"))
        + QStringLiteral(".xlsx");
    // fileName begins with "PelorianRegister_", so filePath cannot take it as an absolute path in
    // place of the folder.
    const QString path = QDir(folder).filePath(fileName);
    // An empty folder is refused before any folder is made, and the path is used only once the
    // folder exists.
    if (folder.isEmpty() || !makePrivateFolder(folder)) {
        error = QStringLiteral("Cannot make the folder \"%1\"").arg(folder);
        return QString();
    }
    if (!document.saveAs(path)) {
        error = QStringLiteral("Cannot save \"%1\"").arg(path);
        return QString();
    }
    // The error is cleared only here, so a returned path always comes with an empty errorString().
    error.clear();
    return path;
}
