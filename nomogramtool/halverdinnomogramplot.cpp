#include "nomogramtool/halverdinnomogramplot.h"

#include <qwt_plot_marker.h>
#include <qwt_text.h>

namespace {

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

// The marker is a member, so it goes (and detaches) before the plot.
HalverdinNomogramPlot::~HalverdinNomogramPlot() = default;

void HalverdinNomogramPlot::setPoint(QPointF point)
{
    rebuildZones(point);
    auto marker = std::make_unique<QwtPlotMarker>();
    marker->setSymbol(markerSymbol(point, false));
    marker->setValue(point);
    marker->attach(this);
    marker_ = std::move(marker);
    replot();
}
