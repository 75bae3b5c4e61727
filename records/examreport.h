#pragma once

#include "records/managementrecommendation.h"
#include "records/reportpicture.h"
#include "signal/dopplerindices.h"
#include "signal/patientdetails.h"

#include <QFont>
#include <QPainter>
#include <QSizeF>
#include <QString>

class QPrinter;

/// The one-page examination report: patient and result tables, the spectrum and nomogram
/// pictures, the management advice, notes with ruled lines and a signature footer, drawn
/// with one painter. The printer must be in screen-resolution mode: every length but the
/// margins is in its device pixels. A page at most 120 mm wide gets 3 mm margins, smaller
/// fonts and a one-column layout. GUI thread only.
class ExamReport
{
public:
    /// Takes ownership of `printer` (deleting it closes a PDF file) and sets up the page.
    ExamReport(QPrinter* printer, PatientDetails patient, DopplerIndices indices,
               ReportPicture pointsImage, ReportPicture nomogramImage, QString examiner,
               QString probeSerial, ManagementRecommendation recommendation, QString notes);
    ~ExamReport();

    ExamReport(const ExamReport&) = delete;
    ExamReport& operator=(const ExamReport&) = delete;

    /// Draws the page; false only when the painter cannot start on the printer.
    bool print();
    /// The printable width under the margins in force is above 120 mm.
    bool isFullPagePrinter() const;

private:
    void drawHeading(const QString& text);
    void drawWrappedText(const QString& text, const QFont& font, double x, bool newLine);
    void drawLine(double x, double length);
    void drawCentred(const QString& text, const QFont& font);
    void drawPatientInformation();
    void drawResults();
    /// A 9 x 2 label | value table at `origin`, row 0 a little taller, half the page wide on
    /// a full page and the whole width otherwise; returns its height.
    double drawDetailsTable(QPointF origin, const QString (&labels)[9], const QString (&values)[9], bool fullPage);
    void drawImages();
    /// The picture drawn for `box` and kept inside it.
    void drawPicture(const ReportPicture& picture, const QRectF& box);
    void drawManagement();
    void drawFooter();
    double fontHeight(const QFont& font) const;
    double textWidth(const QString& text, const QFont& font) const;
    void setMargins(double millimetres);

    QPrinter* printer;
    PatientDetails patient;
    QString notes;
    DopplerIndices indices;
    ReportPicture pointsImage;
    ReportPicture nomogramImage;
    QString examiner;
    QString probeSerial;
    ManagementRecommendation recommendation;
    QPainter painter;
    QSizeF pageSize;
    QFont titleFont;
    QFont headingFont;
    QFont bodyFont;
    /// Baseline of the next text from the top of the printable area; only grows.
    double cursorY = 0.0;
    /// Lower edge of the patient table, which may end below the results table beside it.
    double patientTableBottom = 0.0;
    double indent = 2.0;
    double spacing = 5.0;
};
