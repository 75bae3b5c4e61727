#pragma once

#include "plots/pelorianplot.h"
#include "signal/doublemap.h"
#include "plots/plotchannel.h"
#include "plots/plotpalette.h"

#include <QVector>

#include <qwt_point_3d.h>

#include <vector>

class QwtLinearColorMap;
class BatchedSpectroCurve;
class QwtPlotSpectroCurve;
class QResizeEvent;

/// The expert live display: per time column the power peaks of each channel's spectrum
/// as points coloured by power through a named colour map, one channel above the zero
/// line and the other mirrored below. Storing a batch only copies its map; the points
/// are rebuilt on a refresh tick with a pending request while the plot is visible.
/// GUI thread only.
class PointsPlot : public PelorianPlot
{
    Q_OBJECT

public:
    /// A colour range that is not a number or is 0 or below is taken as 5 and one above
    /// 200 as 200, so a bad stored setting cannot make every colour NaN or infinite.
    static double sanitizeColorRange(double range);

    PointsPlot(const QString& title, double colorRange, QWidget* parent, PlotPalette palette);
    ~PointsPlot() override;

    void resetBuffers() override;
    void replotIfRequested() override;

    void setColormap(const QString& name);
    QString colormap() const { return colormapName_; }
    void setColorRange(double range);
    double colorRange() const { return colorRange_; }
    void setPrintMode(bool on);

    /// Written by the main window (slider value / 1000); the plot does not use it.
    double displayThreshold = -1.0;

    /// The colour of power `power` at the current colour range, before the map.
    double colourValue(double power) const;
    /// First palette index of the colour group the name selects (grey for unknown names).
    static int colormapGroup(const QString& name);
    /// Whether the name selects a colour group by a word of its own, not as an unknown name.
    static bool namesColormap(const QString& name);

    const std::vector<doubleMap>& columns(PointsPlotChannel channel) const;
    const std::vector<double>& timeAxis(PointsPlotChannel channel) const;
    const QVector<QwtPoint3D>& upperPoints() const { return pointsI_; }
    const QVector<QwtPoint3D>& lowerPoints() const { return pointsQ_; }
    const QwtPlotSpectroCurve* upperCurve() const;
    const QwtPlotSpectroCurve* lowerCurve() const;

    void resizeEvent(QResizeEvent* event) override;

public slots:
    void addSample(const doubleMap& values, PointsPlotChannel channel);
    void addSamples(const std::vector<doubleMap>& values, PointsPlotChannel channel);

private:
    void updateCurves();
    void updateChannelCurve(BatchedSpectroCurve* curve, QVector<QwtPoint3D>& points,
                            const std::vector<double>& time, const std::vector<doubleMap>& columns,
                            double sign);
    void applyColormap(QwtLinearColorMap* map) const;
    std::vector<doubleMap>& channelColumns(PointsPlotChannel channel);

    PlotPalette palette_;
    QString colormapName_ = QStringLiteral("grey");
    std::vector<double> timeI_;
    std::vector<doubleMap> columnsI_;
    std::vector<double> timeQ_;
    std::vector<doubleMap> columnsQ_;
    double colorRange_;
    QVector<QwtPoint3D> pointsI_;
    QVector<QwtPoint3D> pointsQ_;
    BatchedSpectroCurve* upper_ = nullptr; // owned by the plot
    BatchedSpectroCurve* lower_ = nullptr; // owned by the plot
};
