/*
 * Keeps a scrolling window of spectrum columns with a matching time axis for each channel, and
 * keeps the attached colour map sized to time columns by batch-size rows. Samples are shifted into
 * a window through the shared scrolling-window helpers and raise a replot flag that the owner
 * reads. Changing the rate, duration or batch size resizes the map, but the stored windows keep
 * their length until clear() rebuilds them.
 */
#include "plots/spectroplot.h"

#include "plots/internal/scrollingwindow.h"

#include <qcustomplot.h>

SpectroPlot::SpectroPlot(QCPColorMap* colourMap, QObject* parent)
    : QObject(parent), colourMap_(colourMap)
{
    resizeColourMap();
    clear();
}

const std::vector<doubleMap>& SpectroPlot::columns(SpectroPlotChannel channel) const
{
    return channel == ChannelQ ? columnsQ_ : columnsI_;
}

std::vector<doubleMap>& SpectroPlot::channelColumns(SpectroPlotChannel channel)
{
    return channel == ChannelQ ? columnsQ_ : columnsI_;
}

const std::vector<double>& SpectroPlot::timeAxis(SpectroPlotChannel channel) const
{
    return channel == ChannelQ ? timeQ_ : timeI_;
}

uint SpectroPlot::getNumSamplesDisplayed() const
{
    // The product is taken in float so a fractional duration counts: 125 points per second over 4
    // seconds gives 500 columns. A product of 0 or below answers 0.
    const float product = static_cast<float>(pointsPerSecond_) * secondsDisplayed_;
    return product > 0 ? static_cast<uint>(product) : 0u;
}

void SpectroPlot::addSample(const doubleMap& values, SpectroPlotChannel channel)
{
    shiftIntoWindow(channelColumns(channel), values);
    replotRequested_ = true;
}

void SpectroPlot::addSamples(const std::vector<doubleMap>& values, SpectroPlotChannel channel)
{
    shiftIntoWindow(channelColumns(channel), values);
    replotRequested_ = true;
}

void SpectroPlot::setPointsPerSecond(uint numPoints)
{
    if (numPoints == pointsPerSecond_)
        return;
    pointsPerSecond_ = numPoints;
    resizeColourMap();
}

void SpectroPlot::setSecondsToDisplay(float seconds)
{
    if (seconds == secondsDisplayed_)
        return;
    secondsDisplayed_ = seconds;
    resizeColourMap();
}

void SpectroPlot::setBatchSize(uint bsize)
{
    if (bsize == batchSize_)
        return;
    batchSize_ = bsize;
    resizeColourMap();
}

void SpectroPlot::resizeColourMap()
{
    if (!colourMap_)
        return;
    colourMap_->data()->setSize(static_cast<int>(getNumSamplesDisplayed()), static_cast<int>(batchSize_));
    // The x range runs from minus the shown seconds up to 0, so the newest column sits at the
    // right edge. The y range stays at ±16000 whatever the batch size.
    colourMap_->data()->setRange(QCPRange(-secondsDisplayed_, 0), QCPRange(-16000, 16000));
}

void SpectroPlot::setSwapChannelsFlag(bool flag)
{
    swapChannels_ = flag;
    replotRequested_ = true;
}

void SpectroPlot::clear()
{
    const unsigned int n = getNumSamplesDisplayed();
    resetWindow(columnsI_, timeI_, n, pointsPerSecond_, secondsDisplayed_);
    resetWindow(columnsQ_, timeQ_, n, pointsPerSecond_, secondsDisplayed_);
    replotRequested_ = true;
    if (colourMap_)
        colourMap_->data()->fill(0);
}
