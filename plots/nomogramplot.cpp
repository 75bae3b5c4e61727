/*
 * Plots resistance-index readings against gestational age on filled risk zones and judges each
 * reading against a threshold curve. NomogramPlot builds its zones through setNomogramZones or
 * setFixedZones. Each fills a zone list, sets threshold_ and hands the list to drawZones, which
 * samples each zone's polynomial, creates and attaches the curves, and sets the x axis. setPoint
 * rebuilds the zones around the new point's x, then adds a marker whose image depends on
 * isAboveThreshold. The tracker picker recolours the canvas cursor from the percentile curves as
 * the mouse moves. computeRiZScore works on its own.
 */
#include "plots/nomogramplot.h"

#include "signal/gestationalage.h"
#include "signal/ricurves.h"

#include <QPixmap>

#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>

#include <cmath>

// The zone takes ownership of a passed curve; with the default null, drawZones creates the curve
// later.
NomogramZone::NomogramZone(QColor colour, int hatchStyle, std::vector<double> coefficients, QwtPlotCurve* curve,
                           QVector<QPointF> points)
    : colour(colour), hatchStyle(hatchStyle), coefficients(std::move(coefficients)), curve(curve),
      points(std::move(points))
{
}

// The copy gets no curve, so two zones never own the same curve; a copied zone stays undrawn until
// drawZones gives it its own.
NomogramZone::NomogramZone(const NomogramZone& other)
    : colour(other.colour), hatchStyle(other.hatchStyle), coefficients(other.coefficients), points(other.points)
{
}

NomogramZone& NomogramZone::operator=(const NomogramZone& other)
{
    if (this != &other) {
        colour = other.colour;
        hatchStyle = other.hatchStyle;
        coefficients = other.coefficients;
        // This zone's own curve is deleted rather than shared with the other, which keeps each
        // curve with a single owner.
        curve.reset();
        points = other.points;
    }
    return *this;
}

NomogramZone::NomogramZone(NomogramZone&&) noexcept = default;
NomogramZone& NomogramZone::operator=(NomogramZone&&) noexcept = default;
NomogramZone::~NomogramZone() = default;

