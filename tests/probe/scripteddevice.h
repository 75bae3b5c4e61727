#pragma once
// A virtual audio device for tests: listed by the stand-in back end; a started stream does not
// run by itself, the test calls the stream's callback through drive().

#include "platform/audio/virtualaudiodevice.h"

#include <atomic>
#include <memory>
#include <vector>

class ScriptedDevice : public VirtualAudioDevice {
public:
    ScriptedDevice(const QString& name, int in, int out, const QString& hostApi = QString())
    {
        m_info.name = name;
        m_info.hostApiName = hostApi;
        m_info.maxInputChannels = in;
        m_info.maxOutputChannels = out;
        m_info.defaultSampleRate = 32000;
    }

    AudioDeviceInfo info() const override { return m_info; }

    std::unique_ptr<VirtualAudioRun> start(const VirtualStreamConfig& config) override
    {
        m_config = config;
        auto run = std::make_unique<Run>(m_running);
        return run;
    }

    bool running() const { return m_running->load(); }

    /// One callback of frames two-channel frames; input values from first on, counting up.
    /// Returns the output buffer.
    std::vector<std::int16_t> drive(unsigned long frames, std::int16_t first = 1)
    {
        std::vector<std::int16_t> in(2 * frames), out(2 * frames, -1);
        for (unsigned long f = 0; f < frames; ++f) {
            in[2 * f] = static_cast<std::int16_t>(first + f);
            in[2 * f + 1] = static_cast<std::int16_t>(-(first + f));
        }
        m_config.callback(in.data(), m_config.outputChannels ? out.data() : nullptr, frames, nullptr, 0,
                          m_config.userData);
        return out;
    }

private:
    struct Run : VirtualAudioRun {
        explicit Run(std::shared_ptr<std::atomic<bool>> running) : m_running(std::move(running)) { *m_running = true; }
        ~Run() override { *m_running = false; }
        bool isActive() const override { return true; }
        std::shared_ptr<std::atomic<bool>> m_running;
    };

    AudioDeviceInfo m_info;
    VirtualStreamConfig m_config;
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
};
