/*
 * Exercises NomogramPlot in its two modes. Mode 0 has two fixed bands and a -1..1 x axis.
 * Gestational-age mode has five zones built from percentile polynomials. Each test builds its own
 * plot with a null parent, places points with setPoint, and reads results back through the plot's
 * item list, the zone curves, the axis scale divisions and the marker symbol pixmaps. The pixmaps
 * are compared pixel by pixel with images loaded from the resources set up in initTestCase.
 * computeRiZScore is checked on its own against fixed values and its out-of-range result of 1000.
 */
#include "plots/nomogramplot.h"
#include "resources/pelorianresources.h"
#include "signal/ricurves.h"

#include <QtTest>

#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>
#include <qwt_symbol.h>

#include <cmath>

namespace {

// Re-exports the protected constructor and trackerTextF, so the tracker test can ask for the text
// at a plot position without moving the mouse.
struct TrackerProbe : QwtPlotPickerCustomTrackerText
{
    using QwtPlotPickerCustomTrackerText::QwtPlotPickerCustomTrackerText;
    using QwtPlotPickerCustomTrackerText::trackerTextF;
};

// Collects the plot's marker items in item-list order; the tests count each marker as one placed
// point, and the print test reads last() as the point just added.
QList<QwtPlotMarker*> points(const NomogramPlot& plot)
{
    QList<QwtPlotMarker*> markers;
    for (QwtPlotItem* item : plot.itemList(QwtPlotItem::Rtti_PlotMarker))
        markers << static_cast<QwtPlotMarker*>(item);
    return markers;
}

// Converts to ARGB32 so that both sides of each image comparison share one pixel format.
QImage symbolImage(const QwtPlotMarker* marker)
{
    return marker->symbol()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A name missing from the resources gives a null image, and the comparison with the symbol then
// fails.
QImage resourceImage(const QString& name)
{
    return QImage(":/images/" + name).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestNomogramPlot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initPelorianResources(); }

    void construction_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("zoneCount");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // Mode 0 expects two zones and a -1..1 x axis; mode 1 expects five zones and 31..33 before
        // any point is set.
        QTest::newRow("fixed") << 0 << 2 << -1.0 << 1.0;
        QTest::newRow("gestational_age") << 1 << 5 << 31.0 << 33.0;
    }

