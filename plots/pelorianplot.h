#pragma once

#include "plots/plotmarker.h"

#include <QColor>
#include <QList>
#include <QPointF>

#include <qwt_plot.h>

#include <memory>

class QwtPlotMagnifier;
class QwtPlotMarker;
class QwtPlotPicker;
class QWheelEvent;

/// Abstract live Doppler plot: frequency (Hz, labelled in kHz) against time (seconds up to
/// the newest batch at 0). One channel is drawn above the zero line, the other mirrored
/// below. Owns the time window, the frequency range, two draggable cursor lines (maximum
/// and minimum frequency), a click picker, a Ctrl+wheel magnifier and the result markers.
/// Changes only request a redraw; the owner's refresh timer calls replotIfRequested().
/// GUI thread only.
class PelorianPlot : public QwtPlot
{
    Q_OBJECT

public:
    PelorianPlot(const QString& title, QWidget* parent);
    ~PelorianPlot() override;

    unsigned int getNumSamplesDisplayed() const;
    unsigned int getNumSamplesPerSecond() const { return pointsPerSecond_; }
    float getSecondsDisplayed() const { return secondsDisplayed_; }
    float getPenWidth() const { return penWidth_; }
    bool isPrintMode() const { return printMode_; }
    bool isReplotRequested() const { return replotRequested_; }
    float getMaxValue() const { return maxValue_; }
    float getMinValue() const { return minValue_; }

    /// Neither setter rebuilds the buffers; the owner calls clear() afterwards.
    void setPointsPerSecond(int n);
    void setSecondsToDisplay(float seconds);

    /// Ignored unless maxHz > 0: the frequency axis runs from 1000 - maxHz to maxHz (the
    /// upper region is 1000 Hz taller), but never empty or upside down: when that lower
    /// bound would not lie below maxHz the axis starts at 0. Replots at once.
    void setFrequencyRange(float maxHz);
    void setAxisTitles(int pointSize);
    void setMarkerColors(const QColor& lineColour, const QColor& rubberBandColour);
    void setMaxValue(float hz);
    void setMinValue(float hz);
    void setMinMaxSelectionEnabled(bool on);
    bool isMinMaxSelectionEnabled() const { return minMaxSelection_; }

    void addMarker(PlotMarker marker);
    void clearMarkers();
    void clear();
    const QList<PlotMarker>& markers() const { return markers_; }

    void requestReplot() { replotRequested_ = true; }

    virtual void resetBuffers() = 0;
    virtual void replotIfRequested();
    virtual void setSwapChannelsFlag(bool swap);
    bool isSwapped() const { return swapChannels_; }

signals:
    void pointClicked(QPointF point);
    void maxValueChanged(float value);
    void minValueChanged(float value);
    void zoomChanged(float value);

private slots:
    void clickPress(QPointF point);
    void clickRelease(QPointF point);
    void wheelEvent(QWheelEvent* event) override;
    void handle_dragActivated(bool on);

protected:
    void setPrintModeFlag(bool on) { printMode_ = on; }
    void clearReplotRequest() { replotRequested_ = false; }

private:
    enum class LineKind { Maximum, Minimum };

    void placeLine(LineKind kind, float value);
    std::unique_ptr<QwtPlotMarker> makeCursorLine(float value) const;
    void updateLineVisibility();

    bool replotRequested_ = true;
    bool swapChannels_ = false;
    bool printMode_ = false;
    QList<PlotMarker> markers_;
    float penWidth_ = 2.2f;
    unsigned int pointsPerSecond_ = 50;
    float secondsDisplayed_ = 5.0f;
    // Destroyed in reverse order: baseline, click picker, magnifier, lines, drag picker.
    std::unique_ptr<QwtPlotPicker> dragPicker_;
    std::unique_ptr<QwtPlotMarker> maxLine_;
    std::unique_ptr<QwtPlotMarker> minLine_;
    std::unique_ptr<QwtPlotMagnifier> magnifier_;
    std::unique_ptr<QwtPlotPicker> clickPicker_;
    std::unique_ptr<QwtPlotMarker> baseline_;
    float maxValue_ = 1000.0f;
    float minValue_ = 200.0f;
    bool draggingMax_ = true;
    QColor lineColour_{224, 224, 224};
    bool minMaxSelection_ = true;
    // The line being dragged is hidden, not deleted, so that a drag ending without a
    // release (picker reset or disabled) can show it again and nothing dangles.
    bool dragging_ = false;
};
