#pragma once
// The audio back end, shaped after PortAudio (Pa_ functions), behind one process-wide owner.
//
// Usage (probe and audio manager alike):
//   AudioSystem::initialise();               // once per user; the owner counts them
//   AudioBackend& pa = AudioSystem::backend();
//   for (int i = 0; i < pa.deviceCount(); ++i) { auto d = pa.deviceInfo(i); d->name; d->hostApiName; }
//   compare hostApiName with audioHostApiName() ("MME" on Windows, "ALSA" here);
//   AudioStreamHandle s; pa.openStream(&s, &in or nullptr, &out or nullptr, rate, frames,
//                                      kAudioClipOff, callback, user);
//   pa.startStream(s); ... pa.abortStream(s) / pa.stopStream(s); pa.closeStream(s);
//   AudioSystem::terminate();                // once per initialise, in the destructor
// Error codes are PortAudio's numbers; pa.errorText(code) gives the text.
// Handles are never reused: a handle that a refresh (AudioSystem::refreshDevices) closed answers
// kAudioBadStreamPtr instead of touching freed memory. Still, drop a handle whose
// AudioSystem::generation() differs from the one read when it was opened.
// Virtual devices (the silent speaker stand-in, the simulated probe) implement VirtualAudioDevice
// (virtualaudiodevice.h) and are added with AudioSystem::addVirtualDevice before initialising.
//
// Thread rules: every function here is for the GUI thread, except the stream callback, which runs
// on the back end's own audio thread; isStreamActive may be called from any thread.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class VirtualAudioDevice;

using AudioError = int;
constexpr AudioError kAudioNoError = 0;
constexpr AudioError kAudioNotInitialized = -10000;
constexpr AudioError kAudioUnanticipatedHostError = -9999;
constexpr AudioError kAudioInvalidChannelCount = -9998;
constexpr AudioError kAudioInvalidSampleRate = -9997;
constexpr AudioError kAudioInvalidDevice = -9996;
constexpr AudioError kAudioInvalidFlag = -9995;
constexpr AudioError kAudioSampleFormatNotSupported = -9994;
constexpr AudioError kAudioBadIODeviceCombination = -9993;
constexpr AudioError kAudioInsufficientMemory = -9992;
constexpr AudioError kAudioBufferTooBig = -9991;
constexpr AudioError kAudioBufferTooSmall = -9990;
constexpr AudioError kAudioNullCallback = -9989;
constexpr AudioError kAudioBadStreamPtr = -9988;
constexpr AudioError kAudioInternalError = -9986;
constexpr AudioError kAudioDeviceUnavailable = -9985;
constexpr AudioError kAudioStreamIsStopped = -9983;
constexpr AudioError kAudioStreamIsNotStopped = -9982;
// Not a back-end code: AudioSystem::refreshDevices refused because a stream runs.
constexpr AudioError kAudioRefreshRefused = -1;

constexpr int kAudioNoDevice = -1;

enum class AudioSampleFormat { Int16, Float32 };

// Stream flags (bit set) and callback status flags, PortAudio's values.
constexpr unsigned long kAudioNoFlag = 0;
constexpr unsigned long kAudioClipOff = 1;
constexpr unsigned long kAudioInputUnderflow = 1;
constexpr unsigned long kAudioInputOverflow = 2;
constexpr unsigned long kAudioOutputUnderflow = 4;
constexpr unsigned long kAudioOutputOverflow = 8;
constexpr unsigned long kAudioPrimingOutput = 16;

// Callback answers.
constexpr int kAudioContinue = 0;
constexpr int kAudioComplete = 1;
constexpr int kAudioAbort = 2;

struct AudioDeviceInfo {
    QString name;
    QString hostApiName;
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    double defaultLowInputLatency = 0.0;   // seconds
    double defaultLowOutputLatency = 0.0;  // seconds
    double defaultSampleRate = 0.0;        // Hz
};

