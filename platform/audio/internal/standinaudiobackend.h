/*
 * Declares the backend whose devices are VirtualAudioDevice objects. registered_ holds every added
 * device. listed_ holds those that were present at initialisation, together with their info.
 * streams_ maps each handle to a Stream that holds the device running it, the config handed to
 * start, and the run while one exists.
 */
#pragma once
// The audio back end of machines without the probe's sound card: its devices are the virtual
// devices added through AudioSystem::addVirtualDevice, listed under audioHostApiName().

#include "platform/audio/audiobackend.h"
#include "platform/audio/virtualaudiodevice.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class StandInAudioBackend final : public AudioBackend {
public:
    StandInAudioBackend();
    ~StandInAudioBackend() override;

    // Registration takes effect from the next initialize.
    void addDevice(std::shared_ptr<VirtualAudioDevice> device);
    void removeDevice(const std::shared_ptr<VirtualAudioDevice>& device);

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

private:
    // Pairs a device with the info read once at initialisation, so later queries never call info()
    // again.
    struct Listed {
        std::shared_ptr<VirtualAudioDevice> device;
        AudioDeviceInfo info;
    };
    // runner is the input device for duplex and input streams and the output device otherwise. run
    // is null until started and null again after abort or stop.
    struct Stream {
        std::shared_ptr<VirtualAudioDevice> runner;
        VirtualStreamConfig config;
        std::unique_ptr<VirtualAudioRun> run;
    };

    AudioError checkParameters(const AudioStreamParameters* input,
                               const AudioStreamParameters* output, double sampleRate) const;
    Stream* findStream(AudioStreamHandle stream);
    const Stream* findStream(AudioStreamHandle stream) const;

    bool initialised_ = false;
    // Kept in the order of addition, which sets the order of listed_.
    std::vector<std::shared_ptr<VirtualAudioDevice>> registered_;
    std::vector<Listed> listed_;  // the snapshot taken at initialisation
    // Guards streams_ against isStreamActive/anyStreamActive from other threads; never held
    // while a run is started or stopped (that joins the audio thread).
    mutable std::mutex streamsMutex_;
    // Held by shared_ptr so that terminate and closeStream can move records out and destroy them
    // after releasing the lock.
    std::map<AudioStreamHandle, std::shared_ptr<Stream>> streams_;
    AudioStreamHandle nextHandle_ = 1;
};
