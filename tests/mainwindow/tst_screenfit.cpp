/*
 * Checks screenFit, which scales the window's widget, icon and font sizes from the screen size.
 * The reference screen is 1920×1000: fx = width / 1920 and fy = height / 1000, each capped at 1.
 * Each size is its constant at the reference screen multiplied by a factor and truncated. Some
 * font sizes still grow with the screen width above the reference. It also checks
 * initialWindowGeometry, the window's starting rectangle for a screen size.
 */
#include "mainwindow/screenfit.h"

#include <QtTest>

namespace {

// Every size of a fit by name; sizes as "w x h".
QVariantMap fields(const ScreenFit& s)
{
    // Sizes become "WxH" text, so each expected value can be written as an int or a string and
    // compared as text.
    auto size = [](const QSize& z) { return QStringLiteral("%1x%2").arg(z.width()).arg(z.height()); };
    return {
        {"tableViewMinWidth", s.tableViewMinWidth},
        {"nomogramMinWidth", s.nomogramMinWidth},
        {"nomogramMaxWidth", s.nomogramMaxWidth},
        {"carotidgramMinWidth", s.carotidgramMinWidth},
        {"carotidgramMaxWidth", s.carotidgramMaxWidth},
        {"resultsMinHeight", s.resultsMinHeight},
        {"audioWidgetMin", size(s.audioWidgetMin)},
        {"probeControlMin", size(s.probeControlMin)},
        {"wavePlotFrameMin", size(s.wavePlotFrameMin)},
        {"spectroMinWidth", s.spectroMinWidth},
        {"batteryIconMinWidth", s.batteryIconMinWidth},
        {"temperatureIconMinWidth", s.temperatureIconMinWidth},
        {"smallButton", size(s.smallButton)},
        {"mainButtonPointSize", s.mainButtonPointSize},
        {"mainButtonIcon", size(s.mainButtonIcon)},
        {"mainButtonMinHeight", s.mainButtonMinHeight},
        {"connectionPixelSize", s.connectionPixelSize},
        {"connectionWizardIcon", size(s.connectionWizardIcon)},
        {"connectionStatusIcon", size(s.connectionStatusIcon)},
        {"historyButtonPixelSize", s.historyButtonPixelSize},
        {"qualityBarMinHeight", s.qualityBarMinHeight},
        {"resultTabIcon", size(s.resultTabIcon)},
        {"hintPointSize", s.hintPointSize},
        {"batteryPointSize", s.batteryPointSize},
        {"patientPixelSize", s.patientPixelSize},
        {"noPatientPixelSize", s.noPatientPixelSize},
        {"patientDetailsPixelSize", s.patientDetailsPixelSize},
        {"resultValuesPointSize", s.resultValuesPointSize},
        {"sitePixelSize", s.sitePixelSize},
        {"sideIcon", size(s.sideIcon)},
        {"resultTablePixelSize", s.resultTablePixelSize},
        {"notesPixelSize", s.notesPixelSize},
        {"axisTitleSize", s.axisTitleSize},
    };
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QVariantMap>("expected");

        // The reference screen: every size is the table's constant.
        QTest::newRow("reference_1920x1000") << 1920 << 1000 << QVariantMap{
            {"tableViewMinWidth", 300}, {"nomogramMinWidth", 200}, {"nomogramMaxWidth", 250},
            {"carotidgramMinWidth", 100}, {"carotidgramMaxWidth", 400}, {"resultsMinHeight", 50},
            {"audioWidgetMin", "100x100"}, {"probeControlMin", "390x580"}, {"wavePlotFrameMin", "400x100"},
            {"spectroMinWidth", 100}, {"batteryIconMinWidth", 40}, {"temperatureIconMinWidth", 31},
            {"smallButton", "30x30"}, {"mainButtonPointSize", 18}, {"mainButtonIcon", "70x70"},
            {"mainButtonMinHeight", 70}, {"connectionPixelSize", 24}, {"connectionWizardIcon", "30x30"},
            {"connectionStatusIcon", "40x40"}, {"historyButtonPixelSize", 18}, {"qualityBarMinHeight", 30},
            {"resultTabIcon", "20x20"}, {"hintPointSize", 12}, {"batteryPointSize", 11},
            {"patientPixelSize", 33}, {"noPatientPixelSize", 35}, {"patientDetailsPixelSize", 24},
            {"resultValuesPointSize", 20}, {"sitePixelSize", 20}, {"sideIcon", "50x50"},
            {"resultTablePixelSize", 21}, {"notesPixelSize", 25}, {"axisTitleSize", 10}};
        // fx = 0.6667 and fy = 0.72; products truncate (20.0000 x 21.6 gives 20 x 21).
        QTest::newRow("laptop_1280x720") << 1280 << 720 << QVariantMap{
            {"tableViewMinWidth", 200}, {"nomogramMinWidth", 133}, {"nomogramMaxWidth", 166},
            {"carotidgramMinWidth", 66}, {"carotidgramMaxWidth", 266}, {"resultsMinHeight", 36},
            {"audioWidgetMin", "66x72"}, {"probeControlMin", "260x417"}, {"wavePlotFrameMin", "266x72"},
            {"spectroMinWidth", 66}, {"batteryIconMinWidth", 26}, {"temperatureIconMinWidth", 20},
            {"smallButton", "20x21"}, {"mainButtonPointSize", 12}, {"mainButtonIcon", "50x50"},
            {"mainButtonMinHeight", 50}, {"connectionPixelSize", 16}, {"connectionWizardIcon", "20x21"},
            {"connectionStatusIcon", "26x28"}, {"historyButtonPixelSize", 12}, {"qualityBarMinHeight", 21},
            {"resultTabIcon", "13x14"}, {"hintPointSize", 8}, {"batteryPointSize", 7},
            {"patientPixelSize", 22}, {"noPatientPixelSize", 24}, {"patientDetailsPixelSize", 16},
            {"resultValuesPointSize", 13}, {"sitePixelSize", 13}, {"sideIcon", "33x36"},
            {"resultTablePixelSize", 14}, {"notesPixelSize", 17}, {"axisTitleSize", 10}};
        // Factors are capped at 1, but the width terms keep growing with the screen.
        QTest::newRow("large_2560x1440") << 2560 << 1440 << QVariantMap{
            {"tableViewMinWidth", 300}, {"smallButton", "30x30"}, {"mainButtonPointSize", 18},
            {"connectionPixelSize", 30}, {"notesPixelSize", 32}, {"axisTitleSize", 10}};
        // The axis titles drop below 10 only on a narrow screen (integer width / 150).
        QTest::newRow("small_1024x600") << 1024 << 600 << QVariantMap{
            {"smallButton", "16x18"}, {"axisTitleSize", 9}, {"connectionPixelSize", 13}};
        QTest::newRow("narrow_1499x1000") << 1499 << 1000 << QVariantMap{{"axisTitleSize", 10}};
    }

