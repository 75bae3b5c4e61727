#pragma once
// The probe's replies: recognises one complete reply, stores what it carries into CParameters and
// says which notifications follow. Pure logic; ProbeComms emits the signals. GUI thread.

#include "probe/cparameters.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ReplyParser {
public:
    /// What a reply leads to, besides the fields stored. ProbeComms emits cmdError(false) first,
    /// then these in the order of its signal list.
    struct Outcome {
        std::optional<bool> cmdError;      // after the initial cmdError(false)
        std::optional<bool> powerOn;       // "Transceiver ON"/"Transceiver OFF"
        bool btPower = false;              // BTPower(true)
        std::optional<bool> btSpp;         // with btA2dp: BTStatus(spp, a2dp)
        bool btA2dp = false;
        bool paramsRefreshed = false;      // then charging(supplyAdc > 3200)
        bool synchronised = false;
        bool powerDown = false;            // the probe switched off: close the port
        QString debugLine;
        QByteArray consoleText;            // appended to the console once more
    };

    /// Parses one reply (up to its first zero byte; trailing CR, LF and blanks are dropped).
    static Outcome parse(QByteArray reply, CParameters& params);

    /// The reply as the console may show it: the status record's password value (value 34)
    /// replaced by asterisks.
    static QByteArray maskedForConsole(const QByteArray& reply);

    /// Temperature in whole degrees C of a thermistor reading, or -1 outside the table.
    static int adcToTemperatureDeg(int adcValue);

    /// Battery percentage from its reading; the status record takes a further 10 off.
    static std::uint16_t batteryPercent(int batteryAdc, bool fromStatusRecord);

    static constexpr int kMinStatusValues = 31;
    static constexpr int kFullStatusValues = 36;
    static constexpr int kPasswordValue = 34;

private:
    static void parseStatusRecord(const QByteArray& reply, CParameters& params, Outcome& out);
    static void parseReadings(const QByteArray& reply, CParameters& params, Outcome& out);
    static void parseBluetoothStatus(const QByteArray& reply, CParameters& params, Outcome& out);
    static void parseFrequency(const QByteArray& reply, CParameters& params);
};
