#pragma once

#include "signal/peak.h"

#include <vector>

// Beat detection on a maximum-frequency envelope (one value per batch). Pure functions;
// GUI thread. Failures are std::runtime_error with the texts
//   "Not enough Peaks detected"     too little spread, or fewer than 3 maxima
//   "Failed to calculate the Peaks" any failure while cleaning the maxima
//   "Not enough peaks"              fewer than 5 alternating entries in the end

/// The value a trough is given when its fit or its lowest sample reaches 0 Hz or below. A
/// trough at or below it means the flow stopped in diastole (absent end-diastolic flow).
constexpr float kNoDiastolicFlowHz = 1.0f;

/// Systolic maxima and the diastolic troughs between them, sorted by index, alternating,
/// starting and ending with a maximum (at least five entries). Searches envelopeA when
/// useA is set, else envelopeB; samplePeriod in seconds; window in samples (15).
/// std::invalid_argument when samplePeriod is not above 0 or so short that one second
/// holds more samples than an int counts; "Not enough Peaks detected" when the envelope's
/// mean is not a finite number of Hz within int.
std::vector<Peak> detectPeaks(const std::vector<float>& envelopeA,
                              const std::vector<float>& envelopeB, double samplePeriod,
                              int window, bool useA);

/// Appends the maxima of the local cubic inside the run first .. last (samples above the
/// threshold) to peaks, keeping their indices increasing. Always true; order is unused.
bool findMaximaInRun(const std::vector<float>& x, const std::vector<float>& y, int first,
                     int last, int window, int order, std::vector<Peak>& peaks);

/// Drops values more than two standard deviations from the mean; the peak after a
/// dropped one is kept without being tested.
void removeAmplitudeOutliers(std::vector<Peak>& peaks);
/// Removes peaks whose gap to the next is above maxGap or below minGap (in samples; gaps
/// of any two int indices are compared without overflow).
/// Returns the position where the walk ended.
int removeIrregularSpacing(std::vector<Peak>& peaks, int maxGap, int minGap);
/// removeIrregularSpacing, then trims the end, then drops the smaller side of a gap above
/// maxGap.
void filterPeakSpacing(std::vector<Peak>& peaks, int maxGap, int minGap);
/// Marks every entry a maximum and inserts a trough between each pair: the vertex of a
/// quadratic fitted around the lowest sample when it opens upwards and lies strictly
/// between the two maxima, else that lowest sample itself. A trough at or below 0 Hz gets
/// kNoDiastolicFlowHz.
void insertTroughs(std::vector<Peak>& peaks, const std::vector<float>& x,
                   const std::vector<float>& y, int window);
/// Leaves a list that starts and ends with a maximum and alternates, keeping the first of
/// each run of equal kinds.
void enforceAlternation(std::vector<Peak>& peaks);
