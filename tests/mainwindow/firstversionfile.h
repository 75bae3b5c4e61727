#pragma once
// First-version recordings for the tests: a RIFF header whose bytes 12 to 19 hold "INFO",
// the ten INFO sub-chunks within the first 540 bytes, and optionally WAV audio behind them.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace firstversion {

/// The sub-chunk values of a complete block.
inline QMap<QByteArray, QByteArray> completeValues()
{
    return {
        {"ICRD", "12/03/2019 09:30"}, {"IART", "Jane Doe"}, {"IDOB", "05/07/1990"},
        {"ITCH", "Examiner"}, {"IGAS", "28"}, {"IREC", "AB 12_34"}, {"ISFM", "27.5"},
        {"IEDD", "20/06/2019"}, {"ICOP", "Clinic"}, {"ISFT", "Pelorian 1.0"},
    };
}

/// The 540-byte block: sub-chunks in the map's order, each id, a 4-byte size, the value and a
/// zero byte; the rest of the block is zero. `riffSize` goes into bytes 4 to 7.
inline QByteArray block(const QMap<QByteArray, QByteArray>& values, quint32 riffSize = 100000)
{
    QByteArray bytes("RIFF");
    for (int i = 0; i < 4; ++i)
        bytes.append(char((riffSize >> (8 * i)) & 0xff));
    bytes.append("WAVEINFO");
    const quint32 chunk = 540 - 20;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((chunk >> (8 * i)) & 0xff));
    for (auto it = values.begin(); it != values.end(); ++it) {
        const quint32 size = quint32(it.value().size() + 1);
        bytes.append(it.key());
        for (int i = 0; i < 4; ++i)
            bytes.append(char((size >> (8 * i)) & 0xff));
        bytes.append(it.value());
        bytes.append('\0');
    }
    bytes.append(QByteArray(qMax(0, 540 - bytes.size()), '\0'));
    return bytes.left(540);
}

/// A WAV file's bytes with the block in front of its chunks: the block is an unknown chunk
/// "INFO" of 520 bytes to a WAV reader, which skips it. `wav` is a whole RIFF/WAVE file.
inline QByteArray withBlock(const QByteArray& wav, const QMap<QByteArray, QByteArray>& values)
{
    QByteArray bytes = block(values) + wav.mid(12);
    const quint32 riffSize = quint32(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((riffSize >> (8 * i)) & 0xff);
    return bytes;
}

} // namespace firstversion
