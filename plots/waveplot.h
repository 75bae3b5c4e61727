#pragma once

#include "plots/pelorianplot.h"
#include "plots/plotchannel.h"
#include "plots/plotpalette.h"

#include <vector>

class QwtPlotCurve;

/// The basic live display: each channel's maximum-frequency envelope as a curve, the
/// upper channel above the zero line and the other mirrored below it. The curves draw
/// straight from the buffers, which keep their storage from one reset to the next, so
/// appending a batch never allocates. GUI thread only.
class WavePlot : public PelorianPlot
{
    Q_OBJECT

public:
    enum PlotStyle { SolidStyle = 0, LineStyle = 1 };

    WavePlot(const QString& title, QWidget* parent, PlotPalette palette);
    ~WavePlot() override;

    void resetBuffers() override;
    void setSwapChannelsFlag(bool swap) override;

    /// 0 filled down to the zero line, 1 lines; any other value changes nothing but
    /// still requests a redraw.
    void setPlotStyle(int style);
    int plotStyle() const { return plotStyle_; }
    void applyPlotStyle();

    const std::vector<double>& timeAxis() const { return time_; }
    const std::vector<double>& buffer(WavePlotChannel channel) const;
    const std::vector<double>& mirroredBuffer() const { return mirrored_; }
    const QwtPlotCurve* upperCurve() const { return upper_; }
    const QwtPlotCurve* lowerCurve() const { return lower_; }

public slots:
    void addSample(float value, WavePlotChannel channel);
    void addSamples(const std::vector<float>& values, WavePlotChannel channel);

private:
    std::vector<double>& channelBuffer(WavePlotChannel channel);
    WavePlotChannel lowerChannel() const { return isSwapped() ? ChannelI : ChannelQ; }
    void bindCurves();

    std::vector<double> time_;
    std::vector<double> bufferI_;
    std::vector<double> bufferQ_;
    std::vector<double> mirrored_;
    QwtPlotCurve* upper_ = nullptr; // owned by the plot
    QwtPlotCurve* lower_ = nullptr; // owned by the plot
    QColor upperColour_;
    QColor lowerColour_;
    int plotStyle_ = LineStyle;
};
