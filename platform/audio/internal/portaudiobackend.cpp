/*
 * Adapts PortAudio to the AudioBackend interface. Each opened PaStream gets a Stream record, held
 * by unique_ptr in streams_ under a handle taken from an incremented counter. The record's address
 * is PortAudio's userData, and trampoline uses it to forward each buffer to the caller's callback.
 * Calls by handle look the record up under streamsMutex_, and an unknown handle answers
 * kAudioBadStreamPtr. initialised_ guards the calls that need PortAudio running.
 */
#include "platform/audio/internal/portaudiobackend.h"

#include <portaudio.h>

// Kept behind a unique_ptr so that its address, which PortAudio holds, does not move while the map
// changes.
struct PortAudioBackend::Stream {
    PaStream* pa = nullptr;
    AudioStreamCallback callback = nullptr;
    void* userData = nullptr;
};

namespace {

int trampoline(const void* input, void* output, unsigned long frameCount,
               const PaStreamCallbackTimeInfo* paTime, PaStreamCallbackFlags statusFlags,
               void* userData)
{
    auto* s = static_cast<PortAudioBackend::Stream*>(userData);
    AudioStreamTimeInfo time;
    // PortAudio may pass no time info; the callback then sees all three times as zero.
    if (paTime) {
        time.inputBufferAdcTime = paTime->inputBufferAdcTime;
        time.currentTime = paTime->currentTime;
        time.outputBufferDacTime = paTime->outputBufferDacTime;
    }
    // statusFlags pass through unchanged, since the kAudio status constants share PortAudio's
    // values.
    return s->callback(input, output, frameCount, &time, statusFlags, s->userData);
}

PaSampleFormat toPa(AudioSampleFormat format)
{
    return format == AudioSampleFormat::Int16 ? paInt16 : paFloat32;
}

bool toPa(const AudioStreamParameters* in, PaStreamParameters* out)
{
    // A null parameter block means that direction is unused, and callers then hand PortAudio
    // nullptr.
    if (!in)
        return false;
    out->device = in->device;
    out->channelCount = in->channelCount;
    out->sampleFormat = toPa(in->sampleFormat);
    out->suggestedLatency = in->suggestedLatency;
    out->hostApiSpecificStreamInfo = nullptr;
    return true;
}

}  // namespace

PortAudioBackend::PortAudioBackend() = default;

PortAudioBackend::~PortAudioBackend()
{
    // Closes every stream PortAudio still holds. If the back end was never initialised, this only
    // returns a code that is ignored.
    terminate();
}

AudioError PortAudioBackend::initialize()
{
    // A second initialize is a no-op, so PortAudio is initialised at most once per terminate.
    if (initialised_)
        return kAudioNoError;
    const PaError e = Pa_Initialize();
    initialised_ = e == paNoError;
    return e;
}

AudioError PortAudioBackend::terminate()
{
    if (!initialised_)
        return kAudioNotInitialized;
    initialised_ = false;
    // Pa_Terminate aborts and closes every PaStream; a running callback still reads its record,
    // so the records go only afterwards.
    const PaError e = Pa_Terminate();
    std::lock_guard<std::mutex> lock(streamsMutex_);
    streams_.clear();
    return e;
}

int PortAudioBackend::deviceCount() const
{
    return initialised_ ? Pa_GetDeviceCount() : kAudioNotInitialized;
}

std::optional<AudioDeviceInfo> PortAudioBackend::deviceInfo(int index) const
{
    // The index is checked against the live device count. Out of range gives no value rather than
    // an error code.
    if (!initialised_ || index < 0 || index >= Pa_GetDeviceCount())
        return std::nullopt;
    const PaDeviceInfo* d = Pa_GetDeviceInfo(index);
    if (!d)
        return std::nullopt;
    AudioDeviceInfo info;
    info.name = QString::fromLocal8Bit(d->name);
    const PaHostApiInfo* host = Pa_GetHostApiInfo(d->hostApi);
    // A device whose host API cannot be found gets an empty host name, which matches no
    // audioHostApiName().
    info.hostApiName = host ? QString::fromLocal8Bit(host->name) : QString();
    info.maxInputChannels = d->maxInputChannels;
    info.maxOutputChannels = d->maxOutputChannels;
    info.defaultLowInputLatency = d->defaultLowInputLatency;
    info.defaultLowOutputLatency = d->defaultLowOutputLatency;
    info.defaultSampleRate = d->defaultSampleRate;
    return info;
}

int PortAudioBackend::defaultInputDevice() const
{
    return initialised_ ? Pa_GetDefaultInputDevice() : kAudioNoDevice;
}

int PortAudioBackend::defaultOutputDevice() const
{
    return initialised_ ? Pa_GetDefaultOutputDevice() : kAudioNoDevice;
}

