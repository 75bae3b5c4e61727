#include "signal/dopplerindices.h"

#include "signal/beatdetection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

float mean(std::vector<float> values)
{
    if (values.empty())
        return 0.0f;
    double sum = 0.0;
    for (float v : values)
        sum += v;
    return static_cast<float>(sum / double(values.size()));
}

namespace {
// The deviation is summed from the distances to the mean in double. The sum of squares
// minus count * mean * mean (in float) cancels away at the envelope's scale: maxima near
// 2000 Hz spread by 0.7 Hz gave 0, and the outlier filter then dropped every other beat.
template <typename T>
float meanAndDeviation(const std::vector<T>& values, float* stdDev)
{
    double sum = 0.0;
    for (T v : values)
        sum += double(v);
    const double exactMean = values.empty() ? 0.0 : sum / double(values.size());
    float deviation = 0.0f;
    if (values.size() >= 2) {
        double squares = 0.0;
        for (T v : values)
            squares += (double(v) - exactMean) * (double(v) - exactMean);
        deviation = static_cast<float>(std::sqrt(squares / double(values.size() - 1)));
    }
    if (stdDev)
        *stdDev = deviation;
    return static_cast<float>(exactMean);
}

const std::vector<float>& chosen(const std::vector<float>& a, const std::vector<float>& b, bool useA)
{
    return useA ? a : b;
}

void requireInside(const std::vector<float>& envelope, int index)
{
    if (index < 0 || std::size_t(index) >= envelope.size())
        throw std::runtime_error("Peak index " + std::to_string(index) + " lies outside the envelope of "
                                 + std::to_string(envelope.size()) + " samples");
}

// The mean envelope value between samples a < b, by the trapezoid rule.
float meanEnvelope(const std::vector<float>& env, int a, int b, double samplePeriod)
{
    float area = 0.0f;
    for (int k = a; k < b; ++k)
        area += static_cast<float>((env[std::size_t(k)] + env[std::size_t(k + 1)]) * samplePeriod * 0.5);
    return area / static_cast<float>(std::abs(b - a) * samplePeriod);
}
}

namespace {
// A beat that the amplitude filter removed leaves one interval between maxima about twice
// the usual. The steadiness score does not see it, and a window across it reads the heart
// rate up to a third low; so such windows lose to any window of evenly spaced beats.
constexpr float kBeatGapFactor = 1.5f;

// Marker lists reach here with any int indices: their differences are taken in 64 bits.
float medianMaximaInterval(const std::vector<Peak>& peaks)
{
    std::vector<long long> intervals;
    bool seen = false;
    int previous = 0;
    for (const Peak& peak : peaks) {
        if (!peak.isMax)
            continue;
        if (seen)
            intervals.push_back(static_cast<long long>(peak.index) - previous);
        previous = peak.index;
        seen = true;
    }
    if (intervals.empty())
        return 0.0f;
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    return float(intervals[intervals.size() / 2]);
}

bool spansBeatGap(const std::vector<Peak>& peaks, int first, int beats, float gapLimit)
{
    for (int k = first; k < first + 2 * (beats - 1); k += 2) {
        const long long interval = static_cast<long long>(peaks[std::size_t(k + 2)].index)
            - peaks[std::size_t(k)].index;
        if (float(interval) > gapLimit)
            return true;
    }
    return false;
}

// A trough at the floor that beat detection gives stopped flow stands for D = 0.
float diastole(float value)
{
    return value <= kNoDiastolicFlowHz ? 0.0f : value;
}

// S/D over a beat without diastolic flow has no finite value: reported as not computed.
float finiteOrNone(float ratio)
{
    return std::isfinite(ratio) ? ratio : -1.0f;
}
}

float meanStdDev(std::vector<float> values, float* stdDev)
{
    return meanAndDeviation(values, stdDev);
}

float meanStdDev(std::vector<int> values, float* stdDev)
{
    return meanAndDeviation(values, stdDev);
}

