/*
 * Checks Matrix2D construction, backSubstitution, polyFit and the local polynomial filters against
 * cases with known answers. Each fitting test uses x = 0, 1, ..., n-1 from sampleNumbers and fills
 * y from a known polynomial or from seeded random values. It then compares the output with exact
 * values, a Savitzky-Golay closed form or analytic derivatives. Data-driven slots pair a _data
 * function that declares columns and rows with a slot that fetches them by name and type, so the
 * two must agree.
 */
#include "signal/matrix2d.h"
#include "signal/polyfit.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace {
// Sample indices as floats, so x[k] == k and expected values can be computed from k directly;
// floats hold these integers exactly up to 2^24.
std::vector<float> sampleNumbers(std::size_t n)
{
    std::vector<float> x(n);
    for (std::size_t k = 0; k < n; ++k)
        x[k] = float(k);
    return x;
}

// Savitzky-Golay smoothing weights of a quadratic or cubic fit over 2m + 1 samples, in
// closed form (the two give the same smoothing weights).
double savitzkyGolayWeight(int m, int i)
{
    // Worked value for window 15 (m = 7) at the centre, i = 0: the numerator is 3 * 167 = 501, the
    // denominator is 13 * 15 * 17 = 3315, so the weight is about 0.1511.
    return (3.0 * (3 * m * m + 3 * m - 1) - 15.0 * i * i)
        / double((2 * m - 1) * (2 * m + 1) * (2 * m + 3));
}
}

class TestPolyFit : public QObject
{
    Q_OBJECT

private slots:
    void matrixDimensions_data();
    void matrixDimensions();
    void fitExactPolynomials_data();
    void fitExactPolynomials();
    void fitTooFewSamples();
    void fitResidual();
    void fitOutsideSamplesThrows();
    void solvesSystemNeedingPivot();
    void smoothingMatchesSavitzkyGolay_data();
    void smoothingMatchesSavitzkyGolay();
    void derivativesOfCubic();
};

void TestPolyFit::matrixDimensions_data()
{
    QTest::addColumn<unsigned>("rows");
    QTest::addColumn<unsigned>("cols");
    QTest::addColumn<bool>("throws");
    QTest::newRow("0x3") << 0u << 3u << true;
    QTest::newRow("3x0") << 3u << 0u << true;
    QTest::newRow("1x1") << 1u << 1u << false;
    QTest::newRow("4x5") << 4u << 5u << false;
}

// A row either throws with the exact message below or constructs a matrix whose every element is
// 0.0; a row marked throws that constructs fine fails at QVERIFY(!throws).
void TestPolyFit::matrixDimensions()
{
    QFETCH(unsigned, rows);
    QFETCH(unsigned, cols);
    QFETCH(bool, throws);
    try {
        const Matrix2D m(rows, cols);
        QVERIFY(!throws);
        QCOMPARE(m.rows(), rows);
        QCOMPARE(m.cols(), cols);
        for (unsigned r = 0; r < rows; ++r)
            for (unsigned c = 0; c < cols; ++c)
                QCOMPARE(m[r][c], 0.0);
    } catch (const std::runtime_error& e) {
        QVERIFY(throws);
        // The message is compared verbatim, so any change to the text in Matrix2D breaks this row.
        QCOMPARE(QString(e.what()), QString("Matrix2D: Dimensions too small. Minimum 1x1 matrix."));
    }
}

// Coefficients run from the constant term upward, and the fit degree is their count minus 1, so
// cubic_through_4_points has exactly as many samples as unknowns.
void TestPolyFit::fitExactPolynomials_data()
{
    QTest::addColumn<std::vector<double>>("coefficients");
    QTest::addColumn<unsigned>("start");
    QTest::addColumn<unsigned>("count");
    QTest::newRow("cubic_through_4_points") << std::vector<double>{5, -2, 0.5, 0.25} << 10u << 4u;
    QTest::newRow("quadratic_over_7_far_out") << std::vector<double>{4000, -10, 0.02} << 480u << 7u;
    QTest::newRow("cubic_over_15") << std::vector<double>{100, 3, -0.2, 0.001} << 40u << 15u;
    QTest::newRow("line") << std::vector<double>{7, 0.5} << 0u << 10u;
    // 1500 + 0.5 (x - 7000)^2
    QTest::newRow("quadratic_near_sample_7000") << std::vector<double>{24501500, -7000, 0.5} << 6993u << 15u;
}

