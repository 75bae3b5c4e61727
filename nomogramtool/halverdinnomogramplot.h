#pragma once

#include "plots/nomogramplot.h"

#include <QPointF>
#include <QRectF>

#include <memory>

class QwtPlotMarker;

/// `point` moved the least distance that puts it inside `area`; an area of negative size
/// counts as its top-left corner.
QPointF keptInside(QPointF point, const QRectF& area);

/// The nomogram tool's plot: the program's nomogram with its own fonts and exactly one
/// point, which each setPoint moves. There is no grey point, no print mode and no picker
/// switching. GUI thread only.
class HalverdinNomogramPlot : public NomogramPlot
{
    Q_OBJECT

public:
    HalverdinNomogramPlot(const QString& title, QWidget* parent, int mode, NomogramColors colours);
    ~HalverdinNomogramPlot() override;

    /// Rebuilds the zones for the mode and shows the one point at `point`: a cross when its
    /// RI lies above the threshold curve at its x, else a tick.
    void setPoint(QPointF point);
    const QwtPlotMarker* pointMarker() const { return marker_.get(); }

private:
    using NomogramPlot::clearMarkers;
    using NomogramPlot::setPickerEnabled;
    using NomogramPlot::setPrintMode;

    std::unique_ptr<QwtPlotMarker> marker_;
};
