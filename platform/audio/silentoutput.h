#pragma once

#include "platform/audio/virtualaudiodevice.h"

/// A stand-in for the computer's speakers: a two-channel output device that plays nothing and
/// calls the stream callback at the stream's rate from a timer thread of its own. Live batches
/// are processed in the output callback, so without it a machine with no speakers would record
/// nothing. The callback runs on that thread; everything else is for the GUI thread.
class SilentOutput final : public VirtualAudioDevice
{
public:
    /// The device name the back end lists; it holds no speaker word, so the automatic speaker
    /// choice never takes it by accident.
    static QString deviceName();

    /// Adds the one process-wide silent device to the stand-in back end (idempotent). It is
    /// listed from the back end's next initialisation on.
    static void install();

    AudioDeviceInfo info() const override;
    std::unique_ptr<VirtualAudioRun> start(const VirtualStreamConfig& config) override;
};
