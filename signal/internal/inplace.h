#pragma once

#include "signal/spectralpeaks.h"

#include <vector>

// Allocation-free forms of the public by-value functions, for the per-batch path. Each
// writes into storage the caller sized beforehand; results are identical to the public
// forms, which are built on these.

/// out.size() must be re.size() / 2 + 1.
void powerSpectrumInto(const std::vector<float>& re, const std::vector<float>& im,
                       std::vector<float>& out);

/// Resizes `out` to min(count, nBins) entries, without allocating once it has that capacity.
void powerPeaksInto(const std::vector<float>& power, unsigned short count, float binWidth,
                    PowerPeaks& out);

void onePoleFilterInPlace(std::vector<float>& x, float cutoff, int mode);
/// The same filter on two channels at once.
void onePoleFilterPairInPlace(std::vector<float>& x1, std::vector<float>& x2, float cutoff, int mode);

/// The detection confidence with `digits` nines (0.999 for 3); 0 gives 0.9, -1 gives 0.8.
float confidenceFromDigits(int digits);

/// The factor of the symmetric Hann window at sample k of n (n >= 2).
float hannFactor(std::size_t k, std::size_t n);
