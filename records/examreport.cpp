/*
 * Lays out one examination report on a printer by painting down the page with a QPainter, every
 * section moving the single vertical position cursorY. The constructor picks margins and fonts by
 * the printable width. print then draws the title, patient details, results, pictures, management
 * advice, notes, ruled lines and footer in that order, each starting where the last left cursorY.
 * On a full page the results table stands to the right of the patient table, tracked through
 * patientTableBottom. The report owns the printer and deletes it.
 */
#include "records/examreport.h"

#include "signal/clock.h"
#include "signal/gestationalage.h"
#include "plots/nomogramplot.h"
#include "records/texttable.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPrinter>
#include <QtDebug>

#include <algorithm>

namespace {

QString dayText(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QFont arial(int points, bool bold)
{
    // 75 is Qt's bold weight; -1 leaves the weight at the font's default.
    return QFont(QStringLiteral("arial"), points, bold ? 75 : -1);
}

// The printable width that separates a full page from a narrow (receipt) printer.
constexpr double kFullPageMinWidthMm = 120.0;

} // namespace

ExamReport::ExamReport(QPrinter* printer, PatientDetails patient, DopplerIndices indices,
                       ReportPicture pointsImage, ReportPicture nomogramImage, QString examiner,
                       QString probeSerial, ManagementRecommendation recommendation, QString notes)
    : printer(printer)
    , patient(std::move(patient))
    , notes(std::move(notes))
    , indices(indices)
    , pointsImage(std::move(pointsImage))
    , nomogramImage(std::move(nomogramImage))
    , examiner(std::move(examiner))
    , probeSerial(std::move(probeSerial))
    , recommendation(std::move(recommendation))
{
    // The width is measured after 10 mm margins: a 210 mm page gives 190 mm and is full. An 80 mm
    // roll gives 60 mm, is narrow and gets 3 mm margins.
    setMargins(10.0);
    if (printer->pageLayout().paintRect(QPageLayout::Millimeter).width() > kFullPageMinWidthMm) {
        titleFont = arial(20, true);
        headingFont = arial(14, true);
        bodyFont = arial(12, false);
    } else {
        qInfo() << "Non-full page printer detected.";
        setMargins(3.0);
        titleFont = arial(16, true);
        headingFont = arial(11, true);
        bodyFont = arial(10, false);
    }
    cursorY = 0.0;
}

ExamReport::~ExamReport()
{
    // The painter is ended before the printer it paints on is deleted.
    if (painter.isActive())
        painter.end();
    delete printer;
}

void ExamReport::setMargins(double millimetres)
{
    printer->setPageMargins(QMarginsF(millimetres, millimetres, millimetres, millimetres), QPageLayout::Millimeter);
    // pageSize, in printer pixels, is what every layout step measures against, so it is refreshed
    // with each margin change.
    pageSize = printer->pageLayout().paintRectPixels(printer->resolution()).size();
}

bool ExamReport::isFullPagePrinter() const
{
    // Measured afresh after the final margins; 80 mm less 2 × 3 mm is 74 mm, still narrow.
    const bool full = float(printer->pageLayout().paintRect(QPageLayout::Millimeter).width())
                      > float(kFullPageMinWidthMm);
    if (!full)
        qInfo() << "Non-full page printer detected.";
    return full;
}

double ExamReport::fontHeight(const QFont& font) const
{
    // Metrics are taken on the printer so they come in the same pixels as pageSize.
    return QFontMetricsF(font, printer).height();
}

double ExamReport::textWidth(const QString& text, const QFont& font) const
{
    return QFontMetricsF(font, printer).horizontalAdvance(text);
}

bool ExamReport::print()
{
    if (!painter.begin(printer)) {
        qDebug() << "Failed to start printing...";
        return false;
    }
    const double w = pageSize.width();
    const double h = pageSize.height();

    // drawText places text on its baseline, so the cursor first moves down by the font's height
    // before each line.
    cursorY += fontHeight(titleFont);
    drawCentred(QStringLiteral("Pelorian Doppler Analysis"), titleFont);
    cursorY += 2 * spacing;

    cursorY += fontHeight(headingFont);
    drawCentred(QStringLiteral("Printed on: %1").arg(dayText(currentDate())), headingFont);
    cursorY += 3 * spacing;

    drawPatientInformation();
    drawResults();
    drawImages();
    drawManagement();

    drawHeading(QStringLiteral("Additional Notes"));
    drawWrappedText(notes, bodyFont, indent, true);

    // Ruled lines for handwriting fill what the footer leaves free.
    const double body = fontHeight(bodyFont);
    // The room left for ruled lines is the height below the cursor less a reserve for the footer,
    // which is larger on a narrow page. The reserve grows because a narrow footer has two label
    // lines. With room 130 and spacing 10, lines go at +35, +70 and +105, then 25 is left, under
    // 55, and the loop stops.
    double room = isFullPagePrinter() ? h - cursorY - (body + 50) - 10 : h - cursorY - 2 * (body + 50) - 10;
    while (room >= 2 * spacing + 35) {
        cursorY += 35;
        drawLine(0, w);
        room -= 35;
    }

    cursorY += 2 * spacing;
    drawFooter();
    painter.end();
    return true;
}

void ExamReport::drawCentred(const QString& text, const QFont& font)
{
    // A narrow (receipt) page cannot hold the title at its full size: shrink it to fit.
    QFont fitted = font;
    // Shrinks in half-point steps and stops at 4 points even if the text is still too wide. The x
    // position is truncated to whole pixels.
    while (textWidth(text, fitted) > pageSize.width() && fitted.pointSizeF() > 4)
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    painter.setFont(fitted);
    painter.drawText(QPointF(int((pageSize.width() - textWidth(text, fitted)) * 0.5), int(cursorY)), text);
}

void ExamReport::drawHeading(const QString& text)
{
    cursorY += fontHeight(headingFont);
    painter.setFont(headingFont);
    painter.drawText(QPointF(0, int(cursorY)), text);
    cursorY += 2 * spacing;
}

void ExamReport::drawWrappedText(const QString& text, const QFont& font, double x, bool newLine)
{
    const double w = pageSize.width();
    const double lineHeight = fontHeight(font);
    if (newLine)
        cursorY += lineHeight;
    painter.setFont(font);
    // Text that fits, and any text drawn with newLine false, goes out in one piece on the current
    // line without wrapping.
    if (textWidth(text, font) <= w - x || !newLine) {
        painter.drawText(QPointF(int(x), int(cursorY)), text);
        return;
    }
    // Split at single spaces, keeping empty words, so two spaces stay two spaces.
    const QStringList words = text.split(QLatin1Char(' '));
    const double space = textWidth(QStringLiteral(" "), font);
    painter.drawText(QPointF(int(x), int(cursorY)), words.first());
    double lineEnd = x + textWidth(words.first(), font);
    // lineEnd is the right end of the current line. Take x 10, width 100, space 5 and words 40, 30
    // and 30 wide. The first ends at 50. The second fits (50 + 5 + 30 = 85) and is drawn with its
    // leading space. The third would end at 120, so it starts a new line at x and lineEnd becomes
    // 40.
    for (int i = 1; i < words.size(); ++i) {
        const double wordWidth = textWidth(words[i], font);
        if (w < lineEnd + space + wordWidth) {
            cursorY += lineHeight;
            painter.drawText(QPointF(int(x), int(cursorY)), words[i]);
            lineEnd = x + wordWidth;
        } else {
            painter.drawText(QPointF(int(lineEnd), int(cursorY)), QStringLiteral(" ") + words[i]);
            lineEnd += space + wordWidth;
        }
    }
}

void ExamReport::drawLine(double x, double length)
{
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(int(x), int(cursorY), int(x + length), int(cursorY));
}

void ExamReport::drawPatientInformation()
{
    const double w = pageSize.width();
    const double body = fontHeight(bodyFont);
    drawHeading(QStringLiteral("Patient Information"));

    // A patient with no details gets a single bordered cell in place of the table.
    if (isEmpty(patient)) {
        TextTable table(QPointF(indent, cursorY), 1, 1, bodyFont);
        table.setRowHeights(body, false);
        table.setWidth(w - indent);
        table.setCell(0, 0, QStringLiteral("No Information Available"));
        table.drawCells(&painter);
        table.drawBorder(&painter);
        cursorY += table.height() + spacing;
        return;
    }

    // Both detail tables take exactly nine rows; the empty last row pads this one to match the
    // results table.
    const QString labels[] = {"Folder:", "Full Name:", "Date of Birth:", "ID no:", "HPRN no:",
                              "EDD:",    "GA:",        "SF:",            ""};
    const QString values[] = {
        patient.folder,
        QStringLiteral("%1 %2").arg(patient.name, patient.surname),
        dayText(patient.dateOfBirth),
        QString::number(patient.id),
        patient.hprn,
        dayText(patient.edd),
        gestationalAgeText(gestationalAge(patient), true) + QStringLiteral(" (%1)").arg(estimationMethodText(patient)),
        QStringLiteral("%1 cm").arg(patient.symphysisFundal, 0, 'f', 1),
        QString(),
    };
    const bool fullPage = isFullPagePrinter();
    const double height = drawDetailsTable(QPointF(indent, cursorY), labels, values, fullPage);
    // On a full page the results table stands beside this one; what follows goes below
    // whichever of the two ends lower.
    patientTableBottom = cursorY + height;
    // On a full page the cursor stays at the top of the patient table so that drawResults can
    // place its table beside it.
    if (!fullPage)
        cursorY += height;
    cursorY += spacing;
}

void ExamReport::drawResults()
{
    const double w = pageSize.width();
    const bool fullPage = isFullPagePrinter();
    QPointF origin;
    // Stepping back up by a heading's height puts the Results heading near the patient heading's
    // level, on the right half.
    if (fullPage) {
        cursorY += 2 * spacing;
        cursorY -= fontHeight(headingFont);
        painter.setFont(headingFont);
        painter.drawText(QPointF(int(w * 0.5), int(cursorY)), QStringLiteral("Results"));
        cursorY += 2 * spacing;
        origin = QPointF(w * 0.5 + indent, cursorY);
    } else {
        drawHeading(QStringLiteral("Results"));
        origin = QPointF(indent, cursorY);
    }

    auto two = [](double value) { return QString::number(value, 'f', 2); };
    const QString labels[] = {"Examination Date:", "Operator:",          "Probe SN:",
                              "",                  "Resistance Index:",  "Pulsatility Index:",
                              "S/D Ratio:",        "Foetal Heart Rate:", "RI-zscore:"};
    const QString values[] = {
        dayText(patient.sessionDate),
        examiner,
        probeSerial,
        QString(),
        two(indices.ri),
        two(indices.pi),
        two(indices.sdRatio),
        QString::number(double(indices.heartRate), 'f', 0),
        // The z-score takes the weeks.days value as it stands.
        two(computeRiZScore(gestationalAge(patient), double(indices.ri))),
    };
    cursorY += drawDetailsTable(origin, labels, values, fullPage);
    // Continues below whichever table ends lower. On a narrow page the patient table lies above,
    // so the results table's end always wins.
    cursorY = std::max(cursorY, patientTableBottom) + 2 * spacing;
}

double ExamReport::drawDetailsTable(QPointF origin, const QString (&labels)[9], const QString (&values)[9],
                                    bool fullPage)
{
    const double body = fontHeight(bodyFont);
    TextTable table(origin, 9, 2, bodyFont);
    table.setRowHeights(body, false);
    table.setRowHeight(0, 1.2 * body, false);
    for (int row = 0; row < 9; ++row) {
        table.setCell(row, 0, labels[row]);
        table.setCell(row, 1, values[row]);
    }
    // The label column is fitted first, so the values take what remains of half the page (full
    // page) or the whole width, less the indent.
    table.fitColumnToContents(0);
    const double w = pageSize.width();
    table.setWidth((fullPage ? w / 2 : w) - indent);
    // A long name or operator would otherwise run over the table beside it.
    table.wrapCellsToColumns();
    table.drawCells(&painter);
    table.drawBorder(&painter);
    return table.height();
}

void ExamReport::drawImages()
{
    const double w = pageSize.width();
    // A band 250 pixels high is reserved. On a full page the pictures split the width 65 to 35
    // with a small gap; on a narrow page they are stacked at 125 each.
    const double top = cursorY;
    cursorY += 250;
    if (isFullPagePrinter()) {
        drawPicture(pointsImage, QRectF(0, top, 0.65 * w, 250));
        drawPicture(nomogramImage, QRectF(0.65 * w + 3, top, 0.35 * w - 6, 250));
    } else {
        drawPicture(pointsImage, QRectF(0, top, w, 125));
        drawPicture(nomogramImage, QRectF(0, top + 125, w, 125));
    }
    cursorY += 2 * spacing;
}

void ExamReport::drawPicture(const ReportPicture& picture, const QRectF& box)
{
    // An empty picture leaves its box blank. Save and restore keep the picture's painter changes
    // out of the rest of the report.
    if (!picture)
        return;
    painter.save();
    picture(painter, box);
    painter.restore();
}

void ExamReport::drawManagement()
{
    const double w = pageSize.width();
    drawHeading(QStringLiteral("Suggested Management"));
    // top is taken below the heading, so the closing frame surrounds the advice and attribution
    // from the indent to the right edge.
    const double top = cursorY;
    drawWrappedText(recommendation.heading, bodyFont, indent + 5, true);
    for (const QString& step : recommendation.steps) {
        cursorY += spacing;
        drawWrappedText(QStringLiteral("- ") + step, bodyFont, 2 * indent + 5, true);
    }
    cursorY += 2 * spacing;

    QFont attribution = arial(8, true);
    attribution.setItalic(true);
    drawWrappedText(QStringLiteral("These management guidelines have been derived by the Pelorian clinical advisory "
                                   "group using the Halverdin et al nomogram."),
                    attribution, indent + 5, true);
    cursorY += 5;
    painter.drawRect(int(indent), int(top), int(w - indent), int(cursorY - top));
    cursorY += spacing;
}

void ExamReport::drawFooter()
{
    const double w = pageSize.width();
    cursorY += 50;
    // A full page gets name, signature and date lines across 0–25 %, 35–65 % and 75–100 % of the
    // width. Only the first label moves the cursor; the other two share its baseline. A narrow
    // page stacks two full-width lines.
    if (isFullPagePrinter()) {
        drawLine(0, 0.25 * w);
        drawLine(0.35 * w, 0.3 * w);
        drawLine(0.75 * w, 0.25 * w);
        const QString name = QStringLiteral("Name");
        drawWrappedText(name, bodyFont, (0.25 * w - textWidth(name, bodyFont)) * 0.5, true);
        const QString signature = QStringLiteral("Signature");
        drawWrappedText(signature, bodyFont, (0.3 * w - textWidth(signature, bodyFont)) * 0.5 + 0.35 * w, false);
        const QString date = QStringLiteral("Date");
        drawWrappedText(date, bodyFont, (0.25 * w - textWidth(date, bodyFont)) * 0.5 + 0.75 * w, false);
    } else {
        drawLine(0, w);
        const QString nameAndSignature = QStringLiteral("Name & Signature");
        drawWrappedText(nameAndSignature, bodyFont, (w - textWidth(nameAndSignature, bodyFont)) * 0.5, true);
        cursorY += fontHeight(bodyFont);
        drawLine(0, w);
        const QString date = QStringLiteral("Date");
        drawWrappedText(date, bodyFont, (w - textWidth(date, bodyFont)) * 0.5, true);
    }
    cursorY += 50;
}
