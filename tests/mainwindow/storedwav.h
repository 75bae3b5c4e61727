/*
 * Opens a WAV with libsndfile, reads every frame as 16-bit samples in one call and splits the
 * interleaved frames into one vector per channel. When the open fails, the result keeps opened
 * false, zero rate and channels, and no samples.
 */
#pragma once
// A stored recording read back by libsndfile itself, to compare with what the window measured.

#include <QString>

#include <sndfile.h>

#include <cstdint>
#include <vector>

struct StoredWav {
    bool opened = false;
    int rate = 0;
    int channels = 0;
    /// Per channel, every frame.
    std::vector<std::vector<int16_t>> samples;

    double seconds() const
    {
        // Frames of the first channel divided by the rate: 192000 frames at 32000 Hz give 6.0. A
        // file that did not open, or has no channels, gives 0.
        return rate > 0 && !samples.empty() ? double(samples[0].size()) / rate : 0.0;
    }

    static StoredWav read(const QString& path)
    {
        StoredWav wav;
        SF_INFO info{};
        SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
        if (!file)
            return wav;
        wav.opened = true;
        wav.rate = info.samplerate;
        wav.channels = info.channels;
        std::vector<int16_t> interleaved(std::size_t(info.frames) * std::size_t(info.channels));
        const sf_count_t got = sf_readf_short(file, interleaved.data(), info.frames);
        sf_close(file);
        // Each channel is sized by the frames actually read, which may be fewer than the frame
        // count the header gave.
        wav.samples.assign(std::size_t(info.channels), std::vector<int16_t>(std::size_t(got)));
        for (sf_count_t f = 0; f < got; ++f)
            for (int c = 0; c < info.channels; ++c)
                wav.samples[std::size_t(c)][std::size_t(f)] =
                    interleaved[std::size_t(f * info.channels + c)];
        return wav;
    }
};
