/*
 * Tests the shared plot behaviour of PelorianPlot through WavePlot: frequency-axis limits, the
 * time window, the max and min lines with their change signals and swapping, dragging those lines,
 * wheel zoom, result markers and deferred replotting. init builds a fresh 800×500 plot for each
 * test function, sets a 2000 Hz range, shows it and waits until it is exposed, so the canvas maps
 * can convert seconds and hertz to pixels; cleanup destroys it. Mouse input goes to the canvas
 * widget at points from canvasPoint, and the state of the lines is read back by scanning
 * horizontal markers with lineShown.
 */
#include "resources/pelorianresources.h"
#include "plots/waveplot.h"

#include <QSignalSpy>
#include <QtTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_symbol.h>

#include <limits>

namespace {

// A parent widget that counts the wheel events reaching it; the wheel test expects zero, so the
// child plot must accept the event rather than let it pass up.
struct WheelCounter : QWidget
{
    int wheels = 0;
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheels;
        event->accept();
    }
};

} // namespace

// The base behaviour, driven through the envelope plot.
class TestPelorianPlot : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by init and destroyed by cleanup, so no state carries over from one test function to
    // the next.
    std::unique_ptr<WavePlot> plot;

    // Only meaningful once init has shown and replotted the plot, since the canvas maps depend on
    // the canvas size.
    QPoint canvasPoint(double seconds, double hz) const
    {
        return QPoint(qRound(plot->canvasMap(QwtPlot::xBottom).transform(seconds)),
                      qRound(plot->canvasMap(QwtPlot::yLeft).transform(hz)));
    }
    QWidget* canvas() const { return plot->canvas(); }
    // Compares hz with exact equality, so callers pass the same values the plot stores. A hidden
    // line counts as not shown.
    bool lineShown(double hz) const
    {
        for (QwtPlotItem* item : plot->itemList(QwtPlotItem::Rtti_PlotMarker)) {
            auto* marker = static_cast<QwtPlotMarker*>(item);
            if (marker->lineStyle() == QwtPlotMarker::HLine && marker->yValue() == hz && marker->isVisible())
                return true;
        }
        return false;
    }

