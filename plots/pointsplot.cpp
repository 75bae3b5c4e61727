/*
 * Draws both Doppler channels as coloured point clouds that scroll leftwards, one above the zero
 * line and one mirrored below. Spectrum columns arrive through addSample or addSamples. They enter
 * a fixed-length window per channel, whose time axis resetBuffers lays out, and these calls only
 * request a redraw. When replotIfRequested runs on a visible plot, updateCurves turns every
 * frequency-power pair into a point coloured through colourValue and hands the two point sets to
 * the curves. Colour maps come from palette groups chosen by name, or are white to black in print
 * mode.
 */
#include "plots/pointsplot.h"

#include "plots/internal/batchedspectrocurve.h"
#include "plots/internal/scrollingwindow.h"

#include <QResizeEvent>

#include <qwt_color_map.h>
#include <qwt_plot_spectrocurve.h>

#include <algorithm>
#include <cmath>

namespace {

QwtLinearColorMap* newPrintColormap()
{
    return new QwtLinearColorMap(Qt::white, Qt::black, QwtColorMap::RGB);
}

// The words a colour-map name is searched for, in this order, with their palette groups.
const std::pair<const char*, int> kColormapGroups[] = {
    {"pink", PlotPalette::kPink},     {"magma", PlotPalette::kMagma},   {"viridis", PlotPalette::kViridis},
    {"hot", PlotPalette::kHot},       {"parula", PlotPalette::kParula}, {"inferno", PlotPalette::kInferno},
    {"grey", PlotPalette::kGrey},
};

const std::pair<const char*, int>* namedGroup(const QString& name)
{
    // First match in the table order wins, by case-sensitive substring: a name containing both
    // pink and hot gets pink.
    for (const auto& group : kColormapGroups)
        if (name.contains(QLatin1String(group.first), Qt::CaseSensitive))
            return &group;
    return nullptr;
}

} // namespace

double PointsPlot::sanitizeColorRange(double range)
{
    // NaN, zero and negative ranges fall back to 5 and larger ones are capped at 200, so
    // colourValue never divides by zero; 500 becomes 200.
    if (std::isnan(range) || range <= 0)
        return 5.0;
    return std::min(range, 200.0);
}

PointsPlot::PointsPlot(const QString& title, double colorRange, QWidget* parent, PlotPalette palette)
    : PelorianPlot(title, parent), palette_(palette), colorRange_(sanitizeColorRange(colorRange))
{
    upper_ = new BatchedSpectroCurve(QStringLiteral("I"));
    lower_ = new BatchedSpectroCurve(QStringLiteral("Q"));
    // The plot holds both curves once they are attached; each starts with the named colour map and
    // a colour interval of 0 to 1.
    for (BatchedSpectroCurve* curve : {upper_, lower_}) {
        auto* map = new QwtLinearColorMap(QwtColorMap::RGB);
        applyColormap(map);
        curve->attach(this);
        curve->setPenWidth(getPenWidth());
        curve->setColorRange(QwtInterval(0, 1));
        curve->setColorMap(map);
        curve->setRenderThreadCount(0);
    }
    setMarkerColors(palette_[PlotPalette::kCursor], palette_[PlotPalette::kRubberBand]);
    // Because this is the derived constructor, the virtual resetBuffers reached through clear
    // sizes this class's windows.
    clear();
}

PointsPlot::~PointsPlot() = default;

const QwtPlotSpectroCurve* PointsPlot::upperCurve() const
{
    return upper_;
}

const QwtPlotSpectroCurve* PointsPlot::lowerCurve() const
{
    return lower_;
}

const std::vector<doubleMap>& PointsPlot::columns(PointsPlotChannel channel) const
{
    // Any channel value other than ChannelQ selects I.
    return channel == ChannelQ ? columnsQ_ : columnsI_;
}

std::vector<doubleMap>& PointsPlot::channelColumns(PointsPlotChannel channel)
{
    return channel == ChannelQ ? columnsQ_ : columnsI_;
}

const std::vector<double>& PointsPlot::timeAxis(PointsPlotChannel channel) const
{
    return channel == ChannelQ ? timeQ_ : timeI_;
}

void PointsPlot::resetBuffers()
{
    const unsigned int n = getNumSamplesDisplayed();
    // 50 points per second over 5 seconds gives 250 columns at times -5, -4.98 and so on up to
    // -0.02.
    resetWindow(columnsI_, timeI_, n, getNumSamplesPerSecond(), getSecondsDisplayed());
    resetWindow(columnsQ_, timeQ_, n, getNumSamplesPerSecond(), getSecondsDisplayed());
}

void PointsPlot::addSample(const doubleMap& values, PointsPlotChannel channel)
{
    // An empty window, which a zero rate or duration produces, takes nothing.
    shiftIntoWindow(channelColumns(channel), values);
    requestReplot();
}

void PointsPlot::addSamples(const std::vector<doubleMap>& values, PointsPlotChannel channel)
{
    shiftIntoWindow(channelColumns(channel), values);
    requestReplot();
}

