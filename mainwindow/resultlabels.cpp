/*
 * Builds what the results panel shows for a measurement: label texts, the quality bar value,
 * cursor labels and the marks for the plots and nomograms. Each function only reads its arguments
 * and keeps no state.
 */
#include "mainwindow/resultlabels.h"

#include "plots/nomogramplot.h"
#include "plots/plotpalette.h"
#include "signal/gestationalage.h"

#include <QColor>

#include <cmath>

namespace {

// "value >= 0" is false for NaN, so NaN shows "N/A" too.
QString valueText(double value, int decimals, double limit = -1.0)
{
    // The default limit of -1 selects the sign test. A positive limit tests the magnitude instead,
    // so valueText(-2.3, 2, 10) gives "-2.30" while valueText(-1, 2) gives "N/A".
    const bool usable = limit < 0 ? value >= 0 : std::fabs(value) < limit;
    return usable ? QString::number(value, 'f', decimals) : QStringLiteral("N/A");
}

QString labelText(const QString& name, const QString& value)
{
    return QStringLiteral("%1 = %2").arg(name, value);
}

} // namespace

bool hasValues(const MeasurementResult& result)
{
    // The exact comparison with zero means a panel reset, which zeroes all four indices, counts as
    // having no values.
    return result.ri != 0.0f || result.pi != 0.0f || result.sdRatio != 0.0f || result.heartRate != 0.0f;
}

ResultLabelTexts resultLabelTexts(const MeasurementResult& result, double riZScore)
{
    ResultLabelTexts texts;
    texts.ri = labelText(QStringLiteral("<b>RI</b>"), valueText(result.ri, 2));
    texts.pi = labelText(QStringLiteral("<b>PI</b>"), valueText(result.pi, 2));
    texts.sd = labelText(QStringLiteral("<b>SD</b>"), valueText(result.sdRatio, 2));
    texts.hr = labelText(QStringLiteral("<b>HR</b>"), valueText(result.heartRate, 0));
    texts.riz = labelText(QStringLiteral("RIz"), valueText(riZScore, 2, 10.0));
    return texts;
}

std::optional<int> qualityBarValue(double quality)
{
    // The bar's own range check works on the truncated integer, so q = 10.05 still shows 0;
    // the guard on the double keeps the conversion defined (NaN, huge values).
    const double shown = 100.0 - 10.0 * quality;
    // Examples: q 0.5 gives 95, and q 11 gives -10, which falls outside and returns nothing.
    if (!(shown > -1.0 && shown < 101.0))
        return std::nullopt;
    return int(shown);
}

QString cursorLabel(const QString& prefix, float hz)
{
    return prefix + QString::number(double(hz), 'g', 6);
}

PlotMarker plotMarker(const ResultMarker& marker, const PlotPalette& palette)
{
    PlotMarker mark;
    mark.position = QPointF(marker.time, marker.frequency);
    mark.colour = palette[PlotPalette::kCursor];
    // The sign of kind picks the symbol. The flag alone decides whether a line in the rubber-band
    // colour is drawn.
    mark.symbol = marker.kind > 0 ? PlotMarker::TriangleDown
                                  : (marker.kind < 0 ? PlotMarker::TriangleUp : PlotMarker::Diamond);
    mark.withLine = marker.flag;
    mark.lineColour = palette[PlotPalette::kRubberBand];
    return mark;
}

PlotMarker customPointMarker(QPointF point, const PlotPalette& palette)
{
    PlotMarker mark;
    mark.position = point;
    mark.colour = palette[PlotPalette::kCursor];
    mark.symbol = PlotMarker::Diamond;
    mark.withLine = false;
    mark.lineColour = QColor(Qt::black);
    return mark;
}

NomogramPoint nomogramPoint(double gaWeeksDays, float ri)
{
    // The test is on the converted decimal weeks, not on the weeks.days input.
    const float x = float(toDecimalWeeks(gaWeeksDays));
    if (x <= 0.0f)
        return {QPointF(0.0, double(ri)), NomogramPlot::FixedThresholdMode};
    return {QPointF(double(x), double(ri)), NomogramPlot::GestationalAgeMode};
}
