#pragma once

#include <QColor>
#include <QPointF>

class QwtPlotMarker;

/// One result marker on a live plot. The main window fills the first five fields;
/// `PelorianPlot::addMarker` creates the plot item, which the plot owns.
struct PlotMarker
{
    enum Symbol { TriangleUp = 0, TriangleDown = 1, Diamond = 2 }; ///< other values: no symbol

    QPointF position; ///< x in seconds (0 newest batch, earlier negative), y in Hz
    QColor colour;
    int symbol = TriangleUp;
    bool withLine = false; ///< a dashed vertical line through the point
    QColor lineColour;
    QwtPlotMarker* item = nullptr; ///< null until added to a plot
};
