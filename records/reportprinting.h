#pragma once

#include "app/prompter.h"
#include "records/managementrecommendation.h"
#include "records/reportpicture.h"
#include "signal/dopplerindices.h"
#include "signal/patientdetails.h"

#include <QString>

class NomogramPlot;
class PointsPlot;
class QWidget;

/// Everything the examination report shows.
struct ReportContents {
    PatientDetails patient;
    DopplerIndices indices;
    ReportPicture pointsImage;
    ReportPicture nomogramImage;
    QString examiner;    ///< of the stored result; empty when none is open
    QString probeSerial; ///< likewise
    ManagementRecommendation recommendation;
    QString notes;
};

/// What printReport did, for the caller's follow-up (the PDF case shows a timed notice).
struct ReportOutcome {
    bool printed = false;
    QString printerName; ///< the printer used; empty for a PDF
    QString pdfPath;     ///< the PDF written (or attempted); empty on a printer
};

/// Prints the one-page report on the printer named `printerName` when it is installed
/// (exact, case-sensitive), or else writes it as an owner-only PDF named by recordingFileName
/// in `printDirectory` (made owner-only when missing) and opens that file; a file of that name
/// that belongs to another user is not written into. Says so in an information box
/// on a printer; a failure gets the critical box "Printing failed". Needs no main window:
/// `parent` only owns the message boxes. GUI thread only.
ReportOutcome printReport(const ReportContents& contents, const QString& printerName,
                          const QString& printDirectory, QWidget* parent,
                          Prompter& prompter = Prompter::standard());

struct ReportPictures {
    ReportPicture points;
    ReportPicture nomogram;
};

/// The print size of the pictures' axis labels and titles, in points; a title longer than its
/// side of the picture is wrapped.
constexpr int kReportAxisPointSize = 7;

/// The report's pictures of the spectrum plot and the nomogram, drawn from the plots themselves
/// when the page is: each plot in print mode, laid out for its box on the page (not a screen
/// picture stretched into it), its axis texts at kReportAxisPointSize; print modes and fonts
/// are restored after each drawing. Neither plot needs to be shown; both must outlive the
/// pictures.
ReportPictures reportPictures(PointsPlot* pointsPlot, NomogramPlot* nomogram);
