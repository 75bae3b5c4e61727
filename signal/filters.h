#pragma once

#include <vector>

// Small filters of the signal path. Free functions without state; any thread.

/// Multiplies x by the symmetric Hann window (zero at both ends); fewer than 2 values
/// are left alone.
void applyHannWindow(std::vector<float>& x);

/// One-pole filter with cutoff = corner frequency / sample rate. mode 1: low-pass,
/// mode 0: high-pass, other: a decaying copy of the first sample.
std::vector<float> onePoleFilter(std::vector<float> x, float cutoff, int mode);

/// One second-order notch section; coefficients normalised by a0.
struct NotchFilter {
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double cosW = 0.0;
    double sinW = 0.0;
    double alpha = 0.0;
};

/// Notch at `frequency` (f / sample rate, clamped to [1e-6, 0.499]) of quality q (>= 1e-5).
NotchFilter designNotch(double frequency, double q);

/// The next output of four cascaded one-pole low-pass stages with pole a, when v[n-1] is
/// the new input and v[n-2] .. v[n-5] are the four previous outputs, newest first.
/// Fewer than 5 values give v[0] (0 for none).
double fourPoleLowPassStep(const std::vector<float>& v, double a);
