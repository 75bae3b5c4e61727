#include "resources/pelorianresources.h"
#include "plots/waveplot.h"

#include <QtTest>

#include <qwt_plot_curve.h>

#include <numeric>

class TestWavePlot : public QObject
{
    Q_OBJECT

private:
    // Recreated before every test function, so no buffer or swap state leaks between tests.
    std::unique_ptr<WavePlot> plot;

    // Consecutive values counting up from start, for example ramp(3, 5) gives 5, 6, 7.
    static std::vector<float> ramp(int count, float start)
    {
        std::vector<float> values(static_cast<size_t>(count));
        std::iota(values.begin(), values.end(), start);
        return values;
    }

private slots:
    void initTestCase() { initPelorianResources(); }

    void init()
    {
        plot = std::make_unique<WavePlot>("Doppler Signal (Basic)", nullptr, PlotPalette());
        plot->setPointsPerSecond(125);
        plot->setSecondsToDisplay(4);
        plot->clear();
    }

    void buffersAfterClear()
    {
        QCOMPARE(plot->getNumSamplesDisplayed(), 500u);
        QCOMPARE(plot->buffer(ChannelI).size(), size_t(500));
        // The time axis starts at -4 s with steps of 1/125 s, so its last point is 499/125 - 4 =
        // -0.008 s.
        QCOMPARE(plot->timeAxis().front(), -4.0);
        QCOMPARE(plot->timeAxis().back(), 1.0 / 125 * 499 - 4);
        QCOMPARE(plot->upperCurve()->dataSize(), size_t(500));
        QCOMPARE(plot->upperCurve()->title().text(), QString("I"));
        QCOMPARE(plot->lowerCurve()->title().text(), QString("Q"));
    }

    void addSampleShiftsWithoutReallocating()
    {
        // The data pointer is kept to show that adding samples shifts values within the same
        // storage.
        const double* storage = plot->buffer(ChannelQ).data();
        plot->addSample(700, ChannelQ);
        plot->addSample(800, ChannelQ);
        plot->addSample(300, ChannelI);
        QCOMPARE(plot->buffer(ChannelQ).data(), storage);
        QCOMPARE(plot->buffer(ChannelQ)[498], 700.0);
        QCOMPARE(plot->buffer(ChannelQ)[499], 800.0);
        QCOMPARE(plot->mirroredBuffer()[499], -800.0);
        QCOMPARE(plot->buffer(ChannelI)[499], 300.0);
        QCOMPARE(plot->upperCurve()->sample(499).y(), 300.0);
        QCOMPARE(plot->lowerCurve()->sample(499).y(), -800.0);
    }

