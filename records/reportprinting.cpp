#include "records/reportprinting.h"

#include "records/examreport.h"
#include "plots/nomogramplot.h"
#include "plots/pointsplot.h"
#include "platform/printers/printers.h"
#include "records/recordingfilename.h"
#include "plots/waveplot.h"

#include <QDesktopServices>
#include <QDir>
#include <QPrinter>
#include <QUrl>
#include <QtDebug>

ReportOutcome printReport(const ReportContents& contents, const QString& printerName,
                          const QString& printDirectory, QWidget* parent, Prompter& prompter)
{
    ReportOutcome outcome;
    std::unique_ptr<QPrinter> printer;
    for (const QString& name : Printers::availablePrinterNames()) {
        if (name == printerName) {
            printer = Printers::createPrinter(name, QPrinter::ScreenResolution);
            outcome.printerName = name;
            break;
        }
    }
    if (!printer) {
        qInfo() << "Default printer not found";
        outcome.printerName.clear();
        printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        QDir directory(printDirectory);
        if (!directory.exists() && !directory.mkpath(QStringLiteral(".")))
            qWarning() << "Failed to create the print directory";
        outcome.pdfPath = directory.filePath(recordingFileName(contents.patient, QStringLiteral("pdf")));
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(outcome.pdfPath);
        qInfo().noquote() << "Printing to file:" << outcome.pdfPath;
    }

    {
        ExamReport report(printer.release(), contents.patient, contents.indices, contents.pointsImage,
                          contents.nomogramImage, contents.examiner, contents.probeSerial, contents.recommendation,
                          contents.notes);
        outcome.printed = report.print();
    } // the report deletes the printer, which closes the PDF before it is opened

    if (!outcome.printed) {
        prompter.critical(parent, QStringLiteral("Printing failed"),
                          QStringLiteral("The report failed to print"));
    } else if (!outcome.printerName.isEmpty()) {
        prompter.information(parent, QStringLiteral("Printing..."),
                             QStringLiteral("Report printed successfully to: ")
                                 + outcome.printerName);
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(outcome.pdfPath));
    }
    return outcome;
}

ReportPictures grabReportPictures(WavePlot* wavePlot, PointsPlot* pointsPlot, NomogramPlot* nomogram)
{
    ReportPictures pictures;
    const bool pointsVisible = pointsPlot->isVisible();
    const bool waveVisible = wavePlot->isVisible();

    wavePlot->hide();
    pointsPlot->show();
    const bool pointsPrintMode = pointsPlot->isPrintMode();
    pointsPlot->setPrintMode(true);
    pictures.points = pointsPlot->grab();
    pointsPlot->setPrintMode(pointsPrintMode);
    pointsPlot->hide();

    nomogram->show();
    const bool nomogramPrintMode = nomogram->isPrintMode();
    const bool picker = nomogram->isPickerEnabled();
    nomogram->setPrintMode(true);
    nomogram->setPickerEnabled(false);
    pictures.nomogram = nomogram->grab();
    nomogram->setPrintMode(nomogramPrintMode);
    nomogram->setPickerEnabled(picker);

    pointsPlot->setVisible(pointsVisible);
    wavePlot->setVisible(waveVisible);
    return pictures;
}
