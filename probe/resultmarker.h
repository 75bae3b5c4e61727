#pragma once

/// One cycle marker of a measurement, as drawn on the live plots.
struct ResultMarker
{
    /// Seconds relative to the end of the analysed envelope (0 or negative).
    double time = 0.0;
    /// Hz: the envelope value at the extreme, or the y of a hand-placed marker.
    double frequency = 0.0;
    /// 1 a maximum (systole), -1 a minimum (diastolic trough), 0 a hand-placed peak that
    /// was rejected.
    int kind = 0;
    /// Set on the two markers that bound the chosen cycles.
    bool flag = false;
};
