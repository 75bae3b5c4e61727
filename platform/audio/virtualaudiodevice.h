#pragma once
// A device of the stand-in audio back end: something that is not a sound card but takes part in
// streams (the silent speaker stand-in, the simulated probe's codec). The back end lists it while
// present() holds at (re)initialisation, and runs it while a stream on it is started.

#include "platform/audio/audiobackend.h"

#include <memory>

struct VirtualStreamConfig {
    int inputChannels = 0;   // 0: no input
    int outputChannels = 0;  // 0: no output
    AudioSampleFormat sampleFormat = AudioSampleFormat::Int16;
    double sampleRate = 0.0;
    unsigned long framesPerBuffer = 0;
    AudioStreamCallback callback = nullptr;
    void* userData = nullptr;
};

/// A started stream on a virtual device. Destroying it stops the device's thread and joins it;
/// after the destructor returns the callback is never called again.
class VirtualAudioRun {
public:
    virtual ~VirtualAudioRun() = default;
    /// False once the device ended the run by itself (source gone, callback answered complete).
    /// Any thread.
    virtual bool isActive() const = 0;
};

class VirtualAudioDevice {
public:
    virtual ~VirtualAudioDevice() = default;
    /// Name, channel counts, latencies, rate; an empty hostApiName becomes audioHostApiName().
    virtual AudioDeviceInfo info() const = 0;
    /// Whether the device is attached now (read at each back-end initialisation).
    virtual bool present() const { return true; }
    /// Starts calling config.callback from a thread of the device's own. For a duplex stream the
    /// input device runs it and hands the output buffer on (a virtual input may discard it).
    /// nullptr: kAudioDeviceUnavailable.
    virtual std::unique_ptr<VirtualAudioRun> start(const VirtualStreamConfig& config) = 0;
};
