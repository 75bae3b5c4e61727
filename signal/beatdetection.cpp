#include "signal/beatdetection.h"

#include "signal/dopplerindices.h"
#include "signal/polyfit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
// Gaps between indices that came from outside (markers, stored lists) may span more than
// an int holds.
long long gap(int from, int to)
{
    return static_cast<long long>(to) - from;
}

bool fitsInt(double v)
{
    return v > double(std::numeric_limits<int>::min()) && v < double(std::numeric_limits<int>::max());
}

void sortByIndex(std::vector<Peak>& peaks)
{
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const Peak& a, const Peak& b) { return a.index < b.index; });
}
}

std::vector<Peak> detectPeaks(const std::vector<float>& envelopeA,
                              const std::vector<float>& envelopeB, double samplePeriod,
                              int window, bool useA)
{
    // The spacing limits below are whole samples per second.
    if (!(samplePeriod > 0.0) || !fitsInt(1.0 / samplePeriod))
        throw std::invalid_argument("detectPeaks: the sample period must be above 0 s and at "
                                    "most one second per int count of samples");
    const std::vector<float>& envelope = useA ? envelopeA : envelopeB;
    const int n = int(envelope.size());
    const int half = window / 2;
    // Too short an envelope leaves no samples between the unsmoothed ends to search.
    if (window < 1 || n - half - 2 < half + 1)
        throw std::runtime_error("Not enough Peaks detected");

    std::vector<float> x(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        x[std::size_t(k)] = float(k);
    const std::vector<float> y = localPolyFilter(x, envelope, 0, unsigned(window), 3);

    double sum = 0.0;
    for (int k = half + 1; k < n; ++k)
        sum += y[std::size_t(k)];
    const float mean = static_cast<float>(sum / double(n - half - 1));
    // The threshold is the mean truncated to a whole number: a mean outside int is no
    // envelope in Hz.
    if (!std::isfinite(mean) || !fitsInt(mean))
        throw std::runtime_error("Not enough Peaks detected");
    const float threshold = float(int(mean));

    const auto spreadBegin = y.begin() + half + 1;
    const auto spreadEnd = y.begin() + (n - half - 1);
    const auto [low, high] = std::minmax_element(spreadBegin, spreadEnd);
    const float spread = (*high - *low) / threshold;
    if (!(spread >= 0.25f))
        throw std::runtime_error("Not enough Peaks detected");

    // Step through the envelope below the threshold two samples at a time, follow a run
    // above it sample by sample, and search runs of seven or more samples for maxima.
    std::vector<Peak> result;
    const int last = n - half;
    int i = half - 1;
    while (i < last) {
        i += 2;
        if (i >= n)
            break;
        if (y[std::size_t(i)] > threshold) {
            int j = i + 1;
            while (j < last && y[std::size_t(j)] > threshold)
                ++j;
            if (j - i > 6)
                findMaximaInRun(x, y, i, j, window, 2, result);
            i = j - 1;
        }
    }
    if (result.size() < 3)
        throw std::runtime_error("Not enough Peaks detected");

    try {
        sortByIndex(result);
        removeAmplitudeOutliers(result);
        filterPeakSpacing(result, int(1.0 / samplePeriod), int(0.3 / samplePeriod));
        if (result.size() > 3) {
            std::vector<int> intervals;
            for (std::size_t k = 0; k + 1 < result.size(); ++k)
                intervals.push_back(result[k + 1].index - result[k].index);
            float deviation = 0.0f;
            const float m = meanStdDev(intervals, &deviation);
            filterPeakSpacing(result, int(m + 2.0f * deviation), int(m - 2.0f * deviation));
        }
        insertTroughs(result, x, y, window);
    } catch (const std::exception&) {
        throw std::runtime_error("Failed to calculate the Peaks");
    }

    sortByIndex(result);
    enforceAlternation(result);
    if (result.size() < 5) {
        result.clear();
        throw std::runtime_error("Not enough peaks");
    }
    return result;
}

bool findMaximaInRun(const std::vector<float>& x, const std::vector<float>& y, int first,
                     int last, int window, int /*order*/, std::vector<Peak>& peaks)
{
    if (first < window / 2 || last >= int(x.size()) - window / 2)
        return true;
    const unsigned count = unsigned(last - first + 1);
    const unsigned w = unsigned(window);
    const std::vector<float> v = localPolyFilterRange(x, y, 0, w, unsigned(first), count, 3);
    const std::vector<float> s1 = localPolyFilterRange(x, y, 1, w, unsigned(first), count, 3);
    const std::vector<float> s2 = localPolyFilterRange(x, y, 2, w, unsigned(first), count, 3);
    const std::vector<float> s3 = localPolyFilterRange(x, y, 3, w, unsigned(first), count, 3);

    for (unsigned k = 1; k < count; ++k) {
        // The slope changes sign between samples first + k - 1 and first + k, and the
        // curve is concave there. A slope of exactly 0 on the far sample counts as
        // changed: a maximum lying on a sample would otherwise fall between two tests.
        const bool turns = s1[k - 1] * s1[k] < 0.0f || (s1[k] == 0.0f && s1[k - 1] > 0.0f);
        if (!(turns && s2[k] < 0.0f))
            continue;
        const float a0 = v[k - 1], a1 = s1[k - 1], a2 = s2[k - 1], a3 = s3[k - 1];
        auto g = [&](float t) { return a0 + a1 * t + a2 * t * t + a3 * t * t * t; };
        float t1 = 0.0f;
        float t2 = 0.0f;
        if (a3 != 0.0f) {
            const double d = 4.0 * double(a2) * a2 - 12.0 * double(a1) * a3;
            if (d < 0.01)
                continue;
            t1 = static_cast<float>((std::sqrt(d) - 2.0 * a2) / (6.0 * a3));
            t2 = static_cast<float>((-2.0 * a2 - std::sqrt(d)) / (6.0 * a3));
        }
        const float t = g(t1) >= g(t2) ? t1 : t2;
        // A nearly flat cubic puts its stationary points arbitrarily far away; those lie
        // outside any envelope (and outside int).
        if (!(std::fabs(t) < 1e6f))
            continue;
        const int index = int(float(first + int(k) - 1) + t);
        const float value = g(t);
        // A stationary point of the cubic far from the run can lie outside the envelope;
        // such an index would be read out of range later.
        if (index > 0 && index < int(x.size()) && value > 0.0f
            && (peaks.empty() || index > peaks.back().index))
            peaks.push_back(Peak{index, value, true});
    }
    return true;
}

void removeAmplitudeOutliers(std::vector<Peak>& peaks)
{
    std::vector<float> values;
    values.reserve(peaks.size());
    for (const Peak& p : peaks)
        values.push_back(p.value);
    float deviation = 0.0f;
    const float m = meanStdDev(values, &deviation);

    std::vector<Peak> kept;
    kept.reserve(peaks.size());
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        if (std::fabs(peaks[k].value - m) <= 2.0f * deviation) {
            kept.push_back(peaks[k]);
        } else if (k + 1 < peaks.size()) {
            kept.push_back(peaks[k + 1]);
            ++k;
        }
    }
    peaks = std::move(kept);
}