namespace {

// The hotspot sits at the pixmap's centre, so the dot is centred on the pointed position.
std::unique_ptr<QCursor> dotCursor(const QString& resource)
{
    const QPixmap pixmap(resource);
    return std::make_unique<QCursor>(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

} // namespace

QwtPlotPickerCustomTrackerText::QwtPlotPickerCustomTrackerText(QWidget* canvas)
    : QwtPlotPicker(canvas), canvas_(canvas), red_(dotCursor(QStringLiteral(":/images/cursor_red.png"))),
      orange_(dotCursor(QStringLiteral(":/images/cursor_orange.png"))),
      green_(dotCursor(QStringLiteral(":/images/cursor_green.png")))
{
}

QwtPlotPickerCustomTrackerText::~QwtPlotPickerCustomTrackerText() = default;

QwtText QwtPlotPickerCustomTrackerText::trackerTextF(const QPointF& pos) const
{
    const float weeksDays = static_cast<float>(toWeeksDays(pos.x()));
    const float ri = static_cast<float>(pos.y());
    const QString text = QStringLiteral("GA: %1w%2d, RI: %3")
                             .arg(weeksPart(weeksDays))
                             .arg(daysPart(weeksDays))
                             .arg(ri, 0, 'f', 2);
    // Red when the RI is 1 or more, when the age part is not positive and the RI reaches
    // kUnknownGaRiThreshold, or when the RI reaches kRiPercentile95 at this x; orange from
    // kRiPercentile75; otherwise green. The curves are evaluated at the raw x, not at weeksDays.
    const QCursor* cursor = green_.get();
    if (ri >= 1 || (weeksDays <= 0 && ri >= kUnknownGaRiThreshold) || ri >= polyval(pos.x(), kRiPercentile95))
        cursor = red_.get();
    else if (ri >= polyval(pos.x(), kRiPercentile75))
        cursor = orange_.get();
    // The cursor is set as a side effect of building the text, so it follows every tracker update.
    canvas_->setCursor(*cursor);
    return QwtText(text);
}

QwtText QwtScaleDrawTitleOnly::label(double) const
{
    // Every tick value becomes a single space, so the axis shows no numbers.
    return QwtText(QStringLiteral(" "));
}

NomogramPlot::NomogramPlot(const QString& title, QWidget* parent, int mode, NomogramColors colours)
    : QwtPlot(QwtText(title), parent), mode_(mode), low_(colours.low), medium_(colours.medium), high_(colours.high)
{
    picker_ = std::make_unique<QwtPlotPickerCustomTrackerText>(canvas());
    picker_->setTrackerMode(QwtPicker::AlwaysOn);
    picker_->setTrackerFont(QFont(QStringLiteral("Arial"), 14));

    setAxisTitle(QwtPlot::xBottom, QStringLiteral("GA (weeks)"));
    setAxisTitle(QwtPlot::yLeft, QStringLiteral("Resistance Index"));
    // These scales are provisional: drawZones replaces the x scale with its own from..to division.
    setAxisScale(QwtPlot::xBottom, 24, 40);
    setTitle(QString());
    setAxisScale(QwtPlot::yLeft, 0.3, 1.0);

    // rangeSet_ is still false here, so gestational-age mode starts with weeks 31 to 33 around
    // week 32.
    if (mode_ == GestationalAgeMode)
        setNomogramZones(32);
    else
        setFixedZones(kUnknownGaRiThreshold);
}

// The zone curves and the picker are members, so they go (and detach) before the plot.
NomogramPlot::~NomogramPlot() = default;

void NomogramPlot::setFixedZones(double threshold)
{
    std::vector<NomogramZone> zones;
    // Each coefficient list holds one constant. The low band fills up to threshold and the high
    // band up to 1.0; because the low band is attached last, it covers the high one below
    // threshold, which leaves the high colour only between threshold and 1.0.
    zones.emplace_back(low_, Qt::Dense5Pattern, std::vector<double>{threshold});
    zones.emplace_back(high_, Qt::Dense7Pattern, std::vector<double>{1.0});
    threshold_ = {threshold};
    // From -1 to 1 in steps of 2 gives samples at exactly x = -1 and x = 1, and the title-only
    // axis hides these x values.
    drawZones(std::move(zones), -1, 1, 2.0, false);
}

void NomogramPlot::setNomogramZones(double ga)
{
    // With no range set, the zones span one week either side of ga: ga 30.4 gives 29.4 to 31.4.
    const double from = rangeSet_ ? rangeFrom_ : ga - 1;
    const double to = rangeSet_ ? rangeTo_ : ga + 1;
    const QColor transparent(0, 0, 0, 0);
    std::vector<NomogramZone> zones;
    // The two transparent zones show only their black boundary lines, in both colour and print
    // mode.
    zones.emplace_back(transparent, Qt::NoBrush, kRiCurveLower);
    zones.emplace_back(transparent, Qt::NoBrush, kRiCurveMiddle);
    zones.emplace_back(low_, Qt::BDiagPattern, kRiPercentile75);
    zones.emplace_back(medium_, Qt::FDiagPattern, kRiPercentile95);
    zones.emplace_back(high_, Qt::NoBrush, kRiLevel1);
    // Markers are judged against kRiPercentile75, the upper edge of the low zone.
    threshold_ = kRiPercentile75;
    drawZones(std::move(zones), from, to, 0.5, true);
}

void NomogramPlot::drawZones(std::vector<NomogramZone> zones, double from, double to, double step, bool plainScale)
{
    // Replacing the list destroys the previous zones and their curves, so repeated calls do not
    // pile up curves on the plot.
    zones_ = std::move(zones);
    for (NomogramZone& zone : zones_) {
        zone.curve = std::make_unique<QwtPlotCurve>(QString());
        QwtPlotCurve* curve = zone.curve.get();
        curve->setRenderHint(QwtPlotItem::RenderAntialiased);
        curve->setPen(QPen(Qt::black, 1, Qt::SolidLine));
        // Print mode uses dark-grey hatching, or no fill for NoBrush zones; otherwise a solid fill
        // in the zone colour, which is fully transparent for the reference-curve zones.
        if (printMode_)
            curve->setBrush(zone.hatchStyle == Qt::NoBrush
                                ? QBrush()
                                : QBrush(Qt::darkGray, static_cast<Qt::BrushStyle>(zone.hatchStyle)));
        else
            curve->setBrush(QBrush(zone.colour, Qt::SolidPattern));
        curve->setStyle(QwtPlotCurve::Lines);
        curve->setZ(0);
        zone.points.clear();
        // x grows by repeated addition: 31 to 33 by 0.5 gives five samples, and a to below from
        // gives none.
        for (double x = from; x <= to; x += step)
            zone.points.append(QPointF(x, polyval(x, zone.coefficients)));
        curve->setSamples(zone.points);
    }
    // Equal z draws in attach order: the first zone of the list is painted last, on top.
    for (auto it = zones_.rbegin(); it != zones_.rend(); ++it)
        it->curve->attach(this);

    QList<double> ticks;
    // Major ticks fall on whole weeks from floor(from) to ceil(to): 29.4 to 31.4 gives 29, 30, 31
    // and 32.
    for (double t = std::floor(from); t <= std::ceil(to); t += 1)
        ticks.append(t);
    setAxisScaleDiv(QwtPlot::xBottom, QwtScaleDiv(from, to, QList<double>(), QList<double>(), ticks));
    if (plainScale)
        setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDraw);
    else
        setAxisScaleDraw(QwtPlot::xBottom, new QwtScaleDrawTitleOnly);
}

void NomogramPlot::rebuildZones(QPointF point)
{
    // Fixed mode ignores the point; gestational-age mode re-centres on its x unless setRange fixed
    // the span.
    if (mode_ == GestationalAgeMode)
        setNomogramZones(point.x());
    else
        setFixedZones(kUnknownGaRiThreshold);
}

void NomogramPlot::setPoint(QPointF point, bool grey)
{
    rebuildZones(point);
    // Earlier markers stay in place; once attached, the plot holds the new marker, and
    // clearMarkers deletes it.
    auto* marker = new QwtPlotMarker;
    marker->setSymbol(markerSymbol(point, grey));
    marker->setValue(point);
    marker->attach(this);
    replot();
}

bool NomogramPlot::isAboveThreshold(QPointF point) const
{
    // In fixed mode threshold_ is one constant, so x has no effect; a point exactly on the curve
    // is not above it.
    return point.y() > polyval(point.x(), threshold_);
}

QwtSymbol* NomogramPlot::markerSymbol(QPointF point, bool grey) const
{
    const bool wrong = isAboveThreshold(point);
    QString image;
    // Print mode takes precedence over grey.
    if (printMode_)
        image = wrong ? QStringLiteral(":/images/wronggrayscale.png") : QStringLiteral(":/images/correctgrayscale.png");
    else if (grey)
        image = wrong ? QStringLiteral(":/images/wronggray.png") : QStringLiteral(":/images/correctgray.png");
    else
        image = wrong ? QStringLiteral(":/images/wrong.png") : QStringLiteral(":/images/correct.png");
    auto* symbol = new QwtSymbol(QwtSymbol::Pixmap);
    symbol->setPixmap(QPixmap(image));
    return symbol;
}

void NomogramPlot::clearMarkers()
{
    // Passing true also deletes the detached markers; zones and grid are other item types and
    // stay.
    detachItems(QwtPlotItem::Rtti_PlotMarker, true);
    replot();
}

void NomogramPlot::setMode(int mode)
{
    if (mode == mode_)
        return;
    // Only the stored mode changes; the zones are rebuilt for it at the next setPoint.
    mode_ = mode;
    replot();
}

void NomogramPlot::setRange(float from, float to)
{
    // Nothing is redrawn here; the next setNomogramZones reads the range, and it stays in force
    // because no member clears rangeSet_.
    rangeFrom_ = from;
    rangeTo_ = to;
    rangeSet_ = true;
}

void NomogramPlot::setGridEnabled(bool on)
{
    if (on && !grid_) {
        // Vertical lines only, at z 1 above the zones at z 0; a pen width of 0 draws one-pixel
        // lines.
        grid_ = new QwtPlotGrid;
        grid_->enableX(true);
        grid_->enableY(false);
        grid_->setZ(1);
        grid_->setMajorPen(Qt::darkGray, 0, Qt::DashLine);
        grid_->attach(this);
    } else if (!on && grid_) {
        grid_->detach();
        // Resetting the pointer makes isGridEnabled report false and lets a later call create a
        // new grid.
        delete grid_;
        grid_ = nullptr;
    }
}

void NomogramPlot::setPrintMode(bool on)
{
    if (on == printMode_)
        return;
    // Existing zone brushes and marker images keep their old style until drawZones or setPoint
    // rebuilds them.
    printMode_ = on;
    setStyleSheet(on ? QStringLiteral("background: white; color: black;") : QString());
    replot();
}

void NomogramPlot::setPickerEnabled(bool on)
{
    picker_->setEnabled(on);
}

bool NomogramPlot::isPickerEnabled() const
{
    return picker_->isEnabled();
}

double computeRiZScore(double ga, double ri)
{
    // The negated test also sends NaN to the out-of-range value.
    if (!(ga >= 24 && ga <= 40))
        return 1000;
    const double b = std::pow(ga, -2);
    const double mu = 25.3909 * b + 0.674914 - 2.2523e-06 * ga * ga * ga;
    const double sigma = 60.7614 * std::log(ga) * b + 0.0375921 - 183.336 * b;
    // When ri equals mu the exponential is exp(0) = 1, so the score is 0; sigma stays positive
    // over 24 to 40 weeks, so an RI above mu scores positive.
    return (std::exp(((ri - mu) * 0.0172944) * (1 / sigma)) - 1) * 57.822185216023676;
}
