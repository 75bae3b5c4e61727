/*
 * Implements AudioBackend over registered VirtualAudioDevice objects. addDevice and removeDevice
 * edit only registered_. initialize takes a snapshot of the devices present at that moment into
 * listed_, and device indices are positions in that snapshot until terminate. openStream checks
 * the parameters against the snapshot and stores a Stream under a new handle. startStream asks the
 * stream's runner device for a VirtualAudioRun, and abort, stop, close and terminate destroy that
 * run, which joins its thread. streams_ is read and changed under streamsMutex_, but runs are
 * started and destroyed with the lock released.
 */
#include "platform/audio/internal/standinaudiobackend.h"

#include <algorithm>

StandInAudioBackend::StandInAudioBackend() = default;

StandInAudioBackend::~StandInAudioBackend()
{
    // Joins any running device threads before the registered devices are released. When the
    // backend is not initialised, terminate returns kAudioNotInitialized and changes nothing.
    terminate();
}

void StandInAudioBackend::addDevice(std::shared_ptr<VirtualAudioDevice> device)
{
    // Null devices and devices already registered (the same shared_ptr target) are ignored. A new
    // device is listed only from the next initialize.
    if (device && std::find(registered_.begin(), registered_.end(), device) == registered_.end())
        registered_.push_back(std::move(device));
}

void StandInAudioBackend::removeDevice(const std::shared_ptr<VirtualAudioDevice>& device)
{
    // listed_ and open streams keep their own shared_ptr, so a removed device stays listed and
    // alive until terminate or closeStream.
    registered_.erase(std::remove(registered_.begin(), registered_.end(), device), registered_.end());
}

AudioError StandInAudioBackend::initialize()
{
    // Calling it again before terminate keeps the old snapshot, so devices added in between stay
    // unlisted.
    if (initialised_)
        return kAudioNoError;
    listed_.clear();
    for (const auto& device : registered_) {
        // Absent devices are skipped, so indices close up. For example, registered [A absent, B]
        // lists B as index 0.
        if (!device->present())
            continue;
        AudioDeviceInfo info = device->info();
        if (info.hostApiName.isEmpty())
            info.hostApiName = audioHostApiName();
        listed_.push_back({device, info});
    }
    initialised_ = true;
    return kAudioNoError;
}

AudioError StandInAudioBackend::terminate()
{
    if (!initialised_)
        return kAudioNotInitialized;
    std::map<AudioStreamHandle, std::shared_ptr<Stream>> closing;
    {
        std::lock_guard<std::mutex> lock(streamsMutex_);
        // The map is swapped out under the lock and cleared after the lock is released. Destroying
        // each Stream joins its device thread, and holding the lock for that long would block
        // isStreamActive callers on other threads.
        closing.swap(streams_);
    }
    closing.clear();  // joins every running device thread
    listed_.clear();
    initialised_ = false;
    return kAudioNoError;
}

int StandInAudioBackend::deviceCount() const
{
    // When not initialised, the error code is returned in place of a count.
    return initialised_ ? static_cast<int>(listed_.size()) : kAudioNotInitialized;
}

std::optional<AudioDeviceInfo> StandInAudioBackend::deviceInfo(int index) const
{
    if (!initialised_ || index < 0 || index >= static_cast<int>(listed_.size()))
        return std::nullopt;
    return listed_[static_cast<size_t>(index)].info;
}

int StandInAudioBackend::defaultInputDevice() const
{
    // The first listed device with input channels is the default; kAudioNoDevice is returned when
    // there is none or the backend is not initialised.
    for (size_t i = 0; initialised_ && i < listed_.size(); ++i)
        if (listed_[i].info.maxInputChannels > 0)
            return static_cast<int>(i);
    return kAudioNoDevice;
}

int StandInAudioBackend::defaultOutputDevice() const
{
    for (size_t i = 0; initialised_ && i < listed_.size(); ++i)
        if (listed_[i].info.maxOutputChannels > 0)
            return static_cast<int>(i);
    return kAudioNoDevice;
}