int removeIrregularSpacing(std::vector<Peak>& peaks, int maxGap, int minGap)
{
    std::size_t i = 0;
    if (peaks.size() < 2)
        return 0;
    while (i + 1 < peaks.size()) {
        const long long next = gap(peaks[i].index, peaks[i + 1].index);
        if (next > maxGap) {
            peaks.erase(peaks.begin() + std::ptrdiff_t(i));
        } else if (next < minGap) {
            const bool farThird = i + 2 < peaks.size() && gap(peaks[i].index, peaks[i + 2].index) > maxGap;
            peaks.erase(peaks.begin() + std::ptrdiff_t(farThird ? i : i + 1));
        } else {
            ++i;
        }
    }
    return int(i);
}

void filterPeakSpacing(std::vector<Peak>& peaks, int maxGap, int minGap)
{
    removeIrregularSpacing(peaks, maxGap, minGap);

    while (peaks.size() >= 2) {
        const std::size_t n = peaks.size();
        const long long last = gap(peaks[n - 2].index, peaks[n - 1].index);
        if (last > maxGap) {
            peaks.pop_back();
        } else if (last >= minGap) {
            break;
        } else if (n == 2 || gap(peaks[n - 3].index, peaks[n - 1].index) > maxGap) {
            // Two peaks too close with nothing before them to judge by: keep the first.
            peaks.pop_back();
        } else {
            peaks.erase(peaks.end() - 2);
        }
    }

    const int count = int(peaks.size());
    auto bigGapBefore = [&](int k) {
        return gap(peaks[std::size_t(k - 1)].index, peaks[std::size_t(k)].index) > maxGap;
    };
    int i = -1;
    for (int k = 0; k + 1 < count; ++k) {
        if (bigGapBefore(k + 1)) {
            i = k;
            break;
        }
    }
    if (i < 0)
        return;
    int j = i + 1;
    for (int k = count - 1; k > i + 1; --k) {
        if (bigGapBefore(k)) {
            j = k;
            break;
        }
    }
    const int headCount = i + 1;
    const int tailCount = count - j;
    if (headCount <= tailCount)
        peaks.erase(peaks.begin(), peaks.begin() + headCount);
    else
        peaks.erase(peaks.begin() + j, peaks.end());
}

