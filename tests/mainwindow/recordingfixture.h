#pragma once
// Recordings for the main window's tests: simulated foetal flow (or silence) as a stereo WAV at
// 32000 Hz (or another rate), plain or as a first-version recording with its INFO block in front.

#include "probe/audiofile.h"
#include "tests/mainwindow/firstversionfile.h"
#include "tools/probesim/dopplersignal.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace recordingfixture {

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// A plain WAV's bytes at `rate` (Hz) holding the two channels.
inline QByteArray wavBytes(const std::vector<std::vector<int16_t>>& channels, int rate = 32000)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.wav"));
    if (!AudioFile::writeWav(path.toStdString(), channels, rate, std::string(), std::string(),
                             std::string()))
        return QByteArray();
    QFile plain(path);
    return plain.open(QIODevice::ReadOnly) ? plain.readAll() : QByteArray();
}

/// A plain WAV's bytes: `seconds` of flow, or of silence when `flow` is false, at `rate` (Hz).
inline QByteArray dopplerWav(double seconds = 6.0, bool flow = true, int rate = 32000)
{
    DopplerSignal::Settings settings;
    settings.sampleRateHz = rate;
    DopplerSignal signal(settings);
    const auto frames = std::size_t(seconds * settings.sampleRateHz);
    std::vector<std::vector<int16_t>> channels(2, std::vector<int16_t>(frames, 0));
    for (std::size_t n = 0; flow && n < frames; ++n)
        signal.next(channels[0][n], channels[1][n]);
    return wavBytes(channels, rate);
}

/// A first-version recording with the INFO block of `values`.
inline QByteArray firstVersionRecording(const QMap<QByteArray, QByteArray>& values, bool flow = true,
                                        double seconds = 6.0)
{
    return firstversion::withBlock(dopplerWav(seconds, flow), values);
}

} // namespace recordingfixture
