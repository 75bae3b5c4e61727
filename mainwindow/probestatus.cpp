/*
 * Turns battery, raw reading and temperature values into the probe panel's label texts and style
 * sheets. The free functions keep no state. LowBatteryWarning keeps one latch across calls, so
 * every battery reading must reach update in order for the sound to play once per drop.
 */
#include "mainwindow/probestatus.h"

#include <algorithm>

namespace {
constexpr double kHotDegrees = 50.0;
}

QString batteryIconStyle(int percent, bool charging)
{
    // Charging wins over any percentage. Otherwise the first bound the value falls below picks the
    // icon, e.g. 45 fails 15 and 30 and takes 2. Only 90 or more keeps 4.
    int icon = 4;
    if (charging)
        icon = 6;
    else if (percent < 15)
        icon = 0;
    else if (percent < 30)
        icon = 1;
    else if (percent < 60)
        icon = 2;
    else if (percent < 90)
        icon = 3;
    return QStringLiteral("image: url(:/images/batt%1.png);").arg(icon);
}

QString batteryPercentText(int percent)
{
    // Only the top is capped, so 130 prints "100%". Three significant digits still print 100 in
    // full.
    return QString::number(std::min(percent, 100), 'g', 3) + QLatin1Char('%');
}

LowBatteryWarning::Step LowBatteryWarning::update(int percent)
{
    // This returns before the latch is touched, so a missing reading neither rearms the warning
    // nor plays it.
    if (percent == 0)
        return {QString(), false};
    if (percent >= 25) {
        latched = false;
        return {QString(), false};
    }
    // Trace: 20 plays and latches, 18 shows the text silently, 30 clears the latch, and a later 20
    // plays again.
    const bool play = !latched;
    latched = true;
    return {QStringLiteral("Please charge device!"), play};
}

QString readingVoltsText(int reading, double fullScaleVolts)
{
    // Example: reading 2048 at 3.3 V full scale gives 2048 / 4095 × 3.3 = 1.6504, shown as
    // "1.65V".
    return QString::number(double(reading) / 4095.0 * fullScaleVolts, 'g', 3) + QLatin1Char('V');
}

QString temperatureText(double degrees)
{
    return QString::number(degrees, 'g', 3) + QStringLiteral("\u00B0C");
}

QString temperatureIconStyle(double degrees)
{
    // The comparison is strict, so exactly 50 °C keeps the normal icon.
    return degrees > kHotDegrees ? QStringLiteral("image: url(:/images/temphigh.png);")
                                 : QStringLiteral("image: url(:/images/tempnormal.png);");
}

QString temperatureLabelStyle(double degrees)
{
    return degrees > kHotDegrees ? QStringLiteral("color: rgb(170, 0, 26);")
                                 : QStringLiteral("color: rgb(85, 85, 85);");
}
