#pragma once

#include "signal/peak.h"

#include <vector>

/// The Doppler indices of a measurement; -1 where not computed.
struct DopplerIndices {
    float ri = -1.0f;        ///< Resistance Index (S - D) / S
    float pi = -1.0f;        ///< Pulsatility Index (S - D) / mean
    float sdRatio = -1.0f;   ///< S / D
    float heartRate = -1.0f; ///< beats per minute
    int outcome = -1;        ///< no management outcome
};

// Pure functions over an alternating peak list from detectPeaks (or from markers the
// examiner placed); GUI thread, the statistics helpers also on the audio thread.

/// The steadiest run of `beats` beats: positions of its first and last maximum in
/// *first and *last. Reads envelopeB when useSecond is set, else envelopeA. Throws
/// std::runtime_error when a peak index lies outside the envelope.
void findBestWindow(const std::vector<float>& envelopeA, const std::vector<float>& envelopeB,
                    const std::vector<Peak>& peaks, int* first, int* last, int beats,
                    bool useSecond);

/// RI, PI, S/D and heart rate over the maxima at positions first .. last (step 2) of peaks,
/// each with the trough after it; reads envelopeA when useA is set, else envelopeB.
/// samplePeriod in seconds. A trough at or below kNoDiastolicFlowHz counts as D = 0 (RI 1
/// for that beat); S/D then has no finite value and is -1. Throws std::runtime_error "Right peak index should be higher
/// than the left peak index" when last < first, and when the positions first - 1 ..
/// last + 1 or their indices lie outside the list or the envelope.
DopplerIndices computeIndices(const std::vector<float>& envelopeA,
                              const std::vector<float>& envelopeB, const std::vector<Peak>& peaks,
                              double samplePeriod, int first, int last, bool useA);

/// RI and S/D of a systolic and a diastolic value set by hand; -1 unless s >= d > 0.
DopplerIndices indicesFromSystoleDiastole(float s, float d);

/// Reclassifies the peaks around their mean value and prunes them to alternate; true when
/// at least seven alternating entries remain. Fewer than seven peaks are left untouched.
bool hasAlternatingPattern(std::vector<Peak>& peaks);

/// The mean (0 for no values).
float mean(std::vector<float> values);
/// The mean, and the sample standard deviation into *stdDev (0 for fewer than two values).
float meanStdDev(std::vector<float> values, float* stdDev);
float meanStdDev(std::vector<int> values, float* stdDev);
