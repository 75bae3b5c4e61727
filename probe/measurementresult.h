#pragma once

#include "probe/resultmarker.h"

#include <QString>

#include <vector>

/// One measured or stored result. The first five fields are a DopplerIndices, filled from
/// one by the measurement; the texts, frequency, power and z-score come from the main window.
struct MeasurementResult
{
    float ri = 0.0f;
    float pi = 0.0f;
    float sdRatio = 0.0f;
    /// Beats per minute.
    float heartRate = 0.0f;
    /// An Outcome code; -1 none.
    int outcome = -1;
    std::vector<ResultMarker> markers;
    QString examiner;
    QString institution;
    QString probeSn;
    QString swVersion;
    /// Probe transmit frequency stored with the result, MHz.
    double frequency = 0.0;
    double power = 0.0;
    double riZScore = 0.0;
};