void findBestWindow(const std::vector<float>& envelopeA, const std::vector<float>& envelopeB,
                    const std::vector<Peak>& peaks, int* first, int* last, int beats,
                    bool useSecond)
{
    const std::vector<float>& env = chosen(envelopeB, envelopeA, useSecond);
    const int count = int(peaks.size());
    const float gapLimit = kBeatGapFactor * medianMaximaInterval(peaks);
    *first = 2;
    float best = FLT_MAX;
    int evenFirst = -1;
    float evenBest = FLT_MAX;
    for (int i = 2; i < count - 2 * beats; i += 2) {
        std::vector<float> maxima;
        for (int k = i; k <= i + 2 * (beats - 1); k += 2)
            maxima.push_back(peaks[std::size_t(k)].value);
        const int from = peaks[std::size_t(i)].index;
        const int to = peaks[std::size_t(i + 2 * beats - 2)].index;
        requireInside(env, from);
        requireInside(env, to);
        std::vector<float> samples;
        for (int k = from; k <= to; ++k)
            samples.push_back(env[std::size_t(k)]);
        float s1 = 0.0f;
        float s2 = 0.0f;
        meanStdDev(maxima, &s1);
        meanStdDev(samples, &s2);
        const float score = s1 + s2;
        if (score <= best) {
            best = score;
            *first = i;
        }
        if (score <= evenBest && !spansBeatGap(peaks, i, beats, gapLimit)) {
            evenBest = score;
            evenFirst = i;
        }
    }
    if (evenFirst >= 0)
        *first = evenFirst;
    // Compared as unsigned, as stored lists rely on: a list of fewer than three peaks
    // gives the window's own end.
    *last = int(std::min(unsigned(*first + 2 * beats - 2), unsigned(count - 3)));
}

DopplerIndices computeIndices(const std::vector<float>& envelopeA,
                              const std::vector<float>& envelopeB, const std::vector<Peak>& peaks,
                              double samplePeriod, int first, int last, bool useA)
{
    if (last < first)
        throw std::runtime_error("Right peak index should be higher than the left peak index");
    // The positions come from markers as well as from the detector: check every one that
    // is read, and every envelope sample behind them.
    if (first < 1 || std::size_t(last) + 1 >= peaks.size())
        throw std::runtime_error("Peak positions " + std::to_string(first) + " to " + std::to_string(last)
                                 + " need a trough on each side in a list of "
                                 + std::to_string(peaks.size()) + " peaks");
    const std::vector<float>& env = chosen(envelopeA, envelopeB, useA);
    for (const Peak& p : peaks)
        requireInside(env, p.index);

    auto index = [&](int position) { return peaks[std::size_t(position)].index; };
    auto value = [&](int position) { return peaks[std::size_t(position)].value; };

    DopplerIndices result;
    if (first < last) {
        const int h = (last - first) / 2;
        float ri = 0.0f, pi = 0.0f, sd = 0.0f;
        for (int k = 0; k <= h; ++k) {
            const float s = value(first + 2 * k);
            const float d = diastole(value(first + 2 * k + 1));
            const float e = meanEnvelope(env, index(first + 2 * k - 1), index(first + 2 * k + 1), samplePeriod);
            ri += (s - d) / s;
            pi += (s - d) / e;
            sd += s / d;
        }
        const float beats = float(h + 1);
        result.ri = ri / beats;
        result.pi = pi / beats;
        result.sdRatio = finiteOrNone(sd / beats);
        // The mean beat interval in floating point: an integer division would truncate it
        // and bias the rate upwards. One position apart spans no whole beat: no rate.
        if (h > 0) {
            const double interval = double(index(last) - index(first)) / double(h);
            result.heartRate = static_cast<float>(60.0 / (interval * samplePeriod));
        }
    } else {
        const float e = meanEnvelope(env, index(last - 1), index(last + 1), samplePeriod);
        std::vector<float> maxima, troughs, intervals;
        int previousMax = -1;
        for (const Peak& p : peaks) {
            if (p.isMax) {
                maxima.push_back(p.value);
                if (previousMax >= 0)
                    intervals.push_back(float(p.index - previousMax));
                previousMax = p.index;
            } else {
                troughs.push_back(p.value);
            }
        }
        const float mS = mean(maxima);
        const float mD = diastole(mean(troughs));
        result.ri = (mS - mD) / mS;
        result.pi = (mS - mD) / e;
        result.sdRatio = finiteOrNone(mS / mD);
        result.heartRate = static_cast<float>(60.0 / (double(mean(intervals)) * samplePeriod));
    }
    result.outcome = -1;
    return result;
}

DopplerIndices indicesFromSystoleDiastole(float s, float d)
{
    DopplerIndices result;
    if (s >= d && d > 0.0f) {
        result.ri = (s - d) / s;
        result.sdRatio = s / d;
    }
    return result;
}

bool hasAlternatingPattern(std::vector<Peak>& peaks)
{
    if (peaks.size() < 7)
        return false;
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const Peak& a, const Peak& b) { return a.index < b.index; });
    float sum = 0.0f;
    for (const Peak& p : peaks)
        sum += p.value;
    const float m = sum / float(peaks.size());
    for (Peak& p : peaks)
        p.isMax = p.value >= m;
    enforceAlternation(peaks);
    if (peaks.size() < 7)
        return false;
    for (std::size_t k = 0; k < peaks.size(); ++k)
        if (peaks[k].isMax != (k % 2 == 0 ? peaks[0].isMax : !peaks[0].isMax))
            return false;
    return true;
}
