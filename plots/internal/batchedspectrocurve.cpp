/*
 * Draws a spectro curve's dots as filled squares grouped into 256 colour levels, one brush and one
 * drawRects call per level. setPoints() keeps its own copy of the points, which drawDots() reads,
 * then buckets each visible dot by its z value into levels_ and paints each non-empty bucket in
 * its table colour.
 */
#include "plots/internal/batchedspectrocurve.h"

#include <QPainter>

#include <qwt_color_map.h>
#include <qwt_scale_map.h>

#include <algorithm>
#include <cmath>

void BatchedSpectroCurve::setPoints(const QVector<QwtPoint3D>& points)
{
    points_ = points;
    setSamples(points);
}

void BatchedSpectroCurve::drawDots(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                                   const QRectF& canvasRect, int from, int to) const
{
    const QwtInterval range = colorRange();
    if (!range.isValid() || !colorMap())
        return;
    const QVector<QRgb> table = colorMap()->colorTable(range);
    const double width = range.width();
    for (QVector<QRect>& level : levels_)
        level.resize(0);
    // The pen width is rounded to whole pixels with a minimum of 1: a pen of 2.6 gives 3-pixel
    // squares centred 1.5 pixels each side of the point.
    const int side = std::max(1, static_cast<int>(std::lround(penWidth())));
    const double half = side / 2.0;

    const bool clip = testPaintAttribute(QwtPlotSpectroCurve::ClipPoints);
    // Qwt's upper index is clamped to the last stored point.
    to = std::min(to, points_.size() - 1);
    for (int i = std::max(from, 0); i <= to; ++i) {
        const QwtPoint3D& sample = points_.at(i);
        const QPointF point(xMap.transform(sample.x()), yMap.transform(sample.y()));
        if (clip && !canvasRect.contains(point))
            continue;
        // Outside the range the map's end colours apply, as for a single dot.
        const double position = width > 0 ? (sample.z() - range.minValue()) / width : 0.0;
        // The position within the range is scaled to 0..255: range 0..10 with z 5 gives 127.5,
        // rounded to level 128; z outside the range takes the end level, and a NaN takes level 0.
        const int level = std::isnan(position) ? 0 : static_cast<int>(std::lround(std::clamp(position, 0.0, 1.0) * (kLevels - 1)));
        levels_[static_cast<size_t>(level)].append(
            QRect(static_cast<int>(std::lround(point.x() - half)), static_cast<int>(std::lround(point.y() - half)), side, side));
    }

    painter->save();
    // Without antialiasing the squares keep whole-pixel edges.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    for (int level = 0; level < kLevels; ++level) {
        const QVector<QRect>& squares = levels_[static_cast<size_t>(level)];
        if (squares.isEmpty())
            continue;
        painter->setBrush(QColor::fromRgba(table.value(level)));
        painter->drawRects(squares.constData(), squares.size());
    }
    // Restores the brush, pen and render hint set above for the painter's later users.
    painter->restore();
}
