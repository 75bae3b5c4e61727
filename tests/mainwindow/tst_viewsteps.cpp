/*
 * Checks the free functions behind the main window's view controls: frequency zoom and graph
 * scale, wheel steps, the batch-size exponent, volume steps and gain, colormap style sheets, and
 * splitting the institution setting. Each data slot pairs with a check slot, and expected values
 * are written as the formulas they follow.
 */
#include "mainwindow/institution.h"
#include "mainwindow/viewsteps.h"

#include <QtTest>

class TestViewSteps : public QObject
{
    Q_OBJECT

private slots:
    void zoomTop_data();
    void zoomTop();
    void graphScale_data();
    void graphScale();
    void wheelStep_data();
    void wheelStep();
    void batchExponents_data();
    void batchExponents();
    void volumeSteps_data();
    void volumeSteps();
    void colormap_data();
    void colormap();
    void institution_data();
    void institution();
};

void TestViewSteps::zoomTop_data()
{
    QTest::addColumn<float>("maxHz");
    QTest::addColumn<int>("value");
    QTest::addColumn<float>("top");
    // Expected top is maxHz − (maxHz − 500) × value / 99, with 99 the span of the slider range
    // 1..100. At value 1 this gives 16000 − 15500/99, about 15843.4.
    QTest::newRow("16k_at_100") << 16000.0f << 100 << 16000.0f - 15500.0f * 100.0f / 99.0f;
    QTest::newRow("16k_at_1") << 16000.0f << 1 << 16000.0f - 15500.0f / 99.0f;
    QTest::newRow("8k_at_62") << 8000.0f << 62 << 8000.0f - 7500.0f * 62.0f / 99.0f;
}

void TestViewSteps::zoomTop()
{
    QFETCH(float, maxHz);
    QFETCH(int, value);
    QFETCH(float, top);
    // The call passes 500 as the lower bound and 1..100 as the slider range; QCOMPARE on floats is
    // fuzzy, so small rounding differences pass.
    QCOMPARE(zoomTopFrequency(maxHz, 500.0f, value, 1, 100), top);
}

void TestViewSteps::graphScale_data()
{
    QTest::addColumn<float>("maxHz");
    QTest::addColumn<int>("value");
    QTest::newRow("32kHz_rate") << 16000.0f << 81;
    QTest::newRow("16kHz_rate") << 8000.0f << 62;
    QTest::newRow("construction_500") << 500.0f << -500;
    // With no range the scale must be 0, and 500 Hz must give −500.
    QTest::newRow("no_rate") << 0.0f << 0;
}

void TestViewSteps::graphScale()
{
    QFETCH(float, maxHz);
    QFETCH(int, value);
    QCOMPARE(graphScaleForRange(maxHz), value);
}

void TestViewSteps::wheelStep_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("step");
    // Only the sign counts: 120 and −0.5 give ±2, and zero gives 0.
    QTest::newRow("up") << 120.0f << 2;
    QTest::newRow("down") << -0.5f << -2;
    QTest::newRow("none") << 0.0f << 0;
}

void TestViewSteps::wheelStep()
{
    QFETCH(float, value);
    QFETCH(int, step);
    QCOMPARE(wheelZoomStep(value), step);
}

void TestViewSteps::batchExponents_data()
{
    QTest::addColumn<unsigned>("batch");
    QTest::addColumn<int>("exponent");
    // The spin box's range, 2^6 to 2^10, at the rates' own batches and around them.
    QTest::newRow("usb_256") << 256u << 8;
    QTest::newRow("bluetooth_128") << 128u << 7;
    QTest::newRow("smallest_64") << 64u << 6;
    QTest::newRow("largest_1024") << 1024u << 10;
    QTest::newRow("below_range_32") << 32u << -1;
    QTest::newRow("above_range_2048") << 2048u << -1;
    // A result comes only for an exact power of two from 2^6 to 2^10. 384 lies inside the range
    // but is no power, and 255 and 257 sit beside 256.
    QTest::newRow("48kHz_384") << 384u << -1;
    QTest::newRow("255") << 255u << -1;
    QTest::newRow("257") << 257u << -1;
    QTest::newRow("zero") << 0u << -1;
    // The top bit, 2^31, is a power of two but far above the range, so it must give −1 too.
    QTest::newRow("top_bit") << 0x80000000u << -1;
}

