#include "resources/pelorianresources.h"
#include "plots/pointsplot.h"

#include <QResizeEvent>
#include <QtTest>

#include <qwt_color_map.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_spectrocurve.h>
#include <qwt_symbol.h>

#include <cfloat>
#include <cmath>

using ColumnMap = std::map<double, double>;

class TestPointsPlot : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PointsPlot> plot;

    // Reads the curve's colour map over the fixed interval 0..1, the scale the z values in these
    // tests use.
    static QRgb mapColour(const QwtPlotSpectroCurve* curve, double z)
    {
        return curve->colorMap()->rgb(QwtInterval(0, 1), z);
    }

private slots:
    void initTestCase() { initPelorianResources(); }

    void init()
    {
        plot = std::make_unique<PointsPlot>("Doppler Signal (Expert)", 25, nullptr, PlotPalette());
        plot->setPointsPerSecond(125);
        plot->setSecondsToDisplay(4);
        // Called after the window is set, so both channels start at 500 empty columns.
        plot->clear();
        plot->resize(800, 500);
    }

    void construction()
    {
        QCOMPARE(plot->colormap(), QString("grey"));
        QCOMPARE(plot->displayThreshold, -1.0);
        // 125 points per second × 4 s = 500 columns, with the time axis starting at -4 s.
        QCOMPARE(plot->columns(ChannelI).size(), size_t(500));
        QCOMPARE(plot->timeAxis(ChannelQ).front(), -4.0);
        QCOMPARE(plot->upperCurve()->title().text(), QString("I"));
    }

    void colorRange_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("used");
        QTest::newRow("default") << 25.0 << 25.0;
        QTest::newRow("slider_min") << 1.0 << 1.0;
        QTest::newRow("slider_max") << 200.0 << 200.0;
        // Zero, negative and NaN ranges fall back to 5.
        QTest::newRow("zero") << 0.0 << 5.0;
        QTest::newRow("negative") << -3.0 << 5.0;
        QTest::newRow("nan") << std::nan("") << 5.0;
        // Ranges above 200, infinity included, are clamped to 200.
        QTest::newRow("too_large") << 1e9 << 200.0;
        QTest::newRow("infinite") << HUGE_VAL << 200.0;
    }

    void colorRange()
    {
        QFETCH(double, given);
        QFETCH(double, used);
        PointsPlot fresh("t", given, nullptr, PlotPalette());
        QCOMPARE(fresh.colorRange(), used);
        plot->replotIfRequested();
        plot->setColorRange(given);
        QCOMPARE(plot->colorRange(), used);
        // colourValue must stay finite for 0 and 1 whatever range was given, which rules out a
        // zero or NaN divisor.
        QVERIFY(std::isfinite(plot->colourValue(0)));
        QVERIFY(std::isfinite(plot->colourValue(1)));
    }

    void colourValue_data()
    {
        QTest::addColumn<double>("power");
        QTest::addColumn<double>("z");
        // The rows fit z = 0.25 × log10(power / range + 0.0001). Power 0 gives 0.25 ×
        // log10(0.0001) = -1, and 25 / 25 gives 0.25 × log10(1.0001).
        QTest::newRow("empty_bin") << 0.0 << -1.0;
        QTest::newRow("equal_to_range") << 25.0 << 0.25 * std::log10(1.0001);
        QTest::newRow("ten_times_range") << 250.0 << 0.25 * std::log10(10.0001);
    }

    void colourValue()
    {
        QFETCH(double, power);
        QFETCH(double, z);
        QCOMPARE(plot->colourValue(power), z);
    }

    void colormapChoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("group");
        // The number is the palette index used for z = 1; a map spans six entries, from that index
        // at the top to index + 5 at z = 0, with index + 2 at z = 0.5.
        QTest::newRow("pink") << "pink" << 49;
        QTest::newRow("magma") << "magma" << 13;
        QTest::newRow("viridis") << "viridis" << 19;
        QTest::newRow("hot") << "hot" << 37;
        QTest::newRow("parula") << "parula" << 43;
        QTest::newRow("inferno") << "inferno" << 7;
        QTest::newRow("grey") << "grey" << 25;
        // Names are matched by substring: "whitehot" finds "hot".
        QTest::newRow("contains_hot") << "whitehot" << 37;
        // Names are tried in a fixed order, and "pink" comes before "hot", so "hotpink" gives 49.
        QTest::newRow("first_word_in_order_wins") << "hotpink" << 49;
        // Matching is case-sensitive, and any name without a match gives grey, 25.
        QTest::newRow("case_sensitive") << "Magma" << 25;
        QTest::newRow("unknown_grey") << "jet" << 25;
    }

    void colormapChoice()
    {
        QFETCH(QString, name);
        QFETCH(int, group);
        QCOMPARE(PointsPlot::colormapGroup(name), group);
        plot->setColormap(name);
        const PlotPalette palette;
        for (const QwtPlotSpectroCurve* curve : {plot->upperCurve(), plot->lowerCurve()}) {
            // Both curves share the same map.
            QCOMPARE(mapColour(curve, 0), palette[group + 5].rgb());
            QCOMPARE(mapColour(curve, 0.5), palette[group + 2].rgb());
            QCOMPARE(mapColour(curve, 1), palette[group].rgb());
            QCOMPARE(mapColour(curve, -1), palette[group + 5].rgb()); // below the map: bottom colour
        }
    }

    void windowRule()
    {
        // Each sample is appended at column 499, pushing older ones down; channel Q is left
        // untouched.
        plot->addSample({{100, 1}}, ChannelI);
        plot->addSample({{200, 2}}, ChannelI);
        QCOMPARE(plot->columns(ChannelI)[499], (ColumnMap{{200, 2}}));
        QCOMPARE(plot->columns(ChannelI)[498], (ColumnMap{{100, 1}}));
        QVERIFY(plot->columns(ChannelQ)[499].empty());
        std::vector<ColumnMap> block(600);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = {{double(i), 1}};
        // 600 columns into a 500-column window keep only the last 500, keys 100 to 599.
        plot->addSamples(block, ChannelQ);
        QCOMPARE(plot->columns(ChannelQ).size(), size_t(500));
        QCOMPARE(plot->columns(ChannelQ).front(), (ColumnMap{{100, 1}}));
        QCOMPARE(plot->columns(ChannelQ).back(), (ColumnMap{{599, 1}}));
        // Three more empty columns move key 599 from index 499 to 496.
        plot->addSamples(std::vector<ColumnMap>(3), ChannelQ);
        QCOMPARE(plot->columns(ChannelQ)[496], (ColumnMap{{599, 1}}));
    }

    void curvesAndMirroredChannel()
    {
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
        plot->addSample({{300, 25}, {900, DBL_MAX}}, ChannelI);
        plot->addSample({{400, 0}}, ChannelQ);
        // Adding samples computes nothing; points appear only at replotIfRequested.
        QVERIFY(plot->upperPoints().isEmpty()); // nothing computed per batch
        plot->replotIfRequested();
        QVERIFY(!plot->isReplotRequested());
        QCOMPARE(plot->upperPoints().size(), 2);
        QCOMPARE(plot->upperPoints()[0].y(), 300.0);
        QCOMPARE(plot->upperPoints()[0].x(), plot->timeAxis(ChannelI)[499]);
        // DBL_MAX power maps above 1.
        QVERIFY(plot->upperPoints()[1].z() > 1); // the envelope entry takes the top colour
        QCOMPARE(plot->lowerPoints().size(), 1);
        QCOMPARE(plot->lowerPoints()[0].y(), -400.0);
        // Channel Q is drawn negated, and its power of 0 gives z -1.
        QCOMPARE(plot->lowerPoints()[0].z(), -1.0);
        // Swapping shows at the next update.
        plot->setSwapChannelsFlag(true);
        plot->replotIfRequested();
        // After the swap, Q's 400 Hz goes above the axis and I's 300 Hz is mirrored to -300.
        QCOMPARE(plot->upperPoints()[0].y(), 400.0);
        QCOMPARE(plot->lowerPoints()[0].y(), -300.0);
    }

    void hiddenPlotDefersUpdate()
    {
        plot->addSample({{300, 25}}, ChannelI);
        plot->replotIfRequested();
        // The plot was never shown, so the request stays pending and no points are built.
        QVERIFY(plot->isReplotRequested());
        QVERIFY(plot->upperPoints().isEmpty());
    }

    void penWidthFollowsParent_data()
    {
        QTest::addColumn<int>("parentWidth");
        QTest::addColumn<double>("penWidth");
        // Pen width rises in steps with the parent's width: 2001 gives 3.5, 1550 gives 2.95, and
        // 400 gives 1.5.
        QTest::newRow("2001") << 2001 << 3.5;
        QTest::newRow("1551") << 1551 << 3.3;
        QTest::newRow("1550") << 1550 << 2.95;
        QTest::newRow("801") << 801 << 2.9;
        QTest::newRow("701") << 701 << 2.8;
        QTest::newRow("601") << 601 << 2.5;
        QTest::newRow("401") << 401 << 1.8;
        QTest::newRow("400") << 400 << 1.5;
    }

    void penWidthFollowsParent()
    {
        QFETCH(int, parentWidth);
        QFETCH(double, penWidth);
        QWidget parent;
        parent.resize(parentWidth, 300);
        auto* child = new PointsPlot("t", 25, &parent, PlotPalette());
        QResizeEvent event(QSize(300, 200), QSize(100, 100));
        // Called directly; the sizes in the event differ from the parent's, and only the parent's
        // width changes the result.
        child->resizeEvent(&event);
        QCOMPARE(child->upperCurve()->penWidth(), penWidth);
        QCOMPARE(child->lowerCurve()->penWidth(), penWidth);
    }

    void printMode()
    {
        PlotMarker marker;
        marker.position = QPointF(-1, 500);
        marker.colour = Qt::green;
        marker.symbol = PlotMarker::Diamond;
        marker.withLine = true;
        marker.lineColour = Qt::gray;
        plot->addMarker(marker);
        plot->setPrintMode(true);
        QVERIFY(plot->isPrintMode());
        QCOMPARE(plot->styleSheet(), QString("background: white; color: black;"));
        // Print mode swaps in a black-on-white map, with z 0 white and z 1 black.
        QCOMPARE(mapColour(plot->upperCurve(), 0), QColor(Qt::white).rgb());
        QCOMPARE(mapColour(plot->lowerCurve(), 1), QColor(Qt::black).rgb());
        QCOMPARE(plot->markers().size(), 1);
        QwtPlotMarker* item = plot->markers().first().item;
        // Markers are redrawn in black, both symbol fill and line.
        QCOMPARE(item->symbol()->brush().color(), QColor(Qt::black));
        QCOMPARE(item->linePen().color(), QColor(Qt::black));
        // A second call changes nothing.
        plot->setPrintMode(true);
        // A repeated call must keep the same marker item rather than rebuild it.
        QCOMPARE(plot->markers().first().item, item);
        // The colour map chosen in print mode replaces the black-and-white map.
        plot->setColormap("hot");
        // A map chosen during print mode takes over: "hot" at z 1 is palette entry 37.
        QCOMPARE(mapColour(plot->upperCurve(), 1), PlotPalette()[37].rgb());
        plot->setPrintMode(false);
        QVERIFY(plot->styleSheet().isEmpty());
        // Leaving print mode restores the marker colours it replaced.
        QCOMPARE(plot->markers().first().item->symbol()->brush().color(), QColor(Qt::green));
        QCOMPARE(plot->markers().first().item->linePen().color(), QColor(Qt::gray));
    }

    void rendersPoints()
    {
        plot->setFrequencyRange(2000);
        plot->setColormap("hot");
        // 500 samples per channel fill the whole window. Power 2500 with range 25 gives 0.25 ×
        // log10(100.0001) ≈ 0.5, hence the 0.5 colour used below.
        for (int i = 0; i < 500; ++i) {
            plot->addSample({{1200, 2500}}, ChannelI);
            plot->addSample({{600, 2500}}, ChannelQ);
        }
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
        plot->replotIfRequested();
        const QImage image = plot->grab().toImage();
        QTemporaryDir dir;
        QVERIFY(image.save(dir.filePath("pointsplot.png")));
        const QPoint origin = plot->canvas()->geometry().topLeft();
        auto pixel = [&](double seconds, double hz) {
            return image.pixelColor(origin + QPoint(qRound(plot->canvasMap(QwtPlot::xBottom).transform(seconds)),
                                                    qRound(plot->canvasMap(QwtPlot::yLeft).transform(hz))));
        };
        // Dots take the colour map's table entry, within half a level of the exact colour.
        const QColor expected = QColor(plot->upperCurve()->colorMap()->rgb(QwtInterval(0, 1), 0.5));
        // Allows 2 levels per channel around the expected colour.
        auto near = [&](const QColor& c) {
            return std::abs(c.red() - expected.red()) <= 2 && std::abs(c.green() - expected.green()) <= 2
                   && std::abs(c.blue() - expected.blue()) <= 2;
        };
        QVERIFY(near(pixel(-2, 1200)));
        QVERIFY(near(pixel(-2, -600)));
        // Nothing was drawn at 1500 Hz, so that pixel must not match the dot colour.
        QVERIFY(!near(pixel(-2, 1500)));
        // The zero baseline is drawn in dark grey.
        QCOMPARE(pixel(-2, 0), QColor(100, 100, 100));
    }
};

QTEST_MAIN(TestPointsPlot)
#include "tst_pointsplot.moc"
