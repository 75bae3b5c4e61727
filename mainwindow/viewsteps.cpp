/*
 * Widget-free arithmetic behind the view controls. It maps zoom slider positions to a top
 * frequency and volume to gain, and steps the volume by tens. It also finds the power-of-two
 * exponent of a batch size, bounds a stored colour range and picks a colour-bar style sheet by
 * name.
 */
#include "mainwindow/viewsteps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

float zoomTopFrequency(float maxHz, float minHz, int value, int sliderMinimum, int sliderMaximum)
{
    const int span = sliderMaximum - sliderMinimum;
    if (span <= 0)
        return maxHz;
    // For example, maxHz 8000, minHz 0, a range of 0..100 and a value of 25 give 6000.
    return maxHz - (maxHz - minHz) * float(value) / float(span);
}

int colorRangeSliderPosition(double colorRange, int sliderMinimum, int sliderMaximum)
{
    if (std::isnan(colorRange))
        return sliderMinimum;
    // The double is clamped before the int conversion, because converting an out-of-range double
    // to int is undefined.
    return int(std::clamp(colorRange, double(sliderMinimum), double(sliderMaximum)));
}

int graphScaleForRange(float maxHz)
{
    if (!(maxHz > 0.0f))
        return 0;
    return int(100.0f - (3000.0f / maxHz) * 100.0f);
}

int batchExponent(unsigned batch, int minimum, int maximum)
{
    // The exponent is capped at 31 because 1u << 32 is undefined for a 32-bit unsigned.
    for (int e = std::max(0, minimum); e <= std::min(maximum, 31); ++e)
        if (batch == 1u << e)
            return e;
    return -1;
}

int wheelZoomStep(float value)
{
    if (value > 0.0f)
        return 2;
    if (value < 0.0f)
        return -2;
    return 0;
}

int volumeUp(int volume)
{
    return volume >= 90 ? 100 : volume + 10;
}

int volumeDown(int volume)
{
    return volume <= 10 ? 0 : volume - 10;
}

float volumeGain(int volume)
{
    return float(volume) * 3.0f / 100.0f;
}

QString colormapStyleSheet(const QString& name)
{
    // The grey map's image is spelt "gray".
    static const std::array<std::pair<const char*, const char*>, 7> maps = {{
        {"pink", "pink"}, {"magma", "magma"}, {"viridis", "viridis"}, {"hot", "hot"},
        {"parula", "parula"}, {"inferno", "inferno"}, {"grey", "gray"},
    }};
    for (const auto& map : maps) {
        // Maps are tried in array order and the first contained name wins, so a name holding both
        // "hot" and "grey" gets hot.
        if (name.contains(QLatin1String(map.first)))
            return QStringLiteral("border-image: url(:/images/colormap_%1.png) 0 0 0 0 stretch stretch;")
                .arg(QLatin1String(map.second));
    }
    return QString();
}
