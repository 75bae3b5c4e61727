#include "signal/spectralpeaks.h"

#include "signal/internal/inplace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

unsigned factorial(unsigned n)
{
    unsigned product = 1;
    for (unsigned k = 2; k <= n; ++k)
        product *= k;
    return product;
}

namespace {
// C(n, j) exactly: the running product is a whole binomial coefficient after every step,
// so this equals factorial(n) / factorial(n - j) / factorial(j) for n <= 12 and does not
// overflow beyond it.
double binomial(int n, int j)
{
    double c = 1.0;
    for (int k = 1; k <= j; ++k)
        c = c * (n - j + k) / k;
    return c;
}

// Bernoulli confidence adaptation: lowers the confidence until at least minRun of
// `trials` bins would pass the threshold with probability 0.99. Returns the new t0.
double refineThreshold(double t0, double noise, double factor, int trials, int minRun,
                       float confidence)
{
    // With minRun above trials no confidence can satisfy the test; keep t0.
    if (minRun > trials || trials < 0)
        return t0;
    const double n = std::pow(10.0, factor / 10.0) + 1.0;
    for (;;) {
        const double base = std::exp(std::log(1.0 - double(confidence)) / n);
        double s = 0.0;
        for (int j = std::max(minRun, 0); j <= trials; ++j)
            s += binomial(trials, j) * std::pow(base, j) * std::pow(1.0 - base, trials - j);
        if (s >= 0.99 || confidence <= 0.0f)
            return t0;
        confidence = confidence * 0.99f;
        t0 = -double(std::log(1.0f - confidence)) * noise;
    }
}
}

float maxFrequency(const std::vector<float>& power, int trials, int minRun, float confidence,
                   bool refine, float binWidth)
{
    // Fewer than 3 bins leave no noise band to measure.
    if (power.size() < 3)
        return 0.0f;
    const std::uint16_t m = static_cast<std::uint16_t>(power.size() - 1);
    const std::uint16_t k = static_cast<std::uint16_t>(int(0.75 * m));

    double noiseSum = 0.0;
    for (int b = m - k + 1; b <= m; ++b)
        noiseSum += power[b];
    const double noise = noiseSum / k;
    if (noise == 0.0)
        return 0.0f;

    double t0 = -double(std::log(1.0f - confidence)) * noise;

    double lowSum = 0.0;
    for (int b = 0; b < m; ++b)
        lowSum += power[b];
    const double ratio = lowSum / m / noise - 1.0;
    // A ratio up to about 1.12 gives a factor below 1 (0 at ratio 1), a threshold under
    // the noise floor, and noise reads as the top of the spectrum: the threshold never
    // goes below t0 itself.
    double factor = ratio > 0.0 ? 20.0 * std::log10(ratio) : 1.0;
    if (factor < 1.0)
        factor = 1.0;

    if (refine)
        t0 = refineThreshold(t0, noise, factor, trials, minRun, confidence);
    const double threshold = factor * t0;

    int run = 0;
    int top = -1;
    for (int b = m; b >= 1; --b) {
        if (double(power[b]) <= threshold) {
            run = 0;
        } else if (run >= minRun) {
            top = b + run;
            break;
        } else {
            ++run;
        }
    }
    if (top < 0)
        return 0.0f;
    while (top >= m)
        --top;

    float weighted = 0.0f;
    float sum = 0.0f;
    for (int b = top - 1; b <= top + 1; ++b) {
        weighted += float(b) * power[b] * binWidth;
        sum += power[b];
    }
    return sum == 0.0f ? 0.0f : weighted / sum;
}

void powerPeaksInto(const std::vector<float>& power, unsigned short count, float binWidth,
                    PowerPeaks& out)
{
    auto binFrequency = [binWidth](std::size_t k) {
        // The two lowest bins sit at 0.5 and 1.5 bin widths, not at 0 and 1.
        return k == 0 ? 0.5f * binWidth : k == 1 ? 1.5f * binWidth : float(k) * binWidth;
    };
    // Never read past the spectrum: a short spectrum gives fewer entries, and its last
    // bin has no upper neighbour to share a centroid with.
    const std::size_t n = std::min<std::size_t>(count, power.size());
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        float frequency = binFrequency(i);
        if (i + 1 < power.size()) {
            const float sum = power[i] + power[i + 1];
            if (sum != 0.0f)
                frequency = (power[i] * binFrequency(i) + power[i + 1] * binFrequency(i + 1)) / sum;
        }
        out[i] = {frequency, power[i]};
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
}

PowerPeaks powerPeaks(const std::vector<float>& power, unsigned short count, float binWidth)
{
    PowerPeaks out;
    powerPeaksInto(power, count, binWidth, out);
    return out;
}
