/*
 * Implements a virtual output-only device together with its run. install registers one shared
 * SilentOutput once per process. start rejects any config that is not output-only and valid, and
 * otherwise creates a SilentRun. The SilentRun thread clears a buffer, calls the callback with
 * null input and times measured from the thread's start, and then waits on the condition variable
 * until the next period deadline. Destroying a SilentRun sets stopping under the mutex, wakes the
 * thread and joins it.
 */
#include "platform/audio/silentoutput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Drives the callback once per buffer period until stopped or told to finish.
class SilentRun final : public VirtualAudioRun
{
public:
    // The buffer size is frames × channels × bytes per sample. Float32 uses 4 bytes and any other
    // format 2; for example, 256 frames, 2 channels and Float32 give 2048 bytes.
    explicit SilentRun(const VirtualStreamConfig& config)
        : config(config)
        , buffer(config.framesPerBuffer * unsigned(config.outputChannels)
                 * (config.sampleFormat == AudioSampleFormat::Float32 ? 4 : 2))
        , thread(&SilentRun::run, this)
    {
    }

    ~SilentRun() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // stopping is set under the mutex, so the waiting thread cannot check it and then miss
            // the notify.
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    bool isActive() const override { return active.load(); }

private:
    void run()
    {
        // The period is frames divided by the rate; for example, 256 / 32000 Hz = 8 ms.
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(config.framesPerBuffer) / config.sampleRate));
        const Clock::time_point start = Clock::now();
        Clock::time_point next = start;
        AudioStreamTimeInfo time;
        for (;;) {
            std::memset(buffer.data(), 0, buffer.size());
            time.currentTime = std::chrono::duration<double>(Clock::now() - start).count();
            time.outputBufferDacTime = time.currentTime;
            if (config.callback(nullptr, buffer.data(), config.framesPerBuffer, &time, 0,
                                config.userData)
                != kAudioContinue)
                break;
            // Each deadline is advanced from the previous deadline, not from now, so the time
            // callbacks take does not add up to drift.
            next += period;
            // A callback that fell far behind restarts the pacing instead of catching up in a burst.
            const Clock::time_point now = Clock::now();
            // For example, with an 8 ms period, falling more than 80 ms behind sets next to now,
            // so the next wait returns at once and pacing starts again from there.
            if (now - next > 10 * period)
                next = now;
            std::unique_lock<std::mutex> lock(mutex);
            // wait_until returns the predicate's value. true means stopping was set; false means
            // the deadline passed.
            if (wake.wait_until(lock, next, [this] { return stopping; }))
                break;
        }
        active = false;
    }

    const VirtualStreamConfig config;
    std::vector<unsigned char> buffer;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<bool> active{true};
    std::thread thread; // last: started once everything it uses exists
};

} // namespace

QString SilentOutput::deviceName()
{
    return QStringLiteral("Silent output (no sound hardware)");
}

void SilentOutput::install()
{
    // The owner keeps its virtual devices across back-end replacements: adding once is enough.
    static const bool added = [] {
        AudioSystem::addVirtualDevice(std::make_shared<SilentOutput>());
        return true;
    }();
    Q_UNUSED(added)
}

AudioDeviceInfo SilentOutput::info() const
{
    AudioDeviceInfo info;
    info.name = deviceName();
    info.maxOutputChannels = 2;
    info.defaultLowOutputLatency = 0.008;
    info.defaultSampleRate = 32000.0;
    return info;
}

std::unique_ptr<VirtualAudioRun> SilentOutput::start(const VirtualStreamConfig& config)
{
    if (!config.callback || config.inputChannels != 0 || config.outputChannels <= 0
        || config.sampleRate <= 0.0 || config.framesPerBuffer == 0)
        return nullptr;
    return std::make_unique<SilentRun>(config);
}