void PointsPlot::replotIfRequested()
{
    // updateCurves clears the request itself and replots, so the base version is not needed.
    if (isReplotRequested() && isVisible())
        updateCurves();
}

double PointsPlot::colourValue(double power) const
{
    // The power is scaled by colorRange_ and compressed by a quarter per decade: a power equal to
    // the range gives about 0, ten thousand times the range gives 1, and zero power gives -1.
    return 0.25 * std::log10(power * (1.0 / colorRange_) + 0.0001);
}

void PointsPlot::updateCurves()
{
    clearReplotRequest();
    const bool swapped = isSwapped();
    updateChannelCurve(upper_, pointsI_, swapped ? timeQ_ : timeI_, swapped ? columnsQ_ : columnsI_, 1.0);
    // The lower curve negates frequencies, so its channel is mirrored below the baseline.
    updateChannelCurve(lower_, pointsQ_, swapped ? timeI_ : timeQ_, swapped ? columnsI_ : columnsQ_, -1.0);
    replot();
}

void PointsPlot::updateChannelCurve(BatchedSpectroCurve* curve, QVector<QwtPoint3D>& points,
                                    const std::vector<double>& time,
                                    const std::vector<doubleMap>& columns, double sign)
{
    // The capacity is saved and reserved again, so the rebuilt vector starts at the previous
    // frame's size instead of growing point by point.
    const int capacity = points.capacity();
    points.clear();
    points.reserve(capacity);
    // The loop stops at the shorter of columns and time axis, so columns without a time are not
    // drawn.
    for (size_t i = 0; i < columns.size() && i < time.size(); ++i)
        for (const auto& [frequency, power] : columns[i])
            points.append(QwtPoint3D(time[i], sign * frequency, colourValue(power)));
    curve->setPoints(points);
}

int PointsPlot::colormapGroup(const QString& name)
{
    const auto* group = namedGroup(name);
    // A name that matches no group still gets the grey group.
    return group ? group->second : PlotPalette::kGrey;
}

bool PointsPlot::namesColormap(const QString& name)
{
    return namedGroup(name) != nullptr;
}

void PointsPlot::applyColormap(QwtLinearColorMap* map) const
{
    const int g = colormapGroup(colormapName_);
    // A group's colours run from g+5 at 0 up to g at 1: for viridis at 19 that is 24 at 0, then
    // 23, 22, 21 and 20 at the stops 0.1 to 0.7, and 19 at 1.
    map->setColorInterval(palette_[g + 5], palette_[g]);
    map->addColorStop(0.1, palette_[g + 4]);
    map->addColorStop(0.3, palette_[g + 3]);
    map->addColorStop(0.5, palette_[g + 2]);
    map->addColorStop(0.7, palette_[g + 1]);
}

void PointsPlot::setColormap(const QString& name)
{
    colormapName_ = name;
    for (BatchedSpectroCurve* curve : {upper_, lower_}) {
        auto* map = new QwtLinearColorMap(QwtColorMap::RGB);
        applyColormap(map);
        curve->setColorMap(map);
    }
    // Redraws at once, without waiting for replotIfRequested.
    updateCurves();
}

void PointsPlot::setColorRange(double range)
{
    colorRange_ = sanitizeColorRange(range);
    requestReplot();
}

void PointsPlot::setPrintMode(bool on)
{
    if (on == isPrintMode())
        return;
    setPrintModeFlag(on);
    for (BatchedSpectroCurve* curve : {upper_, lower_}) {
        if (on) {
            curve->setColorMap(newPrintColormap());
        } else {
            auto* map = new QwtLinearColorMap(QwtColorMap::RGB);
            applyColormap(map);
            curve->setColorMap(map);
        }
    }
    setStyleSheet(on ? QStringLiteral("background: white; color: black;") : QString());
    // Markers are removed and added again so that addMarker draws them in the new mode's colours,
    // which is why the flag is set first.
    const QList<PlotMarker> kept = markers();
    clearMarkers();
    for (const PlotMarker& marker : kept)
        addMarker(marker);
    updateCurves();
}

void PointsPlot::resizeEvent(QResizeEvent* event)
{
    PelorianPlot::resizeEvent(event);
    // Pen width follows the parent's width when there is a parent: 900 pixels gives 2.9, and 400
    // or less gives 1.5.
    const int w = parentWidget() ? parentWidget()->width() : width();
    double penWidth = 1.5;
    if (w > 2000)
        penWidth = 3.5;
    else if (w > 1550)
        penWidth = 3.3;
    else if (w > 1000)
        penWidth = 2.95;
    else if (w > 800)
        penWidth = 2.9;
    else if (w > 700)
        penWidth = 2.8;
    else if (w > 600)
        penWidth = 2.5;
    else if (w > 400)
        penWidth = 1.8;
    upper_->setPenWidth(penWidth);
    lower_->setPenWidth(penWidth);
    updateCurves();
}