    void construction()
    {
        QFETCH(int, mode);
        QFETCH(int, zoneCount);
        QFETCH(double, from);
        QFETCH(double, to);
        NomogramPlot plot("Nomogram", nullptr, mode);
        QCOMPARE(int(plot.zones().size()), zoneCount);
        QCOMPARE(plot.axisTitle(QwtPlot::xBottom).text(), QString("GA (weeks)"));
        QCOMPARE(plot.axisTitle(QwtPlot::yLeft).text(), QString("Resistance Index"));
        QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).lowerBound(), from);
        QCOMPARE(plot.axisScaleDiv(QwtPlot::xBottom).upperBound(), to);
        // The x bounds are checked as the constructor leaves them, and the y bounds only after
        // updateAxes has built the scale division.
        plot.updateAxes();
        QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).lowerBound(), 0.3);
        QCOMPARE(plot.axisScaleDiv(QwtPlot::yLeft).upperBound(), 1.0);
        QVERIFY(plot.isPickerEnabled());
        // The fixed bands hide the tick labels.
        QCOMPARE(plot.axisScaleDraw(QwtPlot::xBottom)->label(0).text(), mode == 0 ? QString(" ") : QString("0"));
    }

    // Checks the default low, medium and high colours, and that colours passed to the constructor
    // land on zones 2, 3 and 4 in that order, while zone 0 is filled fully transparent.
    void colours()
    {
        const NomogramColors defaults;
        QCOMPARE(defaults.low, QColor(178, 255, 102));
        QCOMPARE(defaults.medium, QColor(255, 178, 102));
        QCOMPARE(defaults.high, QColor(255, 102, 102));
        NomogramPlot plot("t", nullptr, 1, {QColor(1, 1, 1), QColor(2, 2, 2), QColor(3, 3, 3)});
        QCOMPARE(plot.zones()[2].curve->brush().color(), QColor(1, 1, 1));
        QCOMPARE(plot.zones()[3].curve->brush().color(), QColor(2, 2, 2));
        QCOMPARE(plot.zones()[4].curve->brush().color(), QColor(3, 3, 3));
        QCOMPARE(plot.zones()[0].curve->brush().color().alpha(), 0);
    }

    void symbols_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QString>("image");
        // In mode 0 a value of exactly 0.7 counts as correct and 0.71 as wrong, so the boundary
        // itself belongs to the correct side.
        QTest::newRow("fixed_at_threshold") << 0 << QPointF(0, 0.7) << false << "correct.png";
        QTest::newRow("fixed_above") << 0 << QPointF(0, 0.71) << false << "wrong.png";
        // p75 is the 75th-percentile polynomial evaluated at 32.5 weeks; a point on the curve is
        // correct, and one 0.001 above it is wrong.
        const double p75 = polyval(32.5, kRiPercentile75);
        QTest::newRow("on_75th_curve") << 1 << QPointF(32.5, p75) << false << "correct.png";
        QTest::newRow("above_75th_curve") << 1 << QPointF(32.5, p75 + 0.001) << false << "wrong.png";
        // The grey flag switches to the grey images, with 0.9 and 0.4 on either side of the curve.
        QTest::newRow("grey_wrong") << 1 << QPointF(32.5, 0.9) << true << "wronggray.png";
        QTest::newRow("grey_correct") << 1 << QPointF(32.5, 0.4) << true << "correctgray.png";
    }

    void symbols()
    {
        QFETCH(int, mode);
        QFETCH(QPointF, point);
        QFETCH(bool, grey);
        QFETCH(QString, image);
        NomogramPlot plot("t", nullptr, mode);
        // Setting a single point must leave exactly one marker, placed at that point.
        plot.setPoint(point, grey);
        const auto markers = points(plot);
        QCOMPARE(markers.size(), 1);
        QCOMPARE(markers.first()->value(), point);
        QCOMPARE(symbolImage(markers.first()), resourceImage(image));
    }

    void printSymbolsAndLazyLook()
    {
        NomogramPlot plot("t", nullptr, 1);
        plot.setPoint(QPointF(32, 0.9), false);
        // Print mode changes the style sheet straight away; how the symbol and zones look only
        // changes at the next setPoint.
        plot.setPrintMode(true);
        QCOMPARE(plot.styleSheet(), QString("background: white; color: black;"));
        // Coloured point and zones stay until the next point.
        QCOMPARE(symbolImage(points(plot).first()), resourceImage("wrong.png"));
        QCOMPARE(plot.zones()[2].curve->brush().style(), Qt::SolidPattern);
        // The first point placed in print mode uses the grayscale image, and the zones switch to
        // dark-grey hatching: backward diagonal, forward diagonal, then no fill.
        plot.setPoint(QPointF(32, 0.4), true);
        QCOMPARE(symbolImage(points(plot).last()), resourceImage("correctgrayscale.png"));
        QCOMPARE(plot.zones()[2].curve->brush().style(), Qt::BDiagPattern);
        QCOMPARE(plot.zones()[3].curve->brush().style(), Qt::FDiagPattern);
        QCOMPARE(plot.zones()[4].curve->brush().style(), Qt::NoBrush);
        QCOMPARE(plot.zones()[2].curve->brush().color(), QColor(Qt::darkGray));
        // Leaving print mode empties the style sheet again.
        plot.setPrintMode(false);
        QVERIFY(plot.styleSheet().isEmpty());
    }

    void zoneSampling_data()
    {
        QTest::addColumn<bool>("rangeSet");
        QTest::addColumn<double>("ga");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("firstSample");
        QTest::addColumn<double>("firstTick");
        QTest::addColumn<double>("lastTick");
        // Without setRange, the five samples for a point at 32.5 start at 31.5, and the whole-week
        // ticks run 31 to 34.
        QTest::newRow("around_point") << false << 32.5 << 5 << 31.5 << 31.0 << 34.0;
        // With range 24..40, 33 samples from 24 fit a half-week step (24 + 32 × 0.5 = 40), and the
        // ticks run 24 to 40.
        QTest::newRow("range_24_40") << true << 32.5 << 33 << 24.0 << 24.0 << 40.0;
    }

    void zoneSampling()
    {
        QFETCH(bool, rangeSet);
        QFETCH(double, ga);
        QFETCH(int, samples);
        QFETCH(double, firstSample);
        QFETCH(double, firstTick);
        QFETCH(double, lastTick);
        NomogramPlot plot("t", nullptr, NomogramPlot::GestationalAgeMode);
        if (rangeSet)
            plot.setRange(24, 40);
        plot.setPoint(QPointF(ga, 0.6), false);
        // In gestational-age mode the threshold is the 75th-percentile coefficient set.
        QCOMPARE(plot.threshold(), kRiPercentile75);
        for (const NomogramZone& zone : plot.zones()) {
            QCOMPARE(zone.points.size(), samples);
            QCOMPARE(zone.points.first().x(), firstSample);
            // The first sample of each zone must lie on that zone's own polynomial, and the curve
            // must hold the same number of samples.
            QCOMPARE(zone.points.first().y(), polyval(firstSample, zone.coefficients));
            QCOMPARE(int(zone.curve->dataSize()), samples);
        }
        const QList<double> ticks = plot.axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
        QCOMPARE(ticks.first(), firstTick);
        QCOMPARE(ticks.last(), lastTick);
        // One major tick per whole week: for 24..40 that is 40 - 24 + 1 = 17.
        QCOMPARE(ticks.size(), int(lastTick - firstTick) + 1);
    }

    void pointsAccumulateAndClear()
    {
        NomogramPlot plot("t", nullptr, 0);
        plot.setMode(NomogramPlot::GestationalAgeMode);
        QCOMPARE(plot.zones().size(), size_t(2)); // zones follow at the next point
        plot.setPoint(QPointF(30, 0.5), true);
        plot.setPoint(QPointF(31, 0.6), false);
        QCOMPARE(plot.zones().size(), size_t(5));
        QCOMPARE(points(plot).size(), 2);
        // clearMarkers removes the points but keeps the five zones.
        plot.clearMarkers();
        QCOMPARE(points(plot).size(), 0);
        QCOMPARE(plot.zones().size(), size_t(5));
    }

    void grid()
    {
        NomogramPlot plot("t", nullptr, 0);
        plot.setGridEnabled(false);
        QVERIFY(!plot.isGridEnabled());
        plot.setGridEnabled(true);
        // Enabling the grid twice must still leave exactly one grid item.
        plot.setGridEnabled(true);
        QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotGrid).size(), 1);
        auto* grid = static_cast<QwtPlotGrid*>(plot.itemList(QwtPlotItem::Rtti_PlotGrid).first());
        QCOMPARE(grid->majorPen().style(), Qt::DashLine);
        // The grid is dashed and sits at z 1.
        QCOMPARE(grid->z(), 1.0);
        plot.setGridEnabled(false);
        QCOMPARE(plot.itemList(QwtPlotItem::Rtti_PlotGrid).size(), 0);
    }

    void picker()
    {
        NomogramPlot plot("t", nullptr, 0);
        plot.setPickerEnabled(false);
        QVERIFY(!plot.isPickerEnabled());
        plot.setPickerEnabled(true);
        QVERIFY(plot.isPickerEnabled());
    }

    void tracker_data()
    {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cursor");
        // The GA is shown as weeks and days: 0.5 week × 7 = 3.5 days, shown as 3d. RI is shown
        // with two decimals.
        QTest::newRow("32w3d_normal") << QPointF(32.5, 0.5) << "GA: 32w3d, RI: 0.50" << "cursor_green.png";
        // In mode 0, 0.75 and 0.65 fall on either side of the 0.7 boundary seen in the symbol
        // rows, giving a red and a green cursor.
        QTest::newRow("unknown_ga_high") << QPointF(0, 0.75) << "GA: 0w0d, RI: 0.75" << "cursor_red.png";
        QTest::newRow("unknown_ga_normal") << QPointF(0, 0.65) << "GA: 0w0d, RI: 0.65" << "cursor_green.png";
        // At 36 weeks, 0.7 falls between the percentile curves (orange) and 0.75 falls above the
        // 95th (red).
        QTest::newRow("between_percentiles") << QPointF(36, 0.7) << "GA: 36w0d, RI: 0.70" << "cursor_orange.png";
        QTest::newRow("above_95th") << QPointF(36, 0.75) << "GA: 36w0d, RI: 0.75" << "cursor_red.png";
        QTest::newRow("ri_one") << QPointF(20, 1.0) << "GA: 20w0d, RI: 1.00" << "cursor_red.png";
    }

    void tracker()
    {
        QFETCH(QPointF, pos);
        QFETCH(QString, text);
        QFETCH(QString, cursor);
        NomogramPlot plot("t", nullptr, 0);
        // The tracker text is asked for first; the test expects that call to have set the canvas
        // cursor, which is read afterwards.
        TrackerProbe probe(plot.canvas());
        QCOMPARE(probe.trackerTextF(pos).text(), text);
        const QImage shown = plot.canvas()->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown, resourceImage(cursor));
        // The cursor's hot spot is expected at (21, 21).
        QCOMPARE(plot.canvas()->cursor().hotSpot(), QPoint(21, 21));
    }

    void zScore_data()
    {
        QTest::addColumn<double>("ga");
        QTest::addColumn<double>("ri");
        QTest::addColumn<double>("z");
        QTest::addColumn<double>("tolerance");
        // Values away from the range edges are checked to 0.001.
        QTest::newRow("32w_0.7") << 32.0 << 0.7 << 1.166 << 0.001;
        QTest::newRow("40w_1.0") << 40.0 << 1.0 << 7.651 << 0.001;
        // The expected value is the z-score formula written out at GA 24 (576 = 24², 13824 = 24³)
        // and checked to 1e-9, so the lower edge itself is still inside the valid range.
        QTest::newRow("24w_lower_edge") << 24.0 << 0.7 << (std::exp(0.0172944 * (0.7 - (25.3909 / 576 + 0.674914 - 2.2523e-06 * 13824)) / (60.7614 * std::log(24.0) / 576 + 0.0375921 - 183.336 / 576)) - 1) / 0.0172944 << 1e-9;
        // A GA just outside 24..40, or a NaN GA, must return exactly 1000, since the tolerance is
        // 0.
        QTest::newRow("below_range") << 23.99 << 0.7 << 1000.0 << 0.0;
        QTest::newRow("above_range") << 40.01 << 0.7 << 1000.0 << 0.0;
        QTest::newRow("not_a_number") << std::nan("") << 0.7 << 1000.0 << 0.0;
    }

    void zScore()
    {
        QFETCH(double, ga);
        QFETCH(double, ri);
        QFETCH(double, z);
        QFETCH(double, tolerance);
        const double value = computeRiZScore(ga, ri);
        // On failure the message prints the computed value to 10 significant digits.
        QVERIFY2(std::abs(value - z) <= tolerance, qPrintable(QString::number(value, 'g', 10)));
    }

    void rendersZonesAndPoint()
    {
        NomogramPlot plot("Nomogram", nullptr, NomogramPlot::GestationalAgeMode);
        // Range 24..40 puts 28.3 and 32 weeks well inside the canvas.
        plot.setRange(24, 40);
        plot.setGridEnabled(true);
        plot.resize(700, 450);
        plot.setPoint(QPointF(32, 0.9), false);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        plot.replot();
        const QImage image = plot.grab().toImage();
        QTemporaryDir dir;
        QVERIFY(image.save(dir.filePath("nomogram.png")));
        // The canvas maps give canvas-relative pixels, so the canvas's top-left within the grabbed
        // plot image is added to each one.
        const QPoint origin = plot.canvas()->geometry().topLeft();
        auto pixel = [&](double ga, double ri) {
            return image.pixelColor(origin + QPoint(qRound(plot.canvasMap(QwtPlot::xBottom).transform(ga)),
                                                    qRound(plot.canvasMap(QwtPlot::yLeft).transform(ri))));
        };
        const NomogramColors colours;
        QCOMPARE(pixel(28.3, 0.4), colours.low);
        // Sampling 0.02 below the 95th-percentile curve at 28.3 weeks lands in the medium band.
        QCOMPARE(pixel(28.3, polyval(28.3, kRiPercentile95) - 0.02), colours.medium);
        QCOMPARE(pixel(28.3, 0.97), colours.high);
        // The cross of the point: red disc around a white centre.
        QCOMPARE(pixel(32, 0.9), QColor(Qt::white));
        // 18 pixels above the point's centre lies inside the red disc; the check is loose, so
        // smoothed edge colours still pass.
        const QColor disc = image.pixelColor(origin + QPoint(qRound(plot.canvasMap(QwtPlot::xBottom).transform(32)),
                                                             qRound(plot.canvasMap(QwtPlot::yLeft).transform(0.9)) - 18));
        QVERIFY(disc.red() > 150 && disc.green() < 100);
    }
};

QTEST_MAIN(TestNomogramPlot)
#include "tst_nomogramplot.moc"
