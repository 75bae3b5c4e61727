#pragma once

#include "signal/matrix2d.h"

#include <vector>

// Least-squares polynomial fits over envelope samples. The abscissa x is the absolute
// sample number (0, 1, 2, ...), so the fitted polynomials are in that number, not in a
// centred variable. Pure functions; GUI thread.

/// Coefficients (lowest order first, order + 1 of them) of the fit to samples start ..
/// start + count - 1; order + 1 zeros when count < order + 1. Throws std::out_of_range
/// when the samples reach outside x or y. residual (may be null) receives the standard
/// error of the fit.
std::vector<double> polyFit(const std::vector<float>& x, const std::vector<float>& y,
                            unsigned start, unsigned count, int order, float* residual);

/// Solves the augmented system m (n rows, n + 1 columns) after scaling each row by its
/// largest entry and eliminating; m is changed.
std::vector<double> backSubstitution(Matrix2D& m);
/// Gaussian elimination with partial pivoting; the pivot column itself is left as it is.
void forwardElimination(Matrix2D& m);

/// Local polynomial (Savitzky-Golay) smoothing (derivative 0) or derivative 1 or 2 at
/// every sample; the first window/2 and last window - window/2 samples keep y (derivative
/// 0) or 0.
std::vector<float> localPolyFilter(const std::vector<float>& x, const std::vector<float>& y,
                                   int derivative, unsigned window, int order);
/// The local fit's value or derivative 1, 2 or 3 at samples start .. start + count - 1,
/// each fitted on the window centred on it. Throws std::out_of_range when a window
/// reaches outside the samples.
std::vector<float> localPolyFilterRange(const std::vector<float>& x, const std::vector<float>& y,
                                        int derivative, unsigned window, unsigned start,
                                        unsigned count, int order);
