#pragma once

#include "signal/doublemap.h"

#include <algorithm>
#include <vector>

// The scrolling window of spectrum columns shared by the points plot and the spectrogram
// store: a batch enters at the right, the oldest column drops out at the left, and the
// window keeps its length. Rotating swaps the maps' node trees instead of copying them.

inline void shiftIntoWindow(std::vector<doubleMap>& window, const doubleMap& column)
{
    if (window.empty())
        return;
    std::rotate(window.begin(), window.begin() + 1, window.end());
    window.back() = column;
}

/// A block longer than the window keeps only its newest window-length columns.
inline void shiftIntoWindow(std::vector<doubleMap>& window, const std::vector<doubleMap>& block)
{
    const size_t k = std::min(block.size(), window.size());
    std::rotate(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(k), window.end());
    std::copy(block.end() - static_cast<std::ptrdiff_t>(k), block.end(), window.end() - static_cast<std::ptrdiff_t>(k));
}

/// `n` empty columns; column i lies at i / pointsPerSecond - seconds (the newest just before 0).
inline void resetWindow(std::vector<doubleMap>& columns, std::vector<double>& time, unsigned int n,
                        unsigned int pointsPerSecond, float seconds)
{
    columns.clear();
    columns.resize(n);
    time.resize(n);
    for (unsigned int i = 0; i < n; ++i)
        time[i] = static_cast<double>(i) / pointsPerSecond - seconds;
}
