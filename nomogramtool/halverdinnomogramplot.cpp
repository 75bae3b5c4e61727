#include "nomogramtool/halverdinnomogramplot.h"

#include <qwt_plot_marker.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <QPainter>

#include <algorithm>

namespace {

// The RI box takes values up to 1.5 while the axis ends at 1.0, and the weeks end on the
// axis's last week: the point's symbol is drawn whole inside the canvas, at its edge when the
// value lies beyond it, so the high-risk values that most need seeing are never lost. The
// marker keeps its true value.
class EdgeKeptMarker : public QwtPlotMarker
{
public:
    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF& canvasRect) const override
    {
        const QwtSymbol* pointSymbol = symbol();
        if (!pointSymbol)
            return;
        const QPointF half(pointSymbol->boundingRect().width() / 2.0, pointSymbol->boundingRect().height() / 2.0);
        const QRectF inside(canvasRect.topLeft() + half, canvasRect.bottomRight() - half);
        const QPointF at = keptInside(QPointF(xMap.transform(xValue()), yMap.transform(yValue())), inside);
        pointSymbol->drawSymbol(painter, at);
    }
};

QFont calibri(int pointSize, int weight)
{
    QFont font(QStringLiteral("Calibri"), pointSize);
    font.setWeight(weight);
    return font;
}

} // namespace

HalverdinNomogramPlot::HalverdinNomogramPlot(const QString& title, QWidget* parent, int mode, NomogramColors colours)
    : NomogramPlot(title, parent, mode, colours)
{
    picker()->setTrackerFont(QFont(QStringLiteral("Arial"), 12));
    const QFont titleFont = calibri(11, 75);
    const QFont labelFont = calibri(8, 50);
    QwtText gaTitle(QStringLiteral("GA (weeks)"));
    gaTitle.setFont(titleFont);
    setAxisTitle(QwtPlot::xBottom, gaTitle);
    QwtText riTitle(QStringLiteral("Resistance Index"));
    riTitle.setFont(titleFont);
    setAxisTitle(QwtPlot::yLeft, riTitle);
    setAxisFont(QwtPlot::xBottom, labelFont);
    setAxisFont(QwtPlot::yLeft, labelFont);
    setFont(calibri(6, 50));
}

QPointF keptInside(QPointF point, const QRectF& area)
{
    return QPointF(qBound(area.left(), point.x(), std::max(area.left(), area.right())),
                   qBound(area.top(), point.y(), std::max(area.top(), area.bottom())));
}

// The marker is a member, so it goes (and detaches) before the plot.
HalverdinNomogramPlot::~HalverdinNomogramPlot() = default;

void HalverdinNomogramPlot::setPoint(QPointF point)
{
    rebuildZones(point);
    auto marker = std::make_unique<EdgeKeptMarker>();
    marker->setSymbol(markerSymbol(point, false));
    marker->setValue(point);
    marker->attach(this);
    marker_ = std::move(marker);
    replot();
}
