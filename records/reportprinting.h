#pragma once

#include "app/prompter.h"
#include "records/managementrecommendation.h"
#include "signal/dopplerindices.h"
#include "signal/patientdetails.h"

#include <QPixmap>
#include <QString>

class NomogramPlot;
class PointsPlot;
class QWidget;
class WavePlot;

/// Everything the examination report shows.
struct ReportContents {
    PatientDetails patient;
    DopplerIndices indices;
    QPixmap pointsImage;
    QPixmap nomogramImage;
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
/// (exact, case-sensitive), or else writes it as a PDF named by recordingFileName in
/// `printDirectory` (made when missing) and opens that file. Says so in an information box
/// on a printer; a failure gets the critical box "Printing failed". Needs no main window:
/// `parent` only owns the message boxes. GUI thread only.
ReportOutcome printReport(const ReportContents& contents, const QString& printerName,
                          const QString& printDirectory, QWidget* parent,
                          Prompter& prompter = Prompter::standard());

struct ReportPictures {
    QPixmap points;
    QPixmap nomogram;
};

/// Pictures of the spectrum plot and the nomogram for the report, each in print mode (the
/// nomogram without its tracker picker). Print modes, the picker and the plots' visibility
/// are restored afterwards, except that the nomogram stays shown.
ReportPictures grabReportPictures(WavePlot* wavePlot, PointsPlot* pointsPlot, NomogramPlot* nomogram);
