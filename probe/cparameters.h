#pragma once
// The probe's parameter and status record, filled from its replies (the "param:" status record
// and the 'a', 'e', 'f' reading records) and by the command setters. A plain value, copied whole.

#include <cstdint>

/// How the serial link is treated. The value 2 is unused.
enum class ProbeMode : std::int32_t {
    CommandMode = 0,    // USB serial command port; a reply ends at a line feed or "end"
    DataMode = 1,       // Bluetooth: "RECDM " + command + CR; replies between 0xFC and 0xFD
    OriginalProbe = 3,  // no command link
};

/// Transceiver state.
enum class ControlMode : std::int32_t {
    TransceiverOff = 0,
    TransceiverOn = 1,
    TouchControl = 2,
};

struct CParameters {
    std::uint16_t param0 = 0;
    std::uint16_t param1 = 0;
    bool param2Flag = false;
    std::uint16_t param3 = 0;
    std::uint16_t param4 = 0;
    std::uint16_t param5 = 0;
    std::uint16_t param6 = 0;
    std::uint16_t param7Less100 = 0;
    double timeoutMinutes = 0.0;
    std::uint16_t batteryPercent = 0;
    std::uint16_t param9 = 0;
    std::uint16_t txLevel = 0;          // 0..1023
    ControlMode controlMode = ControlMode::TransceiverOff;
    std::uint16_t batteryAdc = 0;       // 12-bit counts, full scale 5 V
    std::uint16_t supplyAdc = 0;        // 12-bit counts, full scale 5 V
    std::uint16_t txLevelAdc = 0;       // 12-bit counts, full scale 16.375 V
    std::uint16_t temperatureAdc = 0;   // 12-bit counts, 2.5 V reference
    std::uint16_t samplingFreqKHz = 16;
    double temperatureDeg = 0.0;
    bool param15Flag = false;
    double acousticPower = 0.0;
    char serialNo[16] = {};             // zero-padded, not zero-terminated when full
    char targetPassword[16] = {};       // never filled from the probe: not kept (see probecomms)
    std::uint16_t param17 = 0;
    std::uint32_t param18To21 = 0;
    std::uint16_t param22 = 0;
    std::uint16_t param23 = 0;
    std::uint16_t param24 = 0;
    bool clockOn = false;
    double clockFreq = 0.0;             // MHz, four times the carrier
    double refFreqSet = 0.0;            // MHz
    double txFreq = 0.0;                // MHz, carrier
    double refFreq = 0.0;               // MHz
    bool btPower = false;
    bool btStreaming = false;
    bool btCommsConnected = false;
    std::uint16_t btState = 0;
    char macAddress[12] = {};
    ProbeMode probeMode = ProbeMode::OriginalProbe;
};
