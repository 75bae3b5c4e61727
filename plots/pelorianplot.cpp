/*
 * Provides the shared base of the live Doppler plots: time and frequency axes, a zero baseline,
 * result markers, and two horizontal cursor lines the user drags to set maximum and minimum
 * frequency. A left press reaches the click picker, which emits pointClicked and lets clickPress
 * pick the nearer line and hide it. The drag picker's rubber band then follows the mouse, and its
 * selection on release reaches clickRelease, which places the line through placeLine. State
 * changes only set replotRequested_, and replotIfRequested draws while the plot is visible.
 * Subclasses supply resetBuffers and read the swap and print flags.
 */
#include "plots/pelorianplot.h"

#include "plots/freqscaler.h"
#include "plots/trianglesymbol.h"

#include <QWheelEvent>

#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>
#include <qwt_symbol.h>

#include <algorithm>
#include <cmath>
#include <utility>

PelorianPlot::PelorianPlot(const QString& title, QWidget* parent)
    : QwtPlot(QwtText(title), parent)
{
    // The click picker selects on a left press, and both connections fire for it: pointClicked
    // first, then clickPress.
    clickPicker_ = std::make_unique<QwtPlotPicker>(canvas());
    clickPicker_->setStateMachine(new QwtPickerClickPointMachine);
    clickPicker_->setMousePattern(QwtEventPattern::MouseSelect1, Qt::LeftButton);
    connect(clickPicker_.get(), qOverload<const QPointF&>(&QwtPlotPicker::selected), this,
            &PelorianPlot::pointClicked);
    connect(clickPicker_.get(), qOverload<const QPointF&>(&QwtPlotPicker::selected), this,
            &PelorianPlot::clickPress);

    magnifier_ = std::make_unique<QwtPlotMagnifier>(canvas());
    // The frequency axis is left out of Ctrl+wheel magnification.
    magnifier_->setAxisEnabled(QwtPlot::yLeft, false);
    magnifier_->setWheelModifiers(Qt::ControlModifier);

    dragPicker_ = std::make_unique<QwtPlotPicker>(canvas());
    // This picker tracks a drag from press to release with a horizontal rubber band that shows
    // where the hidden line will land.
    dragPicker_->setStateMachine(new QwtPickerDragPointMachine);
    dragPicker_->setRubberBand(QwtPicker::HLineRubberBand);
    dragPicker_->setRubberBandPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    connect(dragPicker_.get(), qOverload<const QPointF&>(&QwtPlotPicker::selected), this,
            &PelorianPlot::clickRelease);
    connect(dragPicker_.get(), &QwtPicker::activated, this, &PelorianPlot::handle_dragActivated);

    // Both lines exist from here on, which setMarkerColors and the order check in placeLine rely
    // on.
    placeLine(LineKind::Maximum, 1000.0f);
    placeLine(LineKind::Minimum, 200.0f);

    baseline_ = std::make_unique<QwtPlotMarker>();
    baseline_->setLineStyle(QwtPlotMarker::HLine);
    baseline_->setLinePen(QColor(100, 100, 100), 2, Qt::SolidLine);
    baseline_->setSymbol(new QwtSymbol(QwtSymbol::HLine));
    baseline_->setValue(0, 0);
    baseline_->attach(this);

    setAutoFillBackground(false);
    if (auto* plotCanvas = qobject_cast<QwtPlotCanvas*>(canvas()))
        plotCanvas->setPaintAttribute(QwtPlotCanvas::BackingStore, false);
    setAxisScale(QwtPlot::xBottom, -secondsDisplayed_, 0, 1);
    setAxisScale(QwtPlot::xTop, -secondsDisplayed_, 0, 1);
    // 1 Hz gives min(0, 999) = 0, so the axis runs from 0 to 1 until the owner sets a range.
    setFrequencyRange(1.0f);
    setAxisTitles(10);
    setAxisScaleDraw(QwtPlot::yLeft, new FreqScaler);
}

PelorianPlot::~PelorianPlot() = default;

unsigned int PelorianPlot::getNumSamplesDisplayed() const
{
    // Single-precision product, truncated: 125 x 4.1 gives 512.
    const float product = static_cast<float>(pointsPerSecond_) * secondsDisplayed_;
    // A zero, negative or NaN product yields no columns.
    return product > 0 ? static_cast<unsigned int>(product) : 0u;
}

