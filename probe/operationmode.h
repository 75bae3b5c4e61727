#pragma once
// The probe set-up in use and the receiver of its audio blocks: shared by the probe's
// connection manager and its connection panel.

#include <QMetaType>

#include <cstdint>
#include <vector>

/// The probe set-up in use.
enum class OperationMode : int {
    USB = 0,  // USB audio codec (input) plus a USB serial command port, 32000 Hz
    BT = 1,   // one Bluetooth serial link carrying commands and audio, 16000 Hz
    ORIG = 2, // original probe: USB audio codec with input and output, no command link, 32000 Hz
};
Q_DECLARE_METATYPE(OperationMode)

/// Receives one block per channel (exactly the requested number of samples each; channel 1 is I,
/// channel 2 Q). Runs on the audio thread in USB and original mode, in the GUI thread in Bluetooth
/// mode. The arrays are only valid during the call.
using OnInputReceivedFunction = void (*)(const std::vector<std::int16_t>& channel1,
                                         const std::vector<std::int16_t>& channel2, void* userData);
