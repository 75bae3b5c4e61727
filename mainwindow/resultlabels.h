#pragma once

#include "plots/plotmarker.h"
#include "probe/measurementresult.h"

#include <QPointF>
#include <QString>

#include <optional>

class PlotPalette;

// The texts and marks the main window shows for a result; pure functions, GUI thread.

/// A result has values when one of its four indices is not zero (a NaN counts as not zero).
bool hasValues(const MeasurementResult& result);

/// The five labels of the results panel, each "%1 = %2".
struct ResultLabelTexts {
    QString ri;  ///< "<b>RI</b> = 0.61"
    QString pi;  ///< "<b>PI</b> = 1.20"
    QString sd;  ///< "<b>SD</b> = 3.10"; "N/A" for the -1 of an absent diastolic flow
    QString hr;  ///< "<b>HR</b> = 140", rounded
    QString riz; ///< "RIz = 0.53"; "N/A" when |z| is 10 or more (1000 outside 24 to 40 weeks)
};

/// Negative and NaN indices show "N/A".
ResultLabelTexts resultLabelTexts(const MeasurementResult& result, double riZScore);

/// The quality bar's value for the manager's quality q (lower is better): 100 - 10 q truncated
/// toward zero; nothing when that falls outside 0..100, so the bar keeps its value.
std::optional<int> qualityBarValue(double quality);

/// "Max: " / "Min: " and the cursor frequency in general notation with 6 significant digits.
QString cursorLabel(const QString& prefix, float hz);

/// The live plots' mark of one cycle marker: a triangle down for a maximum, up for a minimum,
/// a diamond for a point the examiner placed, a dashed line through the two bounding markers.
PlotMarker plotMarker(const ResultMarker& marker, const PlotPalette& palette);

/// A clicked point shown while its markers form no cycle yet: a diamond without a line.
PlotMarker customPointMarker(QPointF point, const PlotPalette& palette);

/// Where a result goes on the nomograms: x in decimal weeks and the mode of the small
/// nomogram; an unknown gestational age (weeks.days <= 0) puts it at x 0 on the fixed
/// threshold nomogram.
struct NomogramPoint {
    QPointF point;
    int mode = 0; ///< NomogramPlot::Mode
};
NomogramPoint nomogramPoint(double gaWeeksDays, float ri);