    void addSamples_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        // Old values are 0..499. A ramp of 1200 keeps its last 500, 700..1199. A ramp of 500
        // replaces everything. A ramp of 20 shifts the old values left by 20, so old 20 is at the
        // front and new 19 at the back. An empty block changes nothing.
        QTest::newRow("longer_than_window_keeps_last_500") << 1200 << 700.0 << 1199.0;
        QTest::newRow("exactly_window") << 500 << 0.0 << 499.0;
        QTest::newRow("20_shift_old_values_left") << 20 << 20.0 << 19.0;
        QTest::newRow("empty_block") << 0 << 0.0 << 499.0;
    }

    void addSamples()
    {
        QFETCH(int, count);
        QFETCH(double, first);
        QFETCH(double, last);
        plot->addSamples(ramp(500, 0), ChannelI); // old values 0..499
        plot->addSamples(ramp(count, 0), ChannelI);
        QCOMPARE(plot->buffer(ChannelI).size(), size_t(500));
        QCOMPARE(plot->buffer(ChannelI).front(), first);
        QCOMPARE(plot->buffer(ChannelI).back(), last);
    }

    void mirroredChannelAndSwap()
    {
        plot->addSamples(ramp(500, 1), ChannelI);
        plot->addSamples(ramp(500, 1001), ChannelQ);
        QCOMPARE(plot->lowerCurve()->sample(0).y(), -1001.0);
        QCOMPARE(plot->upperCurve()->sample(0).y(), 1.0);
        plot->replotIfRequested();
        // Swapping redraws at once from the stored buffers: at index 10, Q (1011) goes up and I
        // (11) goes down, negated.
        plot->setSwapChannelsFlag(true);
        QVERIFY(plot->isReplotRequested());
        // At once and without new data: Q above, -I below.
        QCOMPARE(plot->upperCurve()->sample(10).y(), 1011.0);
        QCOMPARE(plot->lowerCurve()->sample(10).y(), -11.0);
        // The colours stay with the positions.
        QCOMPARE(plot->upperCurve()->pen().color(), QColor(Qt::red));
        // New I values now go below the line.
        plot->addSample(42, ChannelI);
        QCOMPARE(plot->lowerCurve()->sample(499).y(), -42.0);
        plot->setSwapChannelsFlag(false);
        // Unswapping puts Q back below, and its last value is 1001 + 499 = 1500.
        QCOMPARE(plot->lowerCurve()->sample(499).y(), -1500.0);
    }

    void plotStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("penWidth");
        QTest::addColumn<int>("brushStyle");
        // Style 0 is a solid fill with pen width 0. Style 1 is lines of width 2.2 with no brush.
        // An unknown style leaves the solid settings in place.
        QTest::newRow("solid") << 0 << 0.0 << int(Qt::SolidPattern);
        QTest::newRow("lines") << 1 << 2.2 << int(Qt::NoBrush);
        QTest::newRow("unknown_keeps_solid") << 2 << 0.0 << int(Qt::SolidPattern);
    }

    void plotStyle()
    {
        QFETCH(int, style);
        QFETCH(double, penWidth);
        QFETCH(int, brushStyle);
        // Resetting to solid and then clearing the pending replot, both before and after show(),
        // means that the request checked next can only come from setPlotStyle().
        plot->setPlotStyle(0);
        plot->replotIfRequested();
        plot->show();
        plot->replotIfRequested();
        QVERIFY(!plot->isReplotRequested());
        plot->setPlotStyle(style);
        QVERIFY(plot->isReplotRequested());
        for (const QwtPlotCurve* curve : {plot->upperCurve(), plot->lowerCurve()}) {
            // The expected width goes through float, so 2.2 is compared as its float value.
            QCOMPARE(curve->pen().widthF(), double(float(penWidth)));
            QCOMPARE(int(curve->brush().style()), brushStyle);
        }
    }

    void rendersEnvelope()
    {
        plot->setFrequencyRange(2000);
        plot->setPlotStyle(WavePlot::SolidStyle);
        plot->addSamples(std::vector<float>(500, 1500), ChannelI);
        plot->addSamples(std::vector<float>(500, 600), ChannelQ);
        plot->resize(800, 500);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
        plot->replot();
        const QImage image = plot->grab().toImage();
        // Saving and reloading checks that the grabbed image writes out as a PNG at full size.
        QTemporaryDir dir;
        QVERIFY(image.save(dir.filePath("waveplot.png")));
        QCOMPARE(QImage(dir.filePath("waveplot.png")).size(), QSize(800, 500));
        // The canvas maps turn seconds and Hz into canvas pixels, and adding the canvas origin
        // places them in the grabbed widget image.
        const QwtScaleMap x = plot->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap y = plot->canvasMap(QwtPlot::yLeft);
        const QPoint canvasOrigin = plot->canvas()->geometry().topLeft();
        auto pixel = [&](double seconds, double hz) {
            return image.pixelColor(canvasOrigin + QPoint(qRound(x.transform(seconds)), qRound(y.transform(hz))));
        };
        QCOMPARE(pixel(-2, 1200), QColor(Qt::red));   // filled I above the line
        QCOMPARE(pixel(-2, -300), QColor(Qt::green)); // filled Q mirrored below
        QVERIFY(pixel(-2, 1800) != QColor(Qt::red));  // above the envelope
    }
};

QTEST_MAIN(TestWavePlot)
#include "tst_waveplot.moc"