AudioError StandInAudioBackend::checkParameters(const AudioStreamParameters* input,
                                                const AudioStreamParameters* output,
                                                double sampleRate) const
{
    if (!initialised_)
        return kAudioNotInitialized;
    // At least one direction must be given. A null direction is skipped by check below.
    if (!input && !output)
        return kAudioBadIODeviceCombination;
    if (sampleRate <= 0.0)
        return kAudioInvalidSampleRate;
    const auto check = [this](const AudioStreamParameters* p, bool isInput) {
        if (!p)
            return kAudioNoError;
        if (p->device < 0 || p->device >= static_cast<int>(listed_.size()))
            return kAudioInvalidDevice;
        const AudioDeviceInfo& info = listed_[static_cast<size_t>(p->device)].info;
        const int max = isInput ? info.maxInputChannels : info.maxOutputChannels;
        // For example, a device with 2 input channels rejects both 0 and 3 channels as input.
        if (p->channelCount <= 0 || p->channelCount > max)
            return kAudioInvalidChannelCount;
        return kAudioNoError;
    };
    // Returns the first error. Success relies on kAudioNoError converting to false.
    if (AudioError e = check(input, true))
        return e;
    return check(output, false);
}

AudioError StandInAudioBackend::isFormatSupported(const AudioStreamParameters* input,
                                                  const AudioStreamParameters* output,
                                                  double sampleRate) const
{
    return checkParameters(input, output, sampleRate);
}

AudioError StandInAudioBackend::openStream(AudioStreamHandle* stream,
                                           const AudioStreamParameters* input,
                                           const AudioStreamParameters* output, double sampleRate,
                                           unsigned long framesPerBuffer, unsigned long streamFlags,
                                           AudioStreamCallback callback, void* userData)
{
    if (!stream)
        return kAudioBadStreamPtr;
    if (AudioError e = checkParameters(input, output, sampleRate))
        return e;
    if (!callback)
        return kAudioNullCallback;
    // kAudioClipOff is the only flag bit accepted; any other set bit is rejected.
    if (streamFlags & ~kAudioClipOff)
        return kAudioInvalidFlag;
    if (framesPerBuffer == 0)
        return kAudioBufferTooSmall;
    // Only one sampleFormat is stored in the config, so a duplex stream needs the same format in
    // both directions.
    if (input && output && input->sampleFormat != output->sampleFormat)
        return kAudioSampleFormatNotSupported;
    // A new stream has no run; nothing calls the callback until startStream.
    auto s = std::make_shared<Stream>();
    // The input device paces a duplex stream; an output-only stream runs on its output device.
    const int runnerIndex = input ? input->device : output->device;
    // runnerIndex is in range because checkParameters already checked the device index.
    s->runner = listed_[static_cast<size_t>(runnerIndex)].device;
    s->config.inputChannels = input ? input->channelCount : 0;
    s->config.outputChannels = output ? output->channelCount : 0;
    s->config.sampleFormat = input ? input->sampleFormat : output->sampleFormat;
    s->config.sampleRate = sampleRate;
    s->config.framesPerBuffer = framesPerBuffer;
    s->config.callback = callback;
    s->config.userData = userData;
    std::lock_guard<std::mutex> lock(streamsMutex_);
    *stream = nextHandle_++;
    streams_[*stream] = std::move(s);
    return kAudioNoError;
}

StandInAudioBackend::Stream* StandInAudioBackend::findStream(AudioStreamHandle stream)
{
    // The returned pointer refers to the record owned by streams_ and lives until closeStream or
    // terminate removes it.
    std::lock_guard<std::mutex> lock(streamsMutex_);
    auto it = streams_.find(stream);
    return it == streams_.end() ? nullptr : it->second.get();
}

const StandInAudioBackend::Stream* StandInAudioBackend::findStream(AudioStreamHandle stream) const
{
    std::lock_guard<std::mutex> lock(streamsMutex_);
    auto it = streams_.find(stream);
    return it == streams_.end() ? nullptr : it->second.get();
}

AudioError StandInAudioBackend::startStream(AudioStreamHandle stream)
{
    Stream* s = findStream(stream);
    if (!s)
        return kAudioBadStreamPtr;
    // Only a live run refuses a start; a run that ended by itself may be replaced.
    if (s->run && s->run->isActive())
        return kAudioStreamIsNotStopped;
    // The runner is started with the lock released, because starting creates the device thread.
    std::unique_ptr<VirtualAudioRun> run = s->runner->start(s->config);
    // A device that refuses the config, for example SilentOutput when given input channels, shows
    // up as kAudioDeviceUnavailable.
    if (!run)
        return kAudioDeviceUnavailable;
    std::lock_guard<std::mutex> lock(streamsMutex_);
    s->run = std::move(run);
    return kAudioNoError;
}

