/*
 * Stateless filters: a symmetric Hann window, a one-pole recursion run in place on one or two
 * channels with coefficients from onePoleCoefficients, a notch coefficient designer, and one
 * output step of a four-pole low-pass cascade.
 */
#include "signal/filters.h"

#include "signal/internal/inplace.h"

#include <algorithm>
#include <cmath>

float hannFactor(std::size_t k, std::size_t n)
{
    // Dividing by n - 1 makes the window symmetric, zero at both ends: n = 5 gives 0, 0.5, 1, 0.5,
    // 0.
    const float step = static_cast<float>(2.0 * M_PI / double(n - 1));
    return static_cast<float>(0.5 * (1.0f - std::cos(float(k) * step)));
}

void applyHannWindow(std::vector<float>& x)
{
    if (x.size() < 2)
        return;
    for (std::size_t k = 0; k < x.size(); ++k)
        x[k] *= hannFactor(k, x.size());
}

namespace {
struct OnePole {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
};

OnePole onePoleCoefficients(float cutoff, int mode)
{
    OnePole f;
    // The pole a is exp(-2π·cutoff), e.g. cutoff 0.0025 gives a ≈ 0.9844; mode 1 has unity gain at
    // DC, mode 0 a zero at DC and unity gain at Nyquist, and any other mode leaves b and c at 0.
    f.a = static_cast<float>(std::exp(-2.0 * M_PI * double(cutoff)));
    if (mode == 1) {
        f.b = 1.0f - f.a;
    } else if (mode == 0) {
        f.b = (1.0f + f.a) * 0.5f;
        f.c = -f.b;
    }
    return f;
}
}

void onePoleFilterInPlace(std::vector<float>& x, float cutoff, int mode)
{
    if (x.empty())
        return;
    const OnePole f = onePoleCoefficients(cutoff, mode);
    // x[0] passes through unchanged and seeds both histories, so the low-pass starts in steady
    // state on a constant input.
    float previousInput = x[0];
    float previousOutput = x[0];
    for (std::size_t k = 1; k < x.size(); ++k) {
        const float input = x[k];
        previousOutput = f.c * previousInput + f.b * input + f.a * previousOutput;
        previousInput = input;
        x[k] = previousOutput;
    }
}

void onePoleFilterPairInPlace(std::vector<float>& x1, std::vector<float>& x2, float cutoff, int mode)
{
    // Unequal or empty inputs fall back to filtering each channel on its own.
    if (x1.size() != x2.size() || x1.empty()) {
        onePoleFilterInPlace(x1, cutoff, mode);
        onePoleFilterInPlace(x2, cutoff, mode);
        return;
    }
    // Two independent recursions in one loop, so each hides the other's latency.
    const OnePole f = onePoleCoefficients(cutoff, mode);
    float in1 = x1[0], out1 = x1[0];
    float in2 = x2[0], out2 = x2[0];
    for (std::size_t k = 1; k < x1.size(); ++k) {
        const float next1 = x1[k];
        const float next2 = x2[k];
        out1 = f.c * in1 + f.b * next1 + f.a * out1;
        out2 = f.c * in2 + f.b * next2 + f.a * out2;
        in1 = next1;
        in2 = next2;
        x1[k] = out1;
        x2[k] = out2;
    }
}

std::vector<float> onePoleFilter(std::vector<float> x, float cutoff, int mode)
{
    onePoleFilterInPlace(x, cutoff, mode);
    return x;
}

NotchFilter designNotch(double frequency, double q)
{
    // Clamping keeps w strictly between 0 and π, so sin w and the bandwidth term alpha stay
    // positive; a1 equals b1 because poles and zeros share the angle w.
    frequency = std::clamp(frequency, 1e-6, 0.499);
    q = std::max(q, 1e-5);
    NotchFilter n;
    const double w = 2.0 * M_PI * frequency;
    n.cosW = std::cos(w);
    n.sinW = std::sin(w);
    n.alpha = n.sinW / (2.0 * q);
    const double g = 1.0 / (1.0 + n.alpha);
    n.b0 = g;
    n.b2 = g;
    n.b1 = -2.0 * n.cosW * g;
    n.a1 = n.b1;
    n.a2 = (1.0 - n.alpha) * g;
    return n;
}

double fourPoleLowPassStep(const std::vector<float>& v, double a)
{
    const std::size_t n = v.size();
    if (n < 5)
        return n == 0 ? 0.0 : v[0];
    const double a2 = a * a;
    const double a3 = a2 * a;
    const double a4 = a3 * a;
    // The weights 4, -6, 4, -1 are the expansion of (1 - a z^-1)^4, the cascade's feedback; a = 0
    // returns the new input unchanged.
    const double oneMinusA = 1.0 - a;
    return std::pow(oneMinusA, 4) * v[n - 1] + 4.0 * a * v[n - 2] - 6.0 * a2 * v[n - 3]
        + 4.0 * a3 * v[n - 4] - a4 * v[n - 5];
}