AudioError PortAudioBackend::isFormatSupported(const AudioStreamParameters* input,
                                               const AudioStreamParameters* output,
                                               double sampleRate) const
{
    if (!initialised_)
        return kAudioNotInitialized;
    PaStreamParameters in, out;
    const bool hasIn = toPa(input, &in);
    const bool hasOut = toPa(output, &out);
    const PaError e = Pa_IsFormatSupported(hasIn ? &in : nullptr, hasOut ? &out : nullptr, sampleRate);
    // PortAudio's supported answer is mapped to kAudioNoError; every other value is returned as
    // its error code.
    return e == paFormatIsSupported ? kAudioNoError : e;
}

AudioError PortAudioBackend::openStream(AudioStreamHandle* stream,
                                        const AudioStreamParameters* input,
                                        const AudioStreamParameters* output, double sampleRate,
                                        unsigned long framesPerBuffer, unsigned long streamFlags,
                                        AudioStreamCallback callback, void* userData)
{
    // Checked in this order: null handle pointer, not initialised, null callback. On any error
    // *stream is left untouched.
    if (!stream)
        return kAudioBadStreamPtr;
    if (!initialised_)
        return kAudioNotInitialized;
    if (!callback)
        return kAudioNullCallback;
    PaStreamParameters in, out;
    const bool hasIn = toPa(input, &in);
    const bool hasOut = toPa(output, &out);
    auto s = std::make_unique<Stream>();
    s->callback = callback;
    s->userData = userData;
    // Only kAudioClipOff is translated and other flag bits are dropped. trampoline receives the
    // record, not the caller's userData.
    const PaError e = Pa_OpenStream(&s->pa, hasIn ? &in : nullptr, hasOut ? &out : nullptr,
                                    sampleRate, framesPerBuffer,
                                    (streamFlags & kAudioClipOff) ? paClipOff : paNoFlag,
                                    trampoline, s.get());
    // On failure the record is freed on return and no handle is issued.
    if (e != paNoError)
        return e;
    // The handle is drawn only after a successful open, so failed opens use up no handles.
    std::lock_guard<std::mutex> lock(streamsMutex_);
    *stream = nextHandle_++;
    streams_[*stream] = std::move(s);
    return kAudioNoError;
}

void* PortAudioBackend::paStream(AudioStreamHandle stream) const
{
    std::lock_guard<std::mutex> lock(streamsMutex_);
    auto it = streams_.find(stream);
    return it == streams_.end() ? nullptr : it->second->pa;
}

AudioError PortAudioBackend::startStream(AudioStreamHandle stream)
{
    void* pa = paStream(stream);
    return pa ? Pa_StartStream(pa) : kAudioBadStreamPtr;
}

AudioError PortAudioBackend::stopStream(AudioStreamHandle stream)
{
    void* pa = paStream(stream);
    return pa ? Pa_StopStream(pa) : kAudioBadStreamPtr;
}

AudioError PortAudioBackend::abortStream(AudioStreamHandle stream)
{
    void* pa = paStream(stream);
    return pa ? Pa_AbortStream(pa) : kAudioBadStreamPtr;
}

AudioError PortAudioBackend::closeStream(AudioStreamHandle stream)
{
    // The record is taken out of the map under the lock but destroyed only after Pa_CloseStream
    // returns, so a callback still running reads a live record.
    std::unique_ptr<Stream> s;
    {
        std::lock_guard<std::mutex> lock(streamsMutex_);
        auto it = streams_.find(stream);
        // An unknown handle answers kAudioBadStreamPtr, or kAudioNotInitialized once the back end
        // is terminated.
        if (it == streams_.end())
            return initialised_ ? kAudioBadStreamPtr : kAudioNotInitialized;
        s = std::move(it->second);
        streams_.erase(it);
    }
    return Pa_CloseStream(s->pa);
}

int PortAudioBackend::isStreamActive(AudioStreamHandle stream) const
{
    void* pa = paStream(stream);
    return pa ? Pa_IsStreamActive(pa) : kAudioBadStreamPtr;
}

bool PortAudioBackend::anyStreamActive() const
{
    std::lock_guard<std::mutex> lock(streamsMutex_);
    // Only an answer of exactly 1 counts, so a stream that reports an error code is treated as not
    // running.
    for (const auto& entry : streams_)
        if (Pa_IsStreamActive(entry.second->pa) == 1)
            return true;
    return false;
}

QString PortAudioBackend::errorText(AudioError error) const
{
    return QString::fromLocal8Bit(Pa_GetErrorText(error));
}

QString PortAudioBackend::lastHostErrorText() const
{
    const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
    return info && info->errorText ? QString::fromLocal8Bit(info->errorText) : QString();
}

QString PortAudioBackend::versionText() const
{
    return QString::fromLocal8Bit(Pa_GetVersionText());
}
