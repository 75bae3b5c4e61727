/*
 * Least-squares polynomial fitting through the normal equations. fitCentred sums the augmented
 * matrix in distances from the window's middle sample and solves it with backSubstitution, which
 * scales each row and runs forwardElimination before solving upward. polyFit re-expands the
 * centred coefficients in the absolute x and can report the residual standard error; the local
 * filters fit a sliding window per sample and read the centred polynomial or a derivative there.
 */
#include "signal/polyfit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// A local fit: coefficients in the distance from `centre`, the window's middle sample.
struct CentredFit {
    std::vector<double> coefficients;
    double centre = 0.0;
};

// The normal equations are formed in the distance from the window's middle sample: in
// the absolute sample number they lose every digit beyond sample ~1000 (a whole file's
// envelope). Returns no coefficients when count < order + 1.
CentredFit fitCentred(const std::vector<float>& x, const std::vector<float>& y, unsigned start,
                      unsigned count, int order)
{
    const unsigned terms = unsigned(std::max(order + 1, 0));
    if (count < terms)
        return {};
    const std::size_t end = std::size_t(start) + count;
    if (end > x.size() || end > y.size())
        throw std::out_of_range("polyFit: the fit window reaches outside the samples");

    // For start 10 and count 5 the centre is x[12]; an even count takes the later of the two
    // middle samples.
    const double centre = x[start + count / 2];
    Matrix2D m(terms, terms + 1);
    for (std::size_t j = start; j < end; ++j) {
        const double xj = double(x[j]) - centre;
        double rowPower = 1.0; // x^r
        for (unsigned r = 0; r < terms; ++r) {
            // Row r, column c accumulates the sum of x^(r+c), and the last column the sum of
            // y·x^r.
            double power = rowPower; // x^(r + c)
            for (unsigned c = 0; c < terms; ++c) {
                m[r][c] += power;
                power *= xj;
            }
            m[r][terms] += double(y[j]) * rowPower;
            rowPower *= xj;
        }
    }
    return {backSubstitution(m), centre};
}

// Value or derivative of the cubic part of c (padded with zeros to four) at b.
double evaluate(const std::vector<double>& coefficients, int derivative, double b)
{
    double c[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < 4 && k < coefficients.size(); ++k)
        c[k] = coefficients[k];
    switch (derivative) {
    case 0: return c[0] + c[1] * b + c[2] * b * b + c[3] * b * b * b;
    case 1: return c[1] + 2.0 * c[2] * b + 3.0 * c[3] * b * b;
    case 2: return 2.0 * c[2] + 6.0 * c[3] * b;
    case 3: return 6.0 * c[3];
    default: return 0.0;
    }
}
}

std::vector<double> polyFit(const std::vector<float>& x, const std::vector<float>& y,
                            unsigned start, unsigned count, int order, float* residual)
{
    const unsigned terms = unsigned(std::max(order + 1, 0));
    // Too few samples give order + 1 zeros and a residual of 1e-10 rather than an error.
    if (count < terms) {
        if (residual)
            *residual = 1e-10f;
        return std::vector<double>(terms, 0.0);
    }
    const CentredFit fit = fitCentred(x, y, start, count, order);

    // Coefficients of the absolute sample number: c_j = sum over k >= j of
    // local_k * C(k, j) * (-centre)^(k - j).
    std::vector<double> c(terms, 0.0);
    for (unsigned k = 0; k < terms; ++k) {
        double binomial = 1.0; // C(k, j), built from j = k downwards
        double shift = 1.0;    // (-centre)^(k - j)
        // j counts down from k, so binomial starts at C(k,k) = 1 and each step forms C(k,j-1);
        // e.g. k = 2, centre 5 adds l2, -10·l2 and 25·l2 to c2, c1 and c0, the expansion of l2·(x
        // - 5)^2.
        for (unsigned j = k + 1; j-- > 0;) {
            c[j] += fit.coefficients[k] * binomial * shift;
            binomial = binomial * j / double(k - j + 1);
            shift *= -fit.centre;
        }
    }
    const std::size_t end = std::size_t(start) + count;

    if (residual) {
        // The residual is the root mean square error over count - terms degrees of freedom; a fit
        // with no spare samples reports 1e-10.
        if (terms < count) {
            double sum = 0.0;
            for (std::size_t j = start; j < end; ++j) {
                float p = 0.0f;
                for (std::size_t k = c.size(); k-- > 0;)
                    p = static_cast<float>(double(p) * x[j] + c[k]);
                const double e = double(y[j]) - p;
                sum += e * e;
            }
            *residual = static_cast<float>(std::sqrt(sum / double(count - terms)));
        } else {
            *residual = 1e-10f;
        }
    }
    return c;
}

