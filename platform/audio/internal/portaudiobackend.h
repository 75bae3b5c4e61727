/*
 * Declares an AudioBackend implementation that hands out integer handles for the streams it opens.
 * Each handle maps to an owned Stream record in streams_, and streamsMutex_ guards that map. The
 * first handle is 1, and each later one comes from nextHandle_ counting up. A flag records whether
 * initialize has succeeded. The private paStream lookup turns a handle into an untyped pointer for
 * the stream calls to use.
 */
#pragma once
// The real back end: PortAudio. Handles map to PaStream pointers; the callback goes through a
// small per-stream record so that the stream callback keeps this layer's signature.

#include "platform/audio/audiobackend.h"

#include <map>
#include <memory>
#include <mutex>

class PortAudioBackend final : public AudioBackend {
public:
    PortAudioBackend();
    ~PortAudioBackend() override;

    AudioError initialize() override;
    AudioError terminate() override;
    int deviceCount() const override;
    std::optional<AudioDeviceInfo> deviceInfo(int index) const override;
    int defaultInputDevice() const override;
    int defaultOutputDevice() const override;
    AudioError isFormatSupported(const AudioStreamParameters* input,
                                 const AudioStreamParameters* output,
                                 double sampleRate) const override;
    AudioError openStream(AudioStreamHandle* stream, const AudioStreamParameters* input,
                          const AudioStreamParameters* output, double sampleRate,
                          unsigned long framesPerBuffer, unsigned long streamFlags,
                          AudioStreamCallback callback, void* userData) override;
    AudioError startStream(AudioStreamHandle stream) override;
    AudioError stopStream(AudioStreamHandle stream) override;
    AudioError abortStream(AudioStreamHandle stream) override;
    AudioError closeStream(AudioStreamHandle stream) override;
    int isStreamActive(AudioStreamHandle stream) const override;
    bool anyStreamActive() const override;
    QString errorText(AudioError error) const override;
    QString lastHostErrorText() const override;
    QString versionText() const override;

    struct Stream;

private:
    // Turns a stream handle into the untyped stream pointer kept in that handle's record.
    void* paStream(AudioStreamHandle stream) const;

    bool initialised_ = false;
    // Mutable so that the const queries, such as isStreamActive and anyStreamActive, can still
    // lock it.
    mutable std::mutex streamsMutex_;
    // Each Stream is owned by its map entry, so erasing the entry destroys the record.
    std::map<AudioStreamHandle, std::unique_ptr<Stream>> streams_;
    // The first handle given out is 1; each open takes the current value and then increments it.
    AudioStreamHandle nextHandle_ = 1;
};