void TestPolyFit::fitExactPolynomials()
{
    QFETCH(std::vector<double>, coefficients);
    QFETCH(unsigned, start);
    QFETCH(unsigned, count);
    const std::vector<float> x = sampleNumbers(7500);
    std::vector<float> y(7500);
    for (std::size_t k = 0; k < 7500; ++k) {
        double v = 0;
        // Horner evaluation from the highest power down; for the line {7, 0.5} at k = 4 it gives
        // 0.5 * 4 + 7 = 9.
        for (std::size_t c = coefficients.size(); c-- > 0;)
            v = v * k + coefficients[c];
        // Stored as float, so large values such as 24.5 million keep only about seven significant
        // digits, which is why the check below is relative.
        y[k] = float(v);
    }
    // Starts negative so that the later residual >= 0 check also proves polyFit wrote it.
    float residual = -1.0f;
    const std::vector<double> c = polyFit(x, y, start, count, int(coefficients.size()) - 1, &residual);
    QCOMPARE(c.size(), coefficients.size());
    // Compare the fitted polynomial, not the ill-conditioned coefficients themselves.
    for (unsigned k = start; k < start + count; ++k) {
        double v = 0;
        for (std::size_t j = c.size(); j-- > 0;)
            v = v * k + c[j];
        // The tolerance is 1e-3 of |y|, floored at 1e-3 absolute for values below 1.
        QVERIFY2(std::fabs(v - y[k]) < 1e-3 * std::max(1.0f, std::fabs(y[k])),
                 qPrintable(QString("%1: %2 vs %3").arg(k).arg(v).arg(y[k])));
    }
    QVERIFY(residual >= 0.0f && residual < 1e-2f * std::max(1.0f, std::fabs(y[start])));
}

void TestPolyFit::fitTooFewSamples()
{
    const std::vector<float> x = sampleNumbers(10), y(10, 3.0f);
    float residual = 0.0f;
    // Three samples cannot fix a cubic's four coefficients: polyFit must return four zeros and set
    // the residual to 1e-10.
    QVERIFY(polyFit(x, y, 2, 3, 3, &residual) == std::vector<double>(4, 0.0));
    QCOMPARE(residual, 1e-10f);
    // Four samples give an exact cubic through a constant, so the constant term comes back as 3.
    const std::vector<double> exact = polyFit(x, y, 2, 4, 3, &residual);
    QCOMPARE(exact.size(), std::size_t(4));
    QVERIFY(std::fabs(exact[0] - 3.0) < 1e-9);
    QCOMPARE(residual, 1e-10f); // no degree of freedom left
}

void TestPolyFit::fitResidual()
{
    // The least-squares line through (0,0) (1,1) (2,0) (3,1) is 0.2 + 0.2x; errors
    // -0.2, 0.6, -0.6, 0.2 give sqrt(0.8 / 2).
    const std::vector<float> x = sampleNumbers(4), y{0, 1, 0, 1};
    float residual = 0.0f;
    const std::vector<double> c = polyFit(x, y, 0, 4, 1, &residual);
    QVERIFY(std::fabs(c[0] - 0.2) < 1e-9);
    QVERIFY(std::fabs(c[1] - 0.2) < 1e-9);
    QVERIFY(std::fabs(residual - std::sqrt(0.4)) < 1e-6);
}

