#pragma once

#include "signal/doublemap.h"
#include "plots/plotchannel.h"

#include <QObject>

#include <vector>

class QCPColorMap;

/// Spectrogram store over a QCustomPlot colour map: per channel the same scrolling window
/// of spectrum columns as PointsPlot, with the colour map sized to time columns by
/// frequency rows. Only clear() writes cells, and it writes zeros. GUI thread only.
class SpectroPlot : public QObject
{
    Q_OBJECT

public:
    /// The colour map belongs to its QCustomPlot; it must outlive this object.
    explicit SpectroPlot(QCPColorMap* colourMap, QObject* parent = nullptr);

    const std::vector<doubleMap>& columns(SpectroPlotChannel channel) const;
    const std::vector<double>& timeAxis(SpectroPlotChannel channel) const;
    bool isReplotRequested() const { return replotRequested_; }
    bool isSwapped() const { return swapChannels_; }
    unsigned int getBatchSize() const { return batchSize_; }

public slots:
    void addSample(const doubleMap& values, SpectroPlotChannel channel);
    void addSamples(const std::vector<doubleMap>& values, SpectroPlotChannel channel);
    void setPointsPerSecond(uint numPoints);
    void setSecondsToDisplay(float seconds);
    void setBatchSize(uint bsize);
    void setSwapChannelsFlag(bool flag);
    uint getNumSamplesDisplayed() const;
    uint getNumSamplesPerSecond() const { return pointsPerSecond_; }
    float getSecondsDisplayed() const { return secondsDisplayed_; }
    float getSize() const { return size_; }
    void clear();

private:
    std::vector<doubleMap>& channelColumns(SpectroPlotChannel channel);
    void resizeColourMap();

    std::vector<double> timeI_;
    std::vector<doubleMap> columnsI_;
    std::vector<double> timeQ_;
    std::vector<doubleMap> columnsQ_;
    QCPColorMap* colourMap_;
    float size_ = 0;
    unsigned int pointsPerSecond_ = 125;
    float secondsDisplayed_ = 4.0f;
    unsigned int batchSize_ = 256;
    bool replotRequested_ = true;
    bool swapChannels_ = false;
};
