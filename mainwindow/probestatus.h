#pragma once

#include <QString>

/// How the probe panel shows battery, readings and temperature. Widget-free; GUI thread.

/// The battery frame's style sheet: batt6 while charging, else batt0 below 15 %, batt1 below
/// 30 %, batt2 below 60 %, batt3 below 90 % and batt4 from 90 % on.
QString batteryIconStyle(int percent, bool charging);
/// "95%"; percentages above 100 show as 100.
QString batteryPercentText(int percent);

/// The low-battery warning with its latch, which lets the warning sound play once per episode.
class LowBatteryWarning
{
public:
    struct Step {
        QString text;     ///< the warning label's text
        bool playSound;   ///< play the low-battery sound now
    };
    /// 0 % (no reading) changes nothing but the text; 25 % or more clears the latch.
    Step update(int percent);

private:
    bool latched = false;
};

/// A raw 12-bit reading as volts over `fullScaleVolts`, e.g. "3.66V".
QString readingVoltsText(int reading, double fullScaleVolts);
/// "36.6°C".
QString temperatureText(double degrees);
/// Above 50 °C the icon and text turn to their warning forms.
QString temperatureIconStyle(double degrees);
QString temperatureLabelStyle(double degrees);
