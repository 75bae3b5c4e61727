#pragma once

#include <QColor>
#include <QCursor>
#include <QPointF>
#include <QVector>

#include <qwt_plot.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_draw.h>

#include <memory>
#include <vector>

class QwtPlotCurve;
class QwtPlotGrid;
class QwtSymbol;

/// The three zone colours of a nomogram.
struct NomogramColors
{
    QColor low{178, 255, 102};
    QColor medium{255, 178, 102};
    QColor high{255, 102, 102};
};

/// One risk zone: everything below its boundary polynomial (in gestational weeks, lowest
/// order first) filled in its colour, or hatched in print mode. A zone owns the curve
/// that draws it; a copy never takes the curve over.
struct NomogramZone
{
    NomogramZone(QColor colour, int hatchStyle, std::vector<double> coefficients, QwtPlotCurve* curve = nullptr,
                 QVector<QPointF> points = {});
    NomogramZone(const NomogramZone& other);
    NomogramZone& operator=(const NomogramZone& other);
    NomogramZone(NomogramZone&&) noexcept;
    NomogramZone& operator=(NomogramZone&&) noexcept;
    ~NomogramZone();

    QColor colour;
    int hatchStyle; ///< a Qt::BrushStyle
    std::vector<double> coefficients;
    std::unique_ptr<QwtPlotCurve> curve;
    QVector<QPointF> points;
};

/// Tracker of the nomogram: "GA: %1w%2d, RI: %3" and a canvas cursor coloured by the risk
/// of the pointed position (red, orange, green dots).
class QwtPlotPickerCustomTrackerText : public QwtPlotPicker
{
public:
    explicit QwtPlotPickerCustomTrackerText(QWidget* canvas);
    ~QwtPlotPickerCustomTrackerText() override;

protected:
    QwtText trackerTextF(const QPointF& pos) const override;

private:
    QWidget* canvas_;
    std::unique_ptr<QCursor> red_;
    std::unique_ptr<QCursor> orange_;
    std::unique_ptr<QCursor> green_;
};

/// An axis that shows its backbone and title only.
class QwtScaleDrawTitleOnly : public QwtScaleDraw
{
public:
    QwtText label(double) const override;

protected:
    void drawTick(QPainter*, double, double) const override {}
};

/// RI against gestational age on coloured risk zones. Gestational-age mode draws the zones
/// between the RI reference curves over a range of weeks; fixed-threshold mode (no known
/// gestational age) two bands split at RI 0.7 over an unlabelled axis. Each setPoint adds a
/// tick or cross image; earlier points stay until clearMarkers. GUI thread only.
class NomogramPlot : public QwtPlot
{
    Q_OBJECT

public:
    enum Mode { FixedThresholdMode = 0, GestationalAgeMode = 1 };

    NomogramPlot(const QString& title, QWidget* parent, int mode, NomogramColors colours = NomogramColors());
    ~NomogramPlot() override;

    /// point = (gestational age in decimal weeks, or 0 when unknown; RI).
    void setPoint(QPointF point, bool grey);
    void clearMarkers();
    void setMode(int mode);
    int mode() const { return mode_; }
    void setRange(float from, float to);
    void setGridEnabled(bool on);
    bool isGridEnabled() const { return grid_ != nullptr; }
    void setPrintMode(bool on);
    bool isPrintMode() const { return printMode_; }
    void setPickerEnabled(bool on);
    bool isPickerEnabled() const;

    void setFixedZones(double threshold);
    void setNomogramZones(double ga);
    void drawZones(std::vector<NomogramZone> zones, double from, double to, double step, bool plainScale);
    /// The image symbol for a point: wrong when its RI lies strictly above the threshold curve.
    QwtSymbol* markerSymbol(QPointF point, bool grey) const;
    /// True when the point's RI lies strictly above the threshold curve at its x.
    bool isAboveThreshold(QPointF point) const;

    const std::vector<NomogramZone>& zones() const { return zones_; }
    const std::vector<double>& threshold() const { return threshold_; }

protected:
    QwtPlotPickerCustomTrackerText* picker() const { return picker_.get(); }
    /// Rebuilds the zones for the current mode around the point's x.
    void rebuildZones(QPointF point);

private:
    int mode_;
    QColor low_;
    QColor medium_;
    QColor high_;
    std::vector<NomogramZone> zones_;
    QwtPlotGrid* grid_ = nullptr; // attached to and deleted by the plot
    float rangeFrom_ = 0;
    float rangeTo_ = 0;
    bool rangeSet_ = false;
    std::unique_ptr<QwtPlotPickerCustomTrackerText> picker_;
    std::vector<double> threshold_;
    bool printMode_ = false;
};

/// Z-score of an RI for a gestational age in weeks; 1000 outside 24..40 weeks (also for NaN).
double computeRiZScore(double ga, double ri);
