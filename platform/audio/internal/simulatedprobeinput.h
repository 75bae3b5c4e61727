#pragma once
// The simulated probe's USB audio codec, as listed by the stand-in back end: present while
// devices.ini names an audio input; a started stream reads interleaved 16-bit stereo from the
// simulator's local socket, which paces it. The original probe's codec also has two output
// channels; what a duplex stream plays into it is dropped.

#include "platform/audio/virtualaudiodevice.h"

class SimulatedProbeInput final : public VirtualAudioDevice {
public:
    AudioDeviceInfo info() const override;
    bool present() const override;
    std::unique_ptr<VirtualAudioRun> start(const VirtualStreamConfig& config) override;
};