void insertTroughs(std::vector<Peak>& peaks, const std::vector<float>& x,
                   const std::vector<float>& y, int window)
{
    std::size_t i = 0;
    while (i + 1 < peaks.size()) {
        peaks[i].isMax = true;
        peaks[i + 1].isMax = true;
        const int left = peaks[i].index;
        const int right = peaks[i + 1].index;
        if (gap(left, right) < 2 || left < 0 || right > int(y.size())) {
            // No sample lies strictly between the two maxima: nothing to insert.
            ++i;
            continue;
        }
        int lowest = left;
        for (int k = left + 1; k < right; ++k)
            if (y[std::size_t(k)] < y[std::size_t(lowest)])
                lowest = k;

        Peak trough{lowest, y[std::size_t(lowest)], false};
        try {
            const int start = lowest - window / 4;
            if (start >= 0) {
                const std::vector<double> c =
                    polyFit(x, y, unsigned(start), unsigned(int(window * 0.5)), 2, nullptr);
                const float vertex = static_cast<float>(-c[1] / (2.0 * c[2]));
                // Only a fit that opens upwards has a minimum, and only one strictly
                // between the maxima separates them.
                const bool inside = c[2] > 0.0 && vertex > float(left) && vertex < float(right);
                const int index = inside ? int(std::round(vertex)) : lowest;
                if (inside && index > left && index < right) {
                    const double v = vertex;
                    const float value = static_cast<float>(c[0] + c[1] * v + c[2] * v * v);
                    trough = Peak{index, value, false};
                }
            }
        } catch (const std::exception&) {
            // The lowest sample stands in for a fit that cannot be made.
        }
        // Flow that stops in diastole fits to 0 Hz or below, from the fit or the lowest
        // sample alike: one floor, which the indices read as no diastolic flow.
        if (!(trough.value > 0.0f))
            trough.value = kNoDiastolicFlowHz;
        peaks.insert(peaks.begin() + std::ptrdiff_t(i + 1), trough);
        i += 2;
    }
}

void enforceAlternation(std::vector<Peak>& peaks)
{
    auto firstMax = std::find_if(peaks.begin(), peaks.end(), [](const Peak& p) { return p.isMax; });
    peaks.erase(peaks.begin(), firstMax);
    while (!peaks.empty() && !peaks.back().isMax)
        peaks.pop_back();
    if (peaks.empty())
        return;

    std::size_t kept = 1;
    for (std::size_t k = 1; k < peaks.size(); ++k) {
        if (peaks[k].isMax != peaks[kept - 1].isMax)
            peaks[kept++] = peaks[k];
    }
    peaks.resize(kept);
}