void PelorianPlot::setPointsPerSecond(int n)
{
    pointsPerSecond_ = n > 0 ? static_cast<unsigned int>(n) : 0u;
}

void PelorianPlot::setSecondsToDisplay(float seconds)
{
    // An exactly equal value leaves the axes alone; the buffers are not resized here in any case.
    if (seconds == secondsDisplayed_)
        return;
    secondsDisplayed_ = seconds;
    setAxisScale(QwtPlot::xBottom, -seconds, 0, 1);
    setAxisScale(QwtPlot::xTop, -seconds, 0, 1);
}

void PelorianPlot::setFrequencyRange(float maxHz)
{
    if (!(maxHz > 0))
        return;
    // The upper channel gets 1000 Hz more room than the mirrored one, but 0 Hz stays on the
    // axis: the diastolic trough that RI is read from sits near it, and zooming in must
    // only ever narrow the range.
    const double lower = std::min(0.0, 1000.0 - maxHz);
    // 4000 gives -3000 to 4000, while 800 gives min(0, 200) = 0 to 800.
    setAxisScale(QwtPlot::yLeft, lower, maxHz);
    replot();
}

void PelorianPlot::setAxisTitles(int pointSize)
{
    setTitle(QString());
    const QFont titleFont(QStringLiteral("Helvetica"), pointSize);
    QwtText timeTitle(QStringLiteral("Time (sec)"));
    timeTitle.setFont(titleFont);
    setAxisTitle(QwtPlot::xBottom, timeTitle);
    QwtText frequencyTitle(QStringLiteral("Doppler Shift (kHz)"));
    frequencyTitle.setFont(titleFont);
    setAxisTitle(QwtPlot::yLeft, frequencyTitle);

    // Tick labels copy the bottom axis font, in normal style at the title size, and apply to both
    // titled axes.
    QFont labels = axisFont(QwtPlot::xBottom);
    labels.setStyle(QFont::StyleNormal);
    labels.setWeight(50);
    labels.setPointSize(pointSize);
    setAxisFont(QwtPlot::yLeft, labels);
    setAxisFont(QwtPlot::xBottom, labels);
}