void TestPolyFit::fitOutsideSamplesThrows()
{
    const std::vector<float> x = sampleNumbers(10), y(10, 1.0f);
    // Start 5 with count 6 covers samples 5..10, one past the last of 10.
    QVERIFY_EXCEPTION_THROWN(polyFit(x, y, 5, 6, 2, nullptr), std::out_of_range);
    // unsigned(-3) wraps to a huge start, which must still be rejected with out_of_range.
    QVERIFY_EXCEPTION_THROWN(polyFit(x, y, unsigned(-3), 7, 2, nullptr), std::out_of_range);
    // With 10 samples and a 7-sample window (3 either side), outputs from sample 1 need samples
    // before 0 and outputs up to sample 7 need samples past 9, so both calls must throw.
    QVERIFY_EXCEPTION_THROWN(localPolyFilterRange(x, y, 0, 7, 1, 3, 3), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(localPolyFilterRange(x, y, 0, 7, 5, 3, 3), std::out_of_range);
}

void TestPolyFit::solvesSystemNeedingPivot()
{
    // 0a + 2b + c = 5; a + b + c = 5; 2a + b + 3c = 12  ->  a = 1, b = 1, c = 3
    Matrix2D m(3, 4);
    // Row 0 has a zero in column 0, so the first pivot must come from another row; the last column
    // is the right-hand side.
    const double rows[3][4] = {{0, 2, 1, 5}, {1, 1, 1, 5}, {2, 1, 3, 12}};
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            m[r][c] = rows[r][c];
    const std::vector<double> solution = backSubstitution(m);
    QVERIFY(std::fabs(solution[0] - 1.0) < 1e-12);
    QVERIFY(std::fabs(solution[1] - 1.0) < 1e-12);
    QVERIFY(std::fabs(solution[2] - 3.0) < 1e-12);
}

void TestPolyFit::smoothingMatchesSavitzkyGolay_data()
{
    QTest::addColumn<unsigned>("window");
    QTest::addColumn<int>("order");
    QTest::newRow("15_cubic") << 15u << 3;
    QTest::newRow("15_quadratic") << 15u << 2;
    QTest::newRow("7_cubic") << 7u << 3;
}

void TestPolyFit::smoothingMatchesSavitzkyGolay()
{
    QFETCH(unsigned, window);
    QFETCH(int, order);
    // 60 s of envelope, as a whole file gives: the fits far from sample 0 must hold too.
    const std::size_t n = 7500;
    const int m = int(window / 2);
    // A fixed seed keeps the random envelope, and any failing sample, reproducible.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(500.0f, 2500.0f);
    std::vector<float> y(n);
    for (float& v : y)
        v = dist(rng);
    const std::vector<float> out = localPolyFilter(sampleNumbers(n), y, 0, window, order);
    QCOMPARE(out.size(), n);
    for (std::size_t k = 0; k < n; ++k) {
        // For window 15, m = 7, so the first 7 samples and the last 8 (k >= 7492) are passed
        // through unchanged; the ends are asymmetric.
        if (k < std::size_t(m) || k >= n - (window - std::size_t(m))) {
            QCOMPARE(out[k], y[k]); // the ends stay unsmoothed
            continue;
        }
        double expected = 0.0;
        for (int i = -m; i <= m; ++i)
            expected += savitzkyGolayWeight(m, i) * y[std::size_t(int(k) + i)];
        // The tolerance is relative and safe to take on expected, which stays positive because
        // every y lies in [500, 2500].
        QVERIFY2(std::fabs(out[k] - expected) < 1e-5 * expected,
                 qPrintable(QString("%1: %2 vs %3").arg(k).arg(out[k]).arg(expected)));
    }
}

void TestPolyFit::derivativesOfCubic()
{
    const std::size_t n = 120;
    const std::vector<float> x = sampleNumbers(n);
    auto f = [](double t) { return 800.0 + 12.0 * t - 0.3 * t * t + 0.002 * t * t * t; };
    std::vector<float> y(n);
    for (std::size_t k = 0; k < n; ++k)
        y[k] = float(f(double(k)));
    // The third argument selects the derivative: 1 and 2 here, compared with 12 - 0.6t + 0.006t^2
    // and -0.6 + 0.012t.
    const std::vector<float> d1 = localPolyFilter(x, y, 1, 15, 3);
    const std::vector<float> d2 = localPolyFilter(x, y, 2, 15, 3);
    QCOMPARE(d1[0], 0.0f); // derivatives leave the ends at 0
    QCOMPARE(d2[n - 1], 0.0f);
    // Skips the same end spans as smoothing with window 15: 7 at the start and 8 at the end.
    for (std::size_t k = 7; k < n - 8; ++k) {
        const double t = double(k);
        QVERIFY(std::fabs(d1[k] - (12.0 - 0.6 * t + 0.006 * t * t)) < 1e-2);
        QVERIFY(std::fabs(d2[k] - (-0.6 + 0.012 * t)) < 1e-3);
    }
    // The third derivative of the cubic is 6 * 0.002 = 0.012 everywhere, so all 10 requested
    // values must match it.
    const std::vector<float> d3 = localPolyFilterRange(x, y, 3, 15, 50, 10, 3);
    for (float v : d3)
        QVERIFY(std::fabs(v - 0.012) < 1e-4);
    // A cubic fit has no fourth derivative, so the three requested values must be exactly zero.
    const std::vector<float> d4 = localPolyFilterRange(x, y, 4, 15, 50, 3, 3);
    QVERIFY(d4 == std::vector<float>(3, 0.0f));
}

// The tests use no widgets or event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestPolyFit)
#include "tst_polyfit.moc"