AudioError StandInAudioBackend::stopStream(AudioStreamHandle stream)
{
    // Stopping is the same as aborting: the run is destroyed at once and no pending buffers are
    // drained.
    return abortStream(stream);
}

AudioError StandInAudioBackend::abortStream(AudioStreamHandle stream)
{
    Stream* s = findStream(stream);
    if (!s)
        return kAudioBadStreamPtr;
    std::unique_ptr<VirtualAudioRun> run;
    {
        std::lock_guard<std::mutex> lock(streamsMutex_);
        // The run is taken out under the lock and destroyed after the lock is released, since
        // destroying it joins the device thread.
        run.swap(s->run);
    }
    // A run that already ended by itself is still present here, so it is destroyed and
    // kAudioNoError is returned.
    if (!run)
        return kAudioStreamIsStopped;
    run.reset();
    return kAudioNoError;
}

AudioError StandInAudioBackend::closeStream(AudioStreamHandle stream)
{
    std::shared_ptr<Stream> s;
    {
        std::lock_guard<std::mutex> lock(streamsMutex_);
        auto it = streams_.find(stream);
        if (it == streams_.end())
            return initialised_ ? kAudioBadStreamPtr : kAudioNotInitialized;
        s = std::move(it->second);
        streams_.erase(it);
    }
    // The Stream is destroyed with the lock released; this destroys its run and joins its thread.
    s.reset();
    return kAudioNoError;
}

int StandInAudioBackend::isStreamActive(AudioStreamHandle stream) const
{
    std::lock_guard<std::mutex> lock(streamsMutex_);
    auto it = streams_.find(stream);
    if (it == streams_.end())
        return kAudioBadStreamPtr;
    // Returns 1 for a live run and 0 for a stopped or finished one. An unknown handle returns the
    // error code as an int.
    return it->second->run && it->second->run->isActive() ? 1 : 0;
}

bool StandInAudioBackend::anyStreamActive() const
{
    std::lock_guard<std::mutex> lock(streamsMutex_);
    for (const auto& entry : streams_)
        if (entry.second->run && entry.second->run->isActive())
            return true;
    return false;
}

QString StandInAudioBackend::errorText(AudioError error) const
{
    switch (error) {
    case kAudioNoError: return QStringLiteral("Success");
    case kAudioNotInitialized: return QStringLiteral("PortAudio not initialized");
    case kAudioUnanticipatedHostError: return QStringLiteral("Unanticipated host error");
    case kAudioInvalidChannelCount: return QStringLiteral("Invalid number of channels");
    case kAudioInvalidSampleRate: return QStringLiteral("Invalid sample rate");
    case kAudioInvalidDevice: return QStringLiteral("Invalid device");
    case kAudioInvalidFlag: return QStringLiteral("Invalid flag");
    case kAudioSampleFormatNotSupported: return QStringLiteral("Sample format not supported");
    case kAudioBadIODeviceCombination: return QStringLiteral("Illegal combination of I/O devices");
    case kAudioBufferTooSmall: return QStringLiteral("Buffer too small");
    case kAudioNullCallback: return QStringLiteral("No callback routine");
    case kAudioBadStreamPtr: return QStringLiteral("Invalid stream pointer");
    case kAudioDeviceUnavailable: return QStringLiteral("Device unavailable");
    case kAudioStreamIsStopped: return QStringLiteral("Stream is stopped");
    case kAudioStreamIsNotStopped: return QStringLiteral("Stream is not stopped");
    // Codes not listed here fall through to the generic text.
    default: return QStringLiteral("Invalid error code");
    }
}

QString StandInAudioBackend::lastHostErrorText() const
{
    // This backend never records host errors, so the text is always empty.
    return QString();
}

QString StandInAudioBackend::versionText() const
{
    return QStringLiteral("Pelorian stand-in audio back end 1.0");
}