void forwardElimination(Matrix2D& m)
{
    const unsigned n = m.rows();
    const unsigned cols = m.cols();
    // Partial pivoting swaps up the row with the largest magnitude in column i; entries below the
    // pivot are not zeroed, because back substitution reads only the diagonal and above.
    for (unsigned i = 0; i + 1 < n; ++i) {
        unsigned pivot = i;
        for (unsigned p = i + 1; p < n; ++p)
            if (std::fabs(m[p][i]) > std::fabs(m[pivot][i]))
                pivot = p;
        if (pivot != i)
            for (unsigned k = i; k < cols; ++k)
                std::swap(m[i][k], m[pivot][k]);
        for (unsigned r = i + 1; r < n; ++r) {
            if (m[r][i] == 0.0)
                continue;
            const double factor = m[r][i] / m[i][i];
            for (unsigned k = i + 1; k < cols; ++k)
                m[r][k] -= factor * m[i][k];
        }
    }
}

std::vector<double> backSubstitution(Matrix2D& m)
{
    const unsigned n = m.rows();
    for (unsigned r = 0; r < n; ++r) {
        // Dividing each row, right-hand side included, by its largest magnitude puts the pivot
        // comparison on one scale without changing the solution; an all-zero row is left alone.
        double largest = 0.0;
        for (double v : m[r])
            largest = std::max(largest, std::fabs(v));
        if (largest != 0.0)
            for (double& v : m[r])
                v /= largest;
    }
    forwardElimination(m);

    std::vector<double> c(n, 0.0);
    // A zero pivot here gives an infinite or NaN coefficient rather than an exception.
    c[n - 1] = m[n - 1][n] / m[n - 1][n - 1];
    for (unsigned r = n - 1; r-- > 0;) {
        double sum = 0.0;
        for (unsigned k = r + 1; k < n; ++k)
            sum += m[r][k] * c[k];
        c[r] = (m[r][n] - sum) / m[r][r];
    }
    return c;
}

std::vector<float> localPolyFilterRange(const std::vector<float>& x, const std::vector<float>& y,
                                        int derivative, unsigned window, unsigned start,
                                        unsigned count, int order)
{
    std::vector<float> out(count, 0.0f);
    for (unsigned k = 0; k < count; ++k) {
        const unsigned j = start + k;
        // The window starts window/2 samples before j, so j must be at least window/2; fitCentred
        // checks the far end.
        if (j < window / 2 || j >= x.size())
            throw std::out_of_range("localPolyFilterRange: the fit window reaches outside the samples");
        const CentredFit fit = fitCentred(x, y, j - window / 2, window, order);
        // j is always the window's middle sample, so b is 0 and evaluate returns c[0], c[1],
        // 2·c[2] or 6·c[3].
        out[k] = static_cast<float>(evaluate(fit.coefficients, derivative, x[j] - fit.centre));
    }
    return out;
}

std::vector<float> localPolyFilter(const std::vector<float>& x, const std::vector<float>& y,
                                   int derivative, unsigned window, int order)
{
    const std::size_t n = std::min(x.size(), y.size());
    const std::size_t half = window / 2;
    std::vector<float> out(x.size(), 0.0f);
    // Raw y fills the first window/2 and last window positions; the loop below overwrites those it
    // can centre a window on, while derivatives leave the edges at 0.
    if (derivative == 0) {
        if (window > 1)
            std::copy_n(y.begin(), std::min(half, n), out.begin());
        if (window > 0 && window <= n)
            std::copy_n(y.begin() + std::ptrdiff_t(n - window), window,
                        out.begin() + std::ptrdiff_t(n - window));
    }
    // Centres run from window/2 to n - window - 1 + window/2; e.g. n = 10, window 5 gives centres
    // 2 to 6.
    for (std::size_t i = 0; i + window < n; ++i) {
        const std::size_t centre = i + half;
        CentredFit fit;
        try {
            fit = fitCentred(x, y, unsigned(i), window, order);
        } catch (const std::exception&) {
        }
        // A failed fit and one with too few samples count as zeros.
        const std::vector<double>& c = fit.coefficients;
        const double b = double(x[centre]) - fit.centre;
        if (derivative == 0) {
            double p = 0.0;
            // Horner's rule over every coefficient, so orders above 3 count here, unlike in
            // evaluate.
            for (std::size_t k = c.size(); k-- > 0;)
                p = p * b + c[k];
            out[centre] = static_cast<float>(p);
        } else if (derivative == 1 || derivative == 2) {
            // Only the first and second derivatives are produced; any other derivative leaves
            // zeros.
            out[centre] = static_cast<float>(evaluate(c, derivative, b));
        }
    }
    return out;
}