struct AudioStreamParameters {
    int device = kAudioNoDevice;
    int channelCount = 0;
    AudioSampleFormat sampleFormat = AudioSampleFormat::Int16;
    double suggestedLatency = 0.0;  // seconds
};

struct AudioStreamTimeInfo {
    double inputBufferAdcTime = 0.0;
    double currentTime = 0.0;
    double outputBufferDacTime = 0.0;
};

/// Audio thread; must not allocate or block. Buffers are interleaved.
using AudioStreamCallback = int (*)(const void* input, void* output, unsigned long frameCount,
                                    const AudioStreamTimeInfo* timeInfo, unsigned long statusFlags,
                                    void* userData);

using AudioStreamHandle = std::int64_t;
constexpr AudioStreamHandle kNoAudioStream = 0;

/// The PortAudio-shaped back end. Obtain it through AudioSystem::backend().
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual AudioError initialize() = 0;
    virtual AudioError terminate() = 0;  // closes every stream

    virtual int deviceCount() const = 0;  // negative: an error code
    virtual std::optional<AudioDeviceInfo> deviceInfo(int index) const = 0;
    virtual int defaultInputDevice() const = 0;
    virtual int defaultOutputDevice() const = 0;

    virtual AudioError isFormatSupported(const AudioStreamParameters* input,
                                         const AudioStreamParameters* output,
                                         double sampleRate) const = 0;
    virtual AudioError openStream(AudioStreamHandle* stream, const AudioStreamParameters* input,
                                  const AudioStreamParameters* output, double sampleRate,
                                  unsigned long framesPerBuffer, unsigned long streamFlags,
                                  AudioStreamCallback callback, void* userData) = 0;
    virtual AudioError startStream(AudioStreamHandle stream) = 0;
    virtual AudioError stopStream(AudioStreamHandle stream) = 0;   // lets queued buffers play out
    virtual AudioError abortStream(AudioStreamHandle stream) = 0;  // stops at once
    virtual AudioError closeStream(AudioStreamHandle stream) = 0;
    /// 1 running, 0 stopped, negative: an error code. Any thread.
    virtual int isStreamActive(AudioStreamHandle stream) const = 0;
    /// True while any stream of this back end runs. Any thread.
    virtual bool anyStreamActive() const = 0;

    virtual QString errorText(AudioError error) const = 0;
    virtual QString lastHostErrorText() const = 0;
    virtual QString versionText() const = 0;
};

/// The host API whose devices the probe and the manager use: "MME" on Windows, "ALSA" here.
QString audioHostApiName();

/// The one owner of the audio back end: counts initialisations of all users (probe, manager).
/// GUI thread only.
class AudioSystem {
public:
    /// The back end of this platform: PortAudio on Windows; elsewhere the stand-in (virtual devices,
    /// host API "ALSA") unless the environment variable PELORIAN_AUDIO_BACKEND is "portaudio".
    static AudioBackend& backend();

    /// Counts one user; initialises the back end on the first. Answers the back end's code.
    static AudioError initialise();
    /// Releases one user; terminates the back end when the last one leaves. Extra calls are harmless.
    static AudioError terminate();
    static int initialisationCount();

    /// Re-enumerates the devices (terminate and initialise the back end, keeping the count). Refused
    /// with kAudioRefreshRefused while any stream runs; otherwise every open stream is closed and
    /// generation() grows by one.
    static AudioError refreshDevices();
    static std::uint64_t generation();

    /// Adds a device to the stand-in back end; it is listed from the next (re)initialisation on.
    static void addVirtualDevice(std::shared_ptr<VirtualAudioDevice> device);
    static void removeVirtualDevice(const std::shared_ptr<VirtualAudioDevice>& device);

    /// Tests: replace the back end (nullptr restores the platform's) and reset the count.
    static void setBackendForTesting(std::unique_ptr<AudioBackend> backend);
};
