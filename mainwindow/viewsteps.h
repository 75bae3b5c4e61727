#pragma once

#include <QString>

/// The steps of the view controls: zoom, volume, colour map, batch size. Widget-free; GUI thread.

/// Top of the shown frequency range for zoom slider `value`: maxHz at the bottom of the
/// slider's range, nearly minHz at its top (single precision).
float zoomTopFrequency(float maxHz, float minHz, int value, int sliderMinimum, int sliderMaximum);
/// The zoom slider's value that shows about 3 kHz: 100 - 3000 / maxHz * 100, truncated
/// (81 at 16 kHz, 62 at 8 kHz); 0 for no range.
int graphScaleForRange(float maxHz);
/// A Ctrl+wheel zoom step: +2 for a positive value, -2 for a negative one, else 0.
int wheelZoomStep(float value);

/// The batch-size spin box's exponent for a batch of `batch` samples: e where the batch is
/// 2^e and e lies in minimum..maximum; -1 when the box cannot show it (no power of two, such
/// as 384 samples at 48 kHz, or a power outside its range).
int batchExponent(unsigned batch, int minimum, int maximum);

/// "+": 90 or more becomes 100, otherwise 10 more.
int volumeUp(int volume);
/// "-": 10 or less becomes 0, otherwise 10 less.
int volumeDown(int volume);
/// The audio manager's gain for a slider value 0..100: 0 to 3.
float volumeGain(int volume);

/// The colour-range slider's position for the settings value ColorRange, bounded to the
/// slider's range before it becomes an int (the file may hold any double, 1e308 included);
/// NaN gives the minimum.
int colorRangeSliderPosition(double colorRange, int sliderMinimum, int sliderMaximum);

/// The colour bar's style sheet for a colour-map name (the first of pink, magma, viridis,
/// hot, parula, inferno, grey that the name contains); empty when none matches.
QString colormapStyleSheet(const QString& name);
