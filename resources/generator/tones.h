#pragma once

#include <QString>

#include <vector>

// One note of a notification tone.
struct ToneNote
{
    double frequencyHz;
    double durationS;
};

// Writes the notes, one after another, as a mono 16-bit PCM WAV file at 22050 Hz.
// Each note fades in and out over 10 ms so the speaker does not click; amplitude is
// relative to full scale. Returns false when the file cannot be written.
bool writeTone(const QString& path, const std::vector<ToneNote>& notes, double amplitude);