void PelorianPlot::setMarkerColors(const QColor& lineColour, const QColor& rubberBandColour)
{
    // Stored for lines that placeLine makes later, since every move creates a new line; both
    // current lines must already exist.
    lineColour_ = lineColour;
    maxLine_->setLinePen(lineColour, 2, Qt::SolidLine);
    minLine_->setLinePen(lineColour, 2, Qt::SolidLine);
    dragPicker_->setRubberBandPen(QPen(rubberBandColour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}

void PelorianPlot::setMaxValue(float hz)
{
    placeLine(LineKind::Maximum, hz);
}

void PelorianPlot::setMinValue(float hz)
{
    placeLine(LineKind::Minimum, hz);
}

std::unique_ptr<QwtPlotMarker> PelorianPlot::makeCursorLine(float value) const
{
    auto line = std::make_unique<QwtPlotMarker>();
    line->setLineStyle(QwtPlotMarker::HLine);
    line->setLinePen(lineColour_, 2, Qt::SolidLine);
    line->setValue(0, value);
    return line;
}

void PelorianPlot::placeLine(LineKind kind, float value)
{
    // Each placement makes a fresh marker; assigning it below deletes the previous line of that
    // kind.
    auto line = makeCursorLine(value);
    line->attach(this);
    const float oldMax = maxValue_;
    const float oldMin = minValue_;
    if (kind == LineKind::Maximum) {
        maxLine_ = std::move(line);
        maxValue_ = value;
    } else {
        minLine_ = std::move(line);
        minValue_ = value;
    }
    // Keeps the minimum at or below the maximum by swapping roles: moving the minimum from 200 to
    // 1200 with the maximum at 1000 leaves maximum 1200 and minimum 1000, and both signals fire.
    // While the constructor places the maximum, the minimum line is still null, so no swap
    // happens.
    if (minLine_ && maxLine_ && minValue_ > maxValue_) {
        std::swap(minLine_, maxLine_);
        std::swap(minValue_, maxValue_);
    }
    updateLineVisibility();
    // Signals fire only for values that changed, compared exactly.
    if (maxValue_ != oldMax)
        emit maxValueChanged(maxValue_);
    if (minValue_ != oldMin)
        emit minValueChanged(minValue_);
    requestReplot();
}

void PelorianPlot::updateLineVisibility()
{
    // Both lines hide when selection is off; during a drag only the dragged one hides.
    if (maxLine_)
        maxLine_->setVisible(minMaxSelection_ && !(dragging_ && draggingMax_));
    if (minLine_)
        minLine_->setVisible(minMaxSelection_ && !(dragging_ && !draggingMax_));
}

void PelorianPlot::setMinMaxSelectionEnabled(bool on)
{
    // Turning selection on clears the result markers; any drag in progress is dropped either way.
    if (on)
        clearMarkers();
    dragging_ = false;
    minMaxSelection_ = on;
    dragPicker_->setEnabled(on);
    updateLineVisibility();
    requestReplot();
}

void PelorianPlot::clickPress(QPointF point)
{
    if (!dragPicker_->isEnabled())
        return;
    const double y = point.y();
    // The nearer line gets dragged, and ties go to the maximum: with lines at 200 and 1000, a
    // press at 600 picks the maximum.
    draggingMax_ = std::abs(y - minValue_) >= std::abs(y - maxValue_);
    dragging_ = true;
    updateLineVisibility();
    requestReplot();
}

void PelorianPlot::clickRelease(QPointF point)
{
    dragging_ = false;
    // The release height becomes the new value, and placeLine swaps the roles if it crosses the
    // other line.
    placeLine(draggingMax_ ? LineKind::Maximum : LineKind::Minimum, static_cast<float>(point.y()));
}

void PelorianPlot::handle_dragActivated(bool on)
{
    // The picker reports the end of every drag, also one aborted without a selection;
    // a completed drag is then followed by clickRelease, which places the line.
    if (on || !dragging_)
        return;
    dragging_ = false;
    updateLineVisibility();
    requestReplot();
}

void PelorianPlot::wheelEvent(QWheelEvent* event)
{
    // Accepted here so that the wheel never scrolls the plot's parent widgets.
    event->accept();
    // Only the vertical wheel delta is reported; the receiver decides the zoom step.
    emit zoomChanged(static_cast<float>(event->angleDelta().y()));
}

void PelorianPlot::addMarker(PlotMarker marker)
{
    auto* item = new QwtPlotMarker;
    // The stored copy keeps the item pointer so that clearMarkers can delete it.
    marker.item = item;
    if (marker.withLine) {
        item->setLineStyle(QwtPlotMarker::VLine);
        // In print mode, lines and symbols are black whatever colours the marker holds.
        item->setLinePen(printMode_ ? QColor(Qt::black) : marker.lineColour, 2, Qt::DashLine);
    }
    const QColor colour = printMode_ ? QColor(Qt::black) : marker.colour;
    switch (marker.symbol) {
    case PlotMarker::TriangleUp:
    case PlotMarker::TriangleDown:
        item->setSymbol(new TriangleSymbol(QSize(10, 10), colour, marker.symbol == PlotMarker::TriangleUp));
        break;
    case PlotMarker::Diamond:
        item->setSymbol(new QwtSymbol(QwtSymbol::Diamond, QBrush(colour, Qt::SolidPattern),
                                      QPen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin), QSize(10, 10)));
        break;
    // Any other symbol value leaves only the optional line.
    default:
        break;
    }
    item->setValue(marker.position);
    item->attach(this);
    markers_.append(marker);
}

void PelorianPlot::clearMarkers()
{
    for (const PlotMarker& marker : std::as_const(markers_))
        delete marker.item;
    markers_.clear();
    requestReplot();
}

void PelorianPlot::clear()
{
    // resetBuffers is the subclass hook that resizes its data to the current rate and duration;
    // owners call clear after changing either.
    resetBuffers();
    clearMarkers();
}

void PelorianPlot::replotIfRequested()
{
    // A hidden plot keeps its request, so it redraws at the first call after it is shown.
    if (replotRequested_ && isVisible()) {
        replotRequested_ = false;
        replot();
    }
}

void PelorianPlot::setSwapChannelsFlag(bool swap)
{
    // Only the flag changes; subclasses read it through isSwapped at the next redraw.
    swapChannels_ = swap;
    requestReplot();
}