void TestViewSteps::batchExponents()
{
    QFETCH(unsigned, batch);
    QFETCH(int, exponent);
    QCOMPARE(batchExponent(batch, 6, 10), exponent);
}

void TestViewSteps::volumeSteps_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::addColumn<float>("gain");
    // Up adds 10 capped at 100 and down subtracts 10 floored at 0 (95 gives 100 and 85, 5 gives 15
    // and 0); gain is volume × 0.03, so 33 gives 0.99.
    QTest::newRow("0") << 0 << 10 << 0 << 0.0f;
    QTest::newRow("5") << 5 << 15 << 0 << 0.15f;
    QTest::newRow("10") << 10 << 20 << 0 << 0.3f;
    QTest::newRow("11") << 11 << 21 << 1 << 0.33f;
    QTest::newRow("33") << 33 << 43 << 23 << 0.99f;
    QTest::newRow("89") << 89 << 99 << 79 << 2.67f;
    QTest::newRow("90") << 90 << 100 << 80 << 2.7f;
    QTest::newRow("95") << 95 << 100 << 85 << 2.85f;
    QTest::newRow("100") << 100 << 100 << 90 << 3.0f;
}

void TestViewSteps::volumeSteps()
{
    QFETCH(int, volume);
    QFETCH(int, up);
    QFETCH(int, down);
    QFETCH(float, gain);
    QCOMPARE(volumeUp(volume), up);
    QCOMPARE(volumeDown(volume), down);
    QCOMPARE(volumeGain(volume), gain);
}

void TestViewSteps::colormap_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("image");
    // Matching looks for a name contained in the text and is case-sensitive; "grey" maps to the
    // gray image, while "gray" itself matches nothing.
    QTest::newRow("grey_is_spelt_gray") << "grey" << "gray";
    QTest::newRow("pink") << "pink" << "pink";
    QTest::newRow("first_in_order_wins") << "hot_magma" << "magma";
    QTest::newRow("contained") << "my viridis map" << "viridis";
    QTest::newRow("case_sensitive") << "Grey" << "";
    QTest::newRow("gray_spelling_unknown") << "gray" << "";
    QTest::newRow("empty") << "" << "";
}

void TestViewSteps::colormap()
{
    QFETCH(QString, name);
    QFETCH(QString, image);
    const QString style = colormapStyleSheet(name);
    // An unknown name must yield an empty style sheet, not a border-image with an empty file name.
    if (image.isEmpty())
        QVERIFY(style.isEmpty());
    else
        QCOMPARE(style,
                 QStringLiteral("border-image: url(:/images/colormap_%1.png) 0 0 0 0 stretch stretch;").arg(image));
}

void TestViewSteps::institution_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    // Splitting is on '_' only, so '#' stays inside a part.
    QTest::newRow("options_format") << "Western_Central#North_Clinic"
                                    << QStringList{"Western", "Central#North", "Clinic"};
    QTest::newRow("site_only") << "Clinic" << QStringList{"", "", "Clinic"};
    QTest::newRow("empty") << "" << QStringList{"", "", ""};
    // With fewer than three parts, the whole text becomes the site and the first two parts are
    // empty; with three or more, every part is kept, empty ones included, as "__" and "a_b_c_d"
    // show.
    QTest::newRow("two_parts") << "Western_Clinic" << QStringList{"", "", "Western_Clinic"};
    QTest::newRow("four_parts") << "a_b_c_d" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("empty_parts_kept") << "__" << QStringList{"", "", ""};
    QTest::newRow("empty_site") << "W_C_" << QStringList{"W", "C", ""};
}

void TestViewSteps::institution()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(splitInstitution(text), parts);
}

QTEST_APPLESS_MAIN(TestViewSteps)
#include "tst_viewsteps.moc"
