#pragma once

#include <QRect>
#include <QVector>

#include <qwt_plot_spectrocurve.h>

#include <array>

/// A spectro curve that draws its dots grouped by colour, as pixel-aligned squares of the
/// pen width: one fill call per colour level instead of a pen change and a stroked point
/// per dot, which is what keeps a refresh of 33 000 dots inside the live display's time
/// budget. Colours come from the colour map's 256-entry table (within half a level).
class BatchedSpectroCurve : public QwtPlotSpectroCurve
{
public:
    using QwtPlotSpectroCurve::QwtPlotSpectroCurve;

    /// Replaces the dots; the curve keeps a shared copy to draw from.
    void setPoints(const QVector<QwtPoint3D>& points);

protected:
    void drawDots(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QRectF& canvasRect,
                  int from, int to) const override;

private:
    QVector<QwtPoint3D> points_;
    static constexpr int kLevels = 256;
    // Reused from one draw to the next, so a refresh does not allocate once warmed up.
    mutable std::array<QVector<QRect>, kLevels> levels_;
};
