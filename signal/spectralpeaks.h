#pragma once

#include <utility>
#include <vector>

// Readings of one direction's one-sided power spectrum of one batch (nBins = N/2 + 1
// bins, bin k standing for k * binWidth Hz). Free functions without state; they run on
// the audio output thread and allocate nothing (powerPeaks only for its result).

/// (frequency in Hz, power), strongest first.
using PowerPeaks = std::vector<std::pair<float, float>>;

/// 2 * 3 * ... * n in 32-bit unsigned arithmetic, 1 for n < 2; exact up to n = 12.
unsigned factorial(unsigned n);

/// The highest Doppler frequency in Hz at which minRun + 1 consecutive bins stand above
/// the noise threshold, as the power centroid of the three bins around the top of that
/// stretch; 0 when there is none, for a silent spectrum and for fewer than 3 bins.
/// `refine` lowers the confidence until `trials` Bernoulli trials would detect the signal.
float maxFrequency(const std::vector<float>& power, int trials, int minRun, float confidence,
                   bool refine, float binWidth);

/// `count` (at most nBins) entries: for each low bin i, the power centroid frequency of
/// bins i and i + 1 with the power of bin i, strongest first.
PowerPeaks powerPeaks(const std::vector<float>& power, unsigned short count, float binWidth);