    void sizes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QVariantMap, expected);
        // Only the keys a row lists are checked, so the larger-screen rows name just the sizes of
        // interest.
        const QVariantMap got = fields(screenFit(width, height));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // A key missing from the fit fails here, rather than passing as an empty value.
            QVERIFY2(got.contains(it.key()), qPrintable(it.key()));
            // Both sides are compared as text, so an int 300 and a string "300" are equal.
            QVERIFY2(got.value(it.key()).toString() == it.value().toString(),
                     qPrintable(QStringLiteral("%1: %2, expected %3")
                                    .arg(it.key(), got.value(it.key()).toString(), it.value().toString())));
        }
    }

    void factors()
    {
        const ScreenFit s = screenFit(1280, 720);
        // fx is the exact float quotient, and fy is 720 / 1000.
        QCOMPARE(s.fx, 1280.0f / 1920.0f);
        QCOMPARE(s.fy, 0.72f);
        // A 3840-wide screen would give 2.0, but fx is capped at 1.
        QCOMPARE(screenFit(3840, 2160).fx, 1.0f);
    }

    void initialGeometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("geometry");
        // The window starts at 10% of the width and 8% of the height, sized at 80% of each.
        // 1920×1000 gives (192, 80) and 1536×800.
        QTest::newRow("1920x1000") << 1920 << 1000 << QRect(192, 80, 1536, 800);
        QTest::newRow("1280x720") << 1280 << 720 << QRect(128, 57, 1024, 576);
        // Values are truncated: 1366 × 0.1 = 136.6 gives 136, 768 × 0.08 = 61.44 gives 61, and
        // 1366 × 0.8 = 1092.8 gives 1092.
        QTest::newRow("1366x768") << 1366 << 768 << QRect(136, 61, 1092, 614);
    }

    void initialGeometry()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QRect, geometry);
        QCOMPARE(initialWindowGeometry(width, height), geometry);
    }
};

QTEST_APPLESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
