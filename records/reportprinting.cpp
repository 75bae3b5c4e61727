#include "records/reportprinting.h"

#include "platform/printers/printers.h"
#include "platform/privatefiles/privatefiles.h"
#include "plots/nomogramplot.h"
#include "plots/pointsplot.h"
#include "records/examreport.h"
#include "records/recordingfilename.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPrinter>
#include <QUrl>
#include <QtDebug>
#include <qwt_plot_renderer.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
        if (!makePrivateFolder(printDirectory))
            qWarning() << "Failed to create the print directory";
        outcome.pdfPath = fileInFolder(printDirectory,
                                       recordingFileName(contents.patient, QStringLiteral("pdf")));
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(outcome.pdfPath);
        qInfo().noquote() << "Printing to file:" << outcome.pdfPath;
        // The report names the patient: the file is owner-only before the printer writes it.
        if (!preparePrivateFile(outcome.pdfPath)) {
            qWarning().noquote() << "The report file cannot be kept from other users:"
                                 << outcome.pdfPath;
            printer.reset();
        }
    }

    if (printer) {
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

namespace {

/// The axis's labels thinned for `length` pixels of axis at the label font `metrics`: when
/// they would run into each other, only every n-th stays a label (n dividing the number of
/// steps where it can, so that both ends keep theirs), the others stay as ticks.
QwtScaleDiv readableDiv(const QwtPlot* plot, int axis, double length, const QFontMetricsF& metrics)
{
    const QwtScaleDiv div = plot->axisScaleDiv(axis);
    const QList<double> majors = div.ticks(QwtScaleDiv::MajorTick);
    const int steps = majors.size() - 1;
    if (steps < 1 || length <= 0)
        return div;
    double needed = 0;
    for (double value : majors) {
        const QString text = plot->axisScaleDraw(axis)->label(value).text();
        needed = std::max(
            needed, axis == QwtPlot::yLeft ? metrics.height() : metrics.horizontalAdvance(text));
    }
    needed += metrics.horizontalAdvance(QStringLiteral("  "));
    int every = int(std::ceil(majors.size() * needed / length));
    if (every <= 1)
        return div;
    for (int divisor = every; divisor <= steps; ++divisor) {
        if (steps % divisor == 0) {
            every = divisor;
            break;
        }
    }
    QList<double> kept;
    QList<double> demoted = div.ticks(QwtScaleDiv::MediumTick);
    for (int i = 0; i < majors.size(); ++i)
        (i % every == 0 ? kept : demoted) << majors[i];
    std::sort(demoted.begin(), demoted.end());
    return QwtScaleDiv(div.lowerBound(), div.upperBound(), div.ticks(QwtScaleDiv::MinorTick),
                       demoted, kept);
}

/// Draws `plot` into `box`: the plot is laid out for the box at the painter's resolution,
/// with its axis labels and titles at kReportAxisPointSize, and no more labels than the box
/// has room for (its own fonts and scales are put back).
void renderForPage(QwtPlot* plot, QPainter& painter, const QRectF& box)
{
    struct Axis {
        int id;
        QFont labels;
        QwtText title;
        QwtScaleDiv div;
        bool autoScale;
    };
    std::vector<Axis> axes;
    for (int id : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
        if (!plot->axisEnabled(id))
            continue;
        axes.push_back({id, plot->axisFont(id), plot->axisTitle(id), plot->axisScaleDiv(id),
                        plot->axisAutoScale(id)});
        QFont labels = plot->axisFont(id);
        labels.setPointSize(kReportAxisPointSize);
        plot->setAxisFont(id, labels);
        // Most of the box goes to the canvas; the rest to the other axis and the titles.
        const double length = 0.8 * (id == QwtPlot::yLeft ? box.height() : box.width());
        QwtText title = plot->axisTitle(id);
        QFont titleFont = title.font();
        titleFont.setPointSize(kReportAxisPointSize);
        title.setFont(titleFont);
        title.setColor(Qt::black);
        // On a receipt a side of the picture can be shorter than its title.
        title.setRenderFlags(title.renderFlags() | Qt::TextWordWrap);
        plot->setAxisTitle(id, title);
        const QwtScaleDiv thinned = readableDiv(plot, id, length,
                                                QFontMetricsF(labels, painter.device()));
        if (thinned.ticks(QwtScaleDiv::MajorTick) != axes.back().div.ticks(QwtScaleDiv::MajorTick))
            plot->setAxisScaleDiv(id, thinned);
    }

    // The axis widgets take a changed scale only from here (replot would also repaint).
    plot->updateAxes();
    painter.fillRect(box, Qt::white);
    QwtPlotRenderer renderer;
    renderer.setDiscardFlag(QwtPlotRenderer::DiscardBackground);
    renderer.setDiscardFlag(QwtPlotRenderer::DiscardCanvasBackground);
    renderer.setDiscardFlag(QwtPlotRenderer::DiscardCanvasFrame);
    renderer.render(plot, &painter, box);

    for (const Axis& axis : axes) {
        plot->setAxisFont(axis.id, axis.labels);
        plot->setAxisTitle(axis.id, axis.title);
        if (axis.autoScale)
            plot->setAxisAutoScale(axis.id, true);
        else if (plot->axisScaleDiv(axis.id).ticks(QwtScaleDiv::MajorTick)
                 != axis.div.ticks(QwtScaleDiv::MajorTick))
            plot->setAxisScaleDiv(axis.id, axis.div);
    }
    plot->updateAxes();
}

/// The plot drawn in its print mode, which is put back afterwards.
template <class Plot>
ReportPicture printedPicture(Plot* plot)
{
    return [plot](QPainter& painter, const QRectF& box) {
        const bool printMode = plot->isPrintMode();
        plot->setPrintMode(true);
        renderForPage(plot, painter, box);
        plot->setPrintMode(printMode);
    };
}

} // namespace

ReportPictures reportPictures(PointsPlot* pointsPlot, NomogramPlot* nomogram)
{
    ReportPictures pictures;
    pictures.points = printedPicture(pointsPlot);
    pictures.nomogram = printedPicture(nomogram);
    return pictures;
}
