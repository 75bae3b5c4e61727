#pragma once

#include <QMetaType>

#include <map>

/// One channel's power peaks of one processed batch: frequency in Hz to power / 255, plus
/// one entry keyed by the batch's maximum frequency whose value is the largest finite double.
/// Crosses from the audio thread to the GUI thread in queued signals, hence the metatype.
typedef std::map<double, double> doubleMap;

Q_DECLARE_METATYPE(doubleMap)
