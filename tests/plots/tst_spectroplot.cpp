/*
 * Tests how SpectroPlot sizes and clears its colour map, and how it keeps a fixed window of
 * spectrum columns per channel. Batch size and seconds shown decide the map's key and value cells.
 * Added columns beyond the window push the oldest out.
 */
#include "plots/spectroplot.h"

#include <QtTest>

#include <qcustomplot.h>

class TestSpectroPlot : public QObject
{
    Q_OBJECT

private slots:
    void sizesAndClears()
    {
        QCustomPlot customPlot;
        auto* map = new QCPColorMap(customPlot.xAxis, customPlot.yAxis);
        SpectroPlot plot(map);
        // By default 500 samples are shown, over 256 value cells.
        QCOMPARE(plot.getNumSamplesDisplayed(), 500u);
        QCOMPARE(map->data()->keySize(), 500);
        QCOMPARE(map->data()->valueSize(), 256);
        // With batch size 128 and 4.1 s, the test expects 512 samples, 128 value cells and keys
        // from -4.1 s.
        plot.setBatchSize(128);
        plot.setSecondsToDisplay(4.1f);
        QCOMPARE(plot.getNumSamplesDisplayed(), 512u);
        QCOMPARE(map->data()->keySize(), 512);
        QCOMPARE(map->data()->valueSize(), 128);
        QCOMPARE(map->data()->keyRange().lower, double(-4.1f));
        QCOMPARE(map->data()->valueRange().upper, 16000.0);
        map->data()->setCell(3, 3, 7);
        // clear() zeroes the map's cells and refills each channel's column history to the
        // displayed count.
        plot.clear();
        QCOMPARE(map->data()->cell(3, 3), 0.0);
        QCOMPARE(plot.columns(ChannelI).size(), size_t(512));
        QCOMPARE(plot.timeAxis(ChannelQ).front(), double(-4.1f));
    }

    void windowRule()
    {
        // A null colour map still allows the column bookkeeping to be tested.
        SpectroPlot plot(nullptr);
        plot.addSample({{100, 1}}, ChannelQ);
        QCOMPARE(plot.columns(ChannelQ).back(), (std::map<double, double>{{100, 1}}));
        std::vector<std::map<double, double>> block(700);
        block.back() = {{5, 5}};
        // A block of 700 columns in a 500-column window keeps only the newest 500, so the block's
        // last column ends up at the back.
        plot.addSamples(block, ChannelI);
        QCOMPARE(plot.columns(ChannelI).size(), size_t(500));
        QCOMPARE(plot.columns(ChannelI).back(), (std::map<double, double>{{5, 5}}));
        plot.setSwapChannelsFlag(true);
        QVERIFY(plot.isSwapped());
        QVERIFY(plot.isReplotRequested());
    }
};

QTEST_MAIN(TestSpectroPlot)
#include "tst_spectroplot.moc"
