/*
 * Shows each channel as a curve over a time axis ending at 0. The upper curve draws one channel's
 * buffer, and the lower curve draws a negated copy of the other channel, kept in step as samples
 * arrive. New samples shift a buffer left and land at its end. The curves point into the buffers'
 * storage rather than copying it, so any reallocation or change of swap must be followed by
 * bindCurves().
 */
#include "plots/waveplot.h"

#include <qwt_plot_curve.h>

#include <algorithm>

WavePlot::WavePlot(const QString& title, QWidget* parent, PlotPalette palette)
    : PelorianPlot(title, parent)
{
    upper_ = new QwtPlotCurve(QStringLiteral("I"));
    lower_ = new QwtPlotCurve(QStringLiteral("Q"));
    upperColour_ = palette[0];
    lowerColour_ = palette[1];
    setMarkerColors(palette[PlotPalette::kCursor], palette[PlotPalette::kRubberBand]);
    for (auto [curve, colour] : {std::make_pair(upper_, upperColour_), std::make_pair(lower_, lowerColour_)}) {
        curve->setRenderHint(QwtPlotItem::RenderAntialiased);
        curve->setLegendAttribute(QwtPlotCurve::LegendShowLine);
        curve->setPen(QPen(colour, getPenWidth(), Qt::SolidLine));
        curve->attach(this);
        curve->setStyle(QwtPlotCurve::Lines);
    }
    applyPlotStyle();
    clear();
}

WavePlot::~WavePlot() = default;

const std::vector<double>& WavePlot::buffer(WavePlotChannel channel) const
{
    return channel == ChannelQ ? bufferQ_ : bufferI_;
}

std::vector<double>& WavePlot::channelBuffer(WavePlotChannel channel)
{
    return channel == ChannelQ ? bufferQ_ : bufferI_;
}

void WavePlot::resetBuffers()
{
    const unsigned int n = getNumSamplesDisplayed();
    bufferI_.assign(n, 0.0);
    bufferQ_.assign(n, 0.0);
    mirrored_.assign(n, 0.0);
    time_.resize(n);
    const double step = 1.0 / getNumSamplesPerSecond();
    for (unsigned int i = 0; i < n; ++i)
        time_[i] = step * i - getSecondsDisplayed();
    // assign and resize may move the buffers' storage, and the curves hold raw pointers into it,
    // so they are rebound after every reset.
    bindCurves();
}

void WavePlot::bindCurves()
{
    const int n = static_cast<int>(time_.size());
    const std::vector<double>& upperValues = isSwapped() ? bufferQ_ : bufferI_;
    upper_->setRawSamples(time_.data(), upperValues.data(), n);
    lower_->setRawSamples(time_.data(), mirrored_.data(), n);
}

void WavePlot::addSample(float value, WavePlotChannel channel)
{
    std::vector<double>& target = channelBuffer(channel);
    // A buffer of zero displayed samples has no element to shift or write, so the sample is
    // dropped.
    if (target.empty())
        return;
    std::copy(target.begin() + 1, target.end(), target.begin());
    target.back() = value;
    if (channel == lowerChannel()) {
        std::copy(mirrored_.begin() + 1, mirrored_.end(), mirrored_.begin());
        mirrored_.back() = -static_cast<double>(value);
    }
    requestReplot();
}

void WavePlot::addSamples(const std::vector<float>& values, WavePlotChannel channel)
{
    std::vector<double>& target = channelBuffer(channel);
    // Only the newest k values fit. A batch of 10 into a 4-long buffer keeps its last 4 and
    // replaces the whole buffer. A batch of 2 shifts the old values left by 2 and writes the 2 new
    // ones at the end.
    const size_t k = std::min(values.size(), target.size());
    const auto newest = values.end() - static_cast<std::ptrdiff_t>(k);
    std::copy(target.begin() + k, target.end(), target.begin());
    std::copy(newest, values.end(), target.end() - k);
    if (channel == lowerChannel()) {
        std::copy(mirrored_.begin() + k, mirrored_.end(), mirrored_.begin());
        std::transform(newest, values.end(), mirrored_.end() - k, [](float v) { return -static_cast<double>(v); });
    }
    requestReplot();
}

void WavePlot::setSwapChannelsFlag(bool swap)
{
    PelorianPlot::setSwapChannelsFlag(swap);
    const std::vector<double>& lower = buffer(lowerChannel());
    // Swapping changes which channel is drawn below, so the mirror is rebuilt from the new lower
    // buffer, and bindCurves points the upper curve at the channel now above.
    std::transform(lower.begin(), lower.end(), mirrored_.begin(), [](double v) { return -v; });
    bindCurves();
}

void WavePlot::setPlotStyle(int style)
{
    plotStyle_ = style;
    applyPlotStyle();
}

void WavePlot::applyPlotStyle()
{
    for (auto [curve, colour] : {std::make_pair(upper_, upperColour_), std::make_pair(lower_, lowerColour_)}) {
        if (plotStyle_ == SolidStyle) {
            // Qt treats a zero-width pen as a one-pixel cosmetic outline, so in solid style the
            // filled area keeps a thin edge in the same colour.
            curve->setPen(QPen(colour, 0, Qt::SolidLine));
            curve->setBrush(QBrush(colour, Qt::SolidPattern));
        } else if (plotStyle_ == LineStyle) {
            curve->setPen(QPen(colour, getPenWidth(), Qt::SolidLine));
            curve->setBrush(Qt::NoBrush);
        }
    }
    requestReplot();
}
