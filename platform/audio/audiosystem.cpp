#include "platform/audio/audiobackend.h"

#include "platform/audio/internal/portaudiobackend.h"
#include "platform/audio/internal/standinaudiobackend.h"
#ifndef Q_OS_WIN
#include "platform/audio/internal/simulatedprobeinput.h"
#endif

#include <QtGlobal>

#include <algorithm>

namespace {

struct Owner {
    std::unique_ptr<AudioBackend> backend;
    StandInAudioBackend* standIn = nullptr;  // when backend is the stand-in
    std::vector<std::shared_ptr<VirtualAudioDevice>> virtualDevices;
    std::shared_ptr<VirtualAudioDevice> simulatedProbe;  // none on Windows
    int count = 0;
    std::uint64_t generation = 0;
};

Owner& owner()
{
    static Owner o;
    return o;
}

// The simulated probe is plugged in while the program runs: it is listed after every other
// device, as a codec plugged in later is, so that the indices the audio manager chose before
// stay with their devices.
void listSimulatedProbeLast(Owner& o)
{
    if (!o.standIn || !o.simulatedProbe)
        return;
    o.standIn->removeDevice(o.simulatedProbe);
    o.standIn->addDevice(o.simulatedProbe);
}

void createPlatformBackend(Owner& o)
{
#ifdef Q_OS_WIN
    const bool real = true;
#else
    // Off Windows, the real PortAudio back end is chosen only when the variable is exactly
    // portaudio.
    const bool real = qgetenv("PELORIAN_AUDIO_BACKEND") == "portaudio";
#endif
    if (real) {
        o.backend = std::make_unique<PortAudioBackend>();
        o.standIn = nullptr;
        return;
    }
    auto standIn = std::make_unique<StandInAudioBackend>();
    for (const auto& device : o.virtualDevices)
        standIn->addDevice(device);
    o.standIn = standIn.get();
    o.backend = std::move(standIn);
#ifndef Q_OS_WIN
    o.simulatedProbe = std::make_shared<SimulatedProbeInput>();
#endif
    listSimulatedProbeLast(o);
}

}  // namespace

QString audioHostApiName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("MME");
#else
    return QStringLiteral("ALSA");
#endif
}

AudioBackend& AudioSystem::backend()
{
    Owner& o = owner();
    if (!o.backend)
        createPlatformBackend(o);
    return *o.backend;
}

AudioError AudioSystem::initialise()
{
    Owner& o = owner();
    AudioBackend& b = backend();
    // Only the first user initialises. On failure the count is not raised, so the next call tries
    // again.
    if (o.count == 0) {
        const AudioError e = b.initialize();
        if (e != kAudioNoError)
            return e;
    }
    ++o.count;
    return kAudioNoError;
}

AudioError AudioSystem::terminate()
{
    Owner& o = owner();
    // An unmatched terminate changes nothing and answers kAudioNotInitialized.
    if (o.count == 0)
        return kAudioNotInitialized;
    if (--o.count == 0) {
        // Terminating closes every stream, so the generation grows and older handles become stale.
        ++o.generation;
        return backend().terminate();
    }
    return kAudioNoError;
}

int AudioSystem::initialisationCount()
{
    return owner().count;
}

AudioError AudioSystem::refreshDevices()
{
    Owner& o = owner();
    AudioBackend& b = backend();
    if (b.anyStreamActive())
        return kAudioRefreshRefused;
    // The back end is terminated only while users count it as initialised; initialize() then
    // re-enumerates the devices.
    if (o.count > 0)
        b.terminate();
    ++o.generation;
    // Without users the back end stays initialised uncounted; the next initialise() adopts it.
    return b.initialize();
}

std::uint64_t AudioSystem::generation()
{
    return owner().generation;
}

void AudioSystem::addVirtualDevice(std::shared_ptr<VirtualAudioDevice> device)
{
    Owner& o = owner();
    o.virtualDevices.push_back(device);
    if (o.standIn)
        o.standIn->addDevice(std::move(device));
    // A device appended after the probe would take the last place, so the probe is moved back
    // behind it.
    listSimulatedProbeLast(o);
}

void AudioSystem::removeVirtualDevice(const std::shared_ptr<VirtualAudioDevice>& device)
{
    Owner& o = owner();
    o.virtualDevices.erase(std::remove(o.virtualDevices.begin(), o.virtualDevices.end(), device),
                           o.virtualDevices.end());
    if (o.standIn)
        o.standIn->removeDevice(device);
}

void AudioSystem::setBackendForTesting(std::unique_ptr<AudioBackend> backend)
{
    Owner& o = owner();
    // The old back end is destroyed and the count zeroed, so the replacement starts with no users.
    o.backend.reset();
    o.standIn = nullptr;
    o.count = 0;
    ++o.generation;
    // With nullptr the slot stays empty, and backend() builds the platform's back end on next use.
    if (backend)
        o.backend = std::move(backend);
}
