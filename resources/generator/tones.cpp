/*
 * Renders a list of notes into 16-bit samples in memory, then writes them after a RIFF/WAVE header
 * through a little-endian QDataStream.
 */
#include "resources/generator/tones.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSampleRate = 22050;
constexpr double kFadeS = 0.010;

} // namespace

bool writeTone(const QString& path, const std::vector<ToneNote>& notes, double amplitude)
{
    std::vector<qint16> samples;
    for (const ToneNote& note : notes) {
        const int count = static_cast<int>(note.durationS * kSampleRate);
        // Fade is int(220.5) = 220 samples; a note shorter than 440 samples never reaches full
        // amplitude, and a frequency of 0 or below writes silence as a rest.
        const int fade = static_cast<int>(kFadeS * kSampleRate);
        for (int i = 0; i < count; ++i) {
            const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
            const double t = double(i) / kSampleRate;
            const double value = note.frequencyHz > 0 ? std::sin(2 * M_PI * note.frequencyHz * t) : 0.0;
            samples.push_back(static_cast<qint16>(std::lround(32767 * amplitude * envelope * value)));
        }
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = static_cast<quint32>(samples.size() * sizeof(qint16));
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // The 16-byte fmt chunk: format 1 (PCM), one channel, the sample rate, byte rate of rate × 2,
    // block align 2, 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kSampleRate)
        << quint32(kSampleRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (qint16 sample : samples)
        out << sample;
    // The stream's status catches write failures after a successful open.
    return out.status() == QDataStream::Ok;
}