private slots:
    void initTestCase() { initPelorianResources(); }

    void init()
    {
        plot = std::make_unique<WavePlot>("Doppler Signal (Basic)", nullptr, PlotPalette());
        plot->resize(800, 500);
        plot->setFrequencyRange(2000);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
        plot->replot();
    }

    void cleanup() { plot.reset(); }

    void construction()
    {
        WavePlot fresh("t", nullptr, PlotPalette());
        // The defaults are max 1000, min 200, 250 displayed samples and pen width 2.2.
        QCOMPARE(fresh.getMaxValue(), 1000.0f);
        QCOMPARE(fresh.getMinValue(), 200.0f);
        QCOMPARE(fresh.getNumSamplesDisplayed(), 250u);
        QCOMPARE(fresh.getPenWidth(), 2.2f);
        QVERIFY(fresh.title().text().isEmpty());
        QCOMPARE(fresh.axisTitle(QwtPlot::xBottom).text(), QString("Time (sec)"));
        QCOMPARE(fresh.axisTitle(QwtPlot::yLeft).text(), QString("Doppler Shift (kHz)"));
        // The provisional frequency axis is never upside down.
        const QwtScaleDiv& div = fresh.axisScaleDiv(QwtPlot::yLeft);
        QVERIFY(div.lowerBound() < div.upperBound());
        // Tick labels are in kHz: 2500 Hz reads "2.5".
        QCOMPARE(fresh.axisScaleDraw(QwtPlot::yLeft)->label(2500).text(), QString("2.5"));
    }

    void frequencyRange_data()
    {
        QTest::addColumn<float>("maxHz");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        // A value of zero or below is ignored, leaving init's 2000 Hz range of -1000..2000.
        QTest::newRow("zero_ignored") << 0.0f << -1000.0 << 2000.0;
        QTest::newRow("negative_ignored") << -5.0f << -1000.0 << 2000.0;
        // The rows fit lower = min(0, 1000 - max): 16000 gives -15000, and 1001 gives -1.
        QTest::newRow("16kHz") << 16000.0f << -15000.0 << 16000.0;
        QTest::newRow("1kHz_upper_only") << 1000.0f << 0.0 << 1000.0;
        QTest::newRow("1001Hz") << 1001.0f << -1.0 << 1001.0;
        // For 1000 Hz or less the lower bound stays 0; otherwise 500 would give 500..500 and 300
        // would give 700..300.
        QTest::newRow("999Hz_keeps_zero") << 999.0f << 0.0 << 999.0;
        QTest::newRow("800Hz_keeps_zero") << 800.0f << 0.0 << 800.0;
        QTest::newRow("501Hz_keeps_zero") << 501.0f << 0.0 << 501.0;
        QTest::newRow("500Hz_would_be_empty") << 500.0f << 0.0 << 500.0;
        QTest::newRow("300Hz_would_be_upside_down") << 300.0f << 0.0 << 300.0;
        QTest::newRow("1Hz") << 1.0f << 0.0 << 1.0;
    }

    void frequencyRange()
    {
        QFETCH(float, maxHz);
        QFETCH(double, lower);
        QFETCH(double, upper);
        plot->setFrequencyRange(maxHz);
        const QwtScaleDiv& div = plot->axisScaleDiv(QwtPlot::yLeft);
        QCOMPARE(div.lowerBound(), lower);
        QCOMPARE(div.upperBound(), upper);
    }

    // The main window's zoom slider (1..100) maps to a top of F - (F - 500) x value / 99:
    // each step in must narrow the range, never move it off 0 Hz.
    void zoomingInOnlyNarrows_data()
    {
        QTest::addColumn<float>("halfRate");
        QTest::newRow("usb_32kHz") << 16000.0f;
        QTest::newRow("bluetooth_16kHz") << 8000.0f;
    }

    void zoomingInOnlyNarrows()
    {
        QFETCH(float, halfRate);
        // Infinite starting bounds let the first step pass the containment check.
        double previousLower = -std::numeric_limits<double>::infinity();
        double previousUpper = std::numeric_limits<double>::infinity();
        for (int value = 1; value <= 100; ++value) {
            // For 16000 Hz, value 1 gives 16000 - 15500/99 ≈ 15843.4 Hz, value 99 gives 500 Hz and
            // value 100 gives about 343.4 Hz, below 500.
            plot->setFrequencyRange(halfRate - (halfRate - 500.0f) * float(value) / 99.0f);
            const QwtScaleDiv& div = plot->axisScaleDiv(QwtPlot::yLeft);
            // 0 Hz must stay inside the axis at every step.
            QVERIFY2(div.lowerBound() <= 0.0 && div.upperBound() > 0.0, qPrintable(QString::number(value)));
            // Each range must lie inside the one before it, which the value-1 comment above turns
            // into narrowing only.
            QVERIFY2(div.lowerBound() >= previousLower && div.upperBound() <= previousUpper,
                     qPrintable(QString::number(value)));
            previousLower = div.lowerBound();
            previousUpper = div.upperBound();
        }
    }

    void timeWindow()
    {
        // 125 points per second × 4.1 s = 512.5, which the plot keeps as 512 samples.
        plot->setPointsPerSecond(125);
        plot->setSecondsToDisplay(4.1f);
        plot->updateAxes();
        QCOMPARE(plot->getNumSamplesDisplayed(), 512u);
        // Compared as double(-4.1f) because the time value is held as a float.
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), double(-4.1f));
        // The same value leaves the axes alone.
        plot->setAxisScale(QwtPlot::xBottom, -9, 0);
        // -9 is set by hand just before, so a second rebuild of the axis would show up as a
        // different lower bound.
        plot->setSecondsToDisplay(4.1f);
        plot->updateAxes();
        QCOMPARE(plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), -9.0);
    }

    void placement_data()
    {
        QTest::addColumn<bool>("setMax");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("max");
        QTest::addColumn<float>("min");
        QTest::addColumn<QList<float>>("maxSignals");
        QTest::addColumn<QList<float>>("minSignals");
        // Setting max to 100 below min 200 swaps the two; maxValueChanged(200) must come before
        // minValueChanged(100).
        QTest::newRow("max_below_min_swaps") << true << 100.0f << 200.0f << 100.0f << QList<float>{200.0f}
                                             << QList<float>{100.0f};
        QTest::newRow("min_above_max_swaps") << false << 1500.0f << 1500.0f << 1000.0f << QList<float>{1500.0f}
                                             << QList<float>{1000.0f};
        QTest::newRow("max_up") << true << 1200.0f << 1200.0f << 200.0f << QList<float>{1200.0f} << QList<float>{};
        // Setting the value the line already has emits no signal.
        QTest::newRow("same_value_silent") << true << 1000.0f << 1000.0f << 200.0f << QList<float>{}
                                           << QList<float>{};
        // Min equal to max is allowed without a swap, and only the min signal fires.
        QTest::newRow("min_equal_max_no_swap") << false << 1000.0f << 1000.0f << 1000.0f << QList<float>{}
                                               << QList<float>{1000.0f};
    }

    void placement()
    {
        QFETCH(bool, setMax);
        QFETCH(float, value);
        QFETCH(float, max);
        QFETCH(float, min);
        QFETCH(QList<float>, maxSignals);
        QFETCH(QList<float>, minSignals);
        // The lambdas record the signals in the order they are emitted, so the comparison checks
        // order as well as content.
        QList<QString> order;
        connect(plot.get(), &PelorianPlot::maxValueChanged, this, [&](float v) { order << QString("max%1").arg(v); });
        connect(plot.get(), &PelorianPlot::minValueChanged, this, [&](float v) { order << QString("min%1").arg(v); });
        // Any pending replot is cleared first, so a request seen afterwards comes from the setter.
        plot->replotIfRequested();
        QVERIFY(!plot->isReplotRequested());
        if (setMax)
            plot->setMaxValue(value);
        else
            plot->setMinValue(value);
        QCOMPARE(plot->getMaxValue(), max);
        QCOMPARE(plot->getMinValue(), min);
        QList<QString> expected;
        for (float v : maxSignals)
            expected << QString("max%1").arg(v);
        for (float v : minSignals)
            expected << QString("min%1").arg(v);
        QCOMPARE(order, expected);
        QVERIFY(plot->isReplotRequested());
        QVERIFY(lineShown(max));
        QVERIFY(lineShown(min));
    }

    void drag_data()
    {
        QTest::addColumn<double>("pressHz");
        QTest::addColumn<double>("releaseHz");
        QTest::addColumn<bool>("movesMax");
        // Press at 900 Hz is nearer max 1000 and grabs it; press at 300 Hz is nearer min 200.
        QTest::newRow("near_max") << 900.0 << 1400.0 << true;
        QTest::newRow("near_min") << 300.0 << 100.0 << false;
        // 600 Hz is 400 Hz from both lines, and the tie goes to max.
        QTest::newRow("midway_takes_max") << 600.0 << 700.0 << true;
    }

    void drag()
    {
        QFETCH(double, pressHz);
        QFETCH(double, releaseHz);
        QFETCH(bool, movesMax);
        QSignalSpy clicked(plot.get(), &PelorianPlot::pointClicked);
        const QPoint press = canvasPoint(-2, pressHz);
        const QPoint release = canvasPoint(-2, releaseHz);
        // The press alone must emit pointClicked once and hide the grabbed line.
        QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, press);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!lineShown(movesMax ? 1000.0 : 200.0)); // hidden while dragged
        // The move event is sent directly with the left button in its button state, so the plot
        // sees a drag with the button held.
        QMouseEvent move(QEvent::MouseMove, release, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas(), &move);
        QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, release);
        const float moved = movesMax ? plot->getMaxValue() : plot->getMinValue();
        // The moved line must land within 10 Hz of the release point, leaving room for pixel
        // rounding.
        QVERIFY2(std::abs(moved - releaseHz) < 10, qPrintable(QString::number(moved)));
        // The line that was not grabbed keeps its default.
        QCOMPARE(movesMax ? plot->getMinValue() : plot->getMaxValue(), movesMax ? 200.0f : 1000.0f);
        QVERIFY(lineShown(plot->getMaxValue()));
        QVERIFY(lineShown(plot->getMinValue()));
    }

    void pressWithSelectionOffOnlyClicks()
    {
        // With selection off, a click only reports the point. The check allows 0.05 s and 10 Hz,
        // the max stays 1000, and neither line is shown.
        plot->setMinMaxSelectionEnabled(false);
        QSignalSpy clicked(plot.get(), &PelorianPlot::pointClicked);
        QSignalSpy maxChanged(plot.get(), &PelorianPlot::maxValueChanged);
        const QPoint press = canvasPoint(-1.5, 950);
        QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, press);
        QCOMPARE(clicked.count(), 1);
        const QPointF point = clicked.first().first().toPointF();
        QVERIFY(std::abs(point.x() + 1.5) < 0.05);
        QVERIFY(std::abs(point.y() - 950) < 10);
        QCOMPARE(maxChanged.count(), 0);
        QCOMPARE(plot->getMaxValue(), 1000.0f);
        QVERIFY(!lineShown(1000.0) && !lineShown(200.0));
    }

    // A drag that ends without a release shows its line again and leaves nothing dangling.
    void interruptedDrag_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("selection_disabled") << 0;
        QTest::newRow("escape_resets_picker") << 1;
    }

    void interruptedDrag()
    {
        QFETCH(int, how);
        // 950 Hz is nearest max, so the press grabs and hides the max line.
        const QPoint press = canvasPoint(-2, 950);
        QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, press);
        QVERIFY(!lineShown(1000.0));
        // Row 0 ends the drag by toggling selection off and on; row 1 presses Escape on the
        // canvas.
        if (how == 0) {
            plot->setMinMaxSelectionEnabled(false);
            plot->setMinMaxSelectionEnabled(true);
        } else {
            QTest::keyClick(canvas(), Qt::Key_Escape);
        }
        QVERIFY(lineShown(1000.0));
        QVERIFY(lineShown(200.0));
        // A release that arrives after the drag was cut off must not move either line; the setters
        // and the new marker colours must still show lines at the new values.
        QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, canvasPoint(-2, 500));
        plot->setMaxValue(1100);
        plot->setMinValue(150);
        plot->setMarkerColors(Qt::red, Qt::blue);
        QVERIFY(lineShown(1100.0));
        QVERIFY(lineShown(150.0));
    }

    void wheel()
    {
        WheelCounter parent;
        // Owned by parent through the Qt parent link, so it is deleted with the stack-allocated
        // parent.
        auto* child = new WavePlot("t", &parent, PlotPalette());
        QSignalSpy zoom(child, &PelorianPlot::zoomChanged);
        // A vertical wheel step of -120 at (10, 10), with no buttons and no scroll phase.
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(child, &event);
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.first().first().toFloat(), -120.0f);
        // zoomChanged carries the raw delta -120, and the parent sees no wheel event.
        QCOMPARE(parent.wheels, 0);
    }

    void markers_data()
    {
        QTest::addColumn<int>("symbol");
        QTest::addColumn<bool>("withLine");
        QTest::addColumn<int>("style");
        QTest::addColumn<QColor>("expected");
        // Kinds 0 and 1 use path-drawn triangles and kind 2 a diamond, all filled in the marker
        // colour.
        QTest::newRow("triangle_up") << 0 << true << int(QwtSymbol::Path) << QColor(Qt::green);
        QTest::newRow("triangle_down") << 1 << false << int(QwtSymbol::Path) << QColor(Qt::green);
        QTest::newRow("diamond") << 2 << false << int(QwtSymbol::Diamond) << QColor(Qt::green);
        // -2 is this table's own sign for "no symbol expected"; kind 3 draws only the dashed line.
        QTest::newRow("kind_3_line_only") << 3 << true << -2 << QColor(Qt::magenta);
    }

    void markers()
    {
        QFETCH(int, symbol);
        QFETCH(bool, withLine);
        QFETCH(int, style);
        QFETCH(QColor, expected);
        PlotMarker marker;
        marker.position = QPointF(-1, 800);
        marker.colour = Qt::green;
        marker.symbol = symbol;
        marker.withLine = withLine;
        marker.lineColour = Qt::magenta;
        plot->addMarker(marker);
        QCOMPARE(plot->markers().size(), 1);
        QwtPlotMarker* item = plot->markers().first().item;
        QVERIFY(item);
        QCOMPARE(item->value(), QPointF(-1, 800));
        if (style == -2)
            QVERIFY(!item->symbol());
        else {
            QCOMPARE(int(item->symbol()->style()), style);
            QCOMPARE(item->symbol()->brush().color(), expected);
        }
        // withLine gives a dashed vertical line in lineColour; otherwise there is no line.
        QCOMPARE(item->lineStyle(), withLine ? QwtPlotMarker::VLine : QwtPlotMarker::NoLine);
        if (withLine) {
            QCOMPARE(item->linePen().color(), QColor(Qt::magenta));
            QCOMPARE(item->linePen().style(), Qt::DashLine);
        }
        // Switching min/max selection on removes the result markers.
        plot->setMinMaxSelectionEnabled(true);
        QVERIFY(plot->markers().isEmpty());
    }

    void replotOnlyWhenRequestedAndVisible()
    {
        // Clears any request left by init, so the request seen next comes from addSample.
        plot->replotIfRequested();
        plot->addSample(500, ChannelI);
        QVERIFY(plot->isReplotRequested());
        // While the plot is hidden, replotIfRequested keeps the request pending.
        plot->hide();
        plot->replotIfRequested();
        QVERIFY(plot->isReplotRequested());
        // Once the plot is shown again, the pending request is served and cleared.
        plot->show();
        plot->replotIfRequested();
        QVERIFY(!plot->isReplotRequested());
    }
};

QTEST_MAIN(TestPelorianPlot)
#include "tst_pelorianplot.moc"
