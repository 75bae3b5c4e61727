/*
 * Turns one text reply from the probe into stored fields of CParameters plus an Outcome that lists
 * the notifications to raise. parse normalises the reply, then tries fixed prefixes and substrings
 * in order, and the first test that matches decides the handling. Structured replies go to
 * helpers: the comma-separated status record, the 'a' readings, the 'e' Bluetooth status and the
 * 'f' frequency. The helpers share the number readers in the anonymous namespace. maskedForConsole
 * hides the password value of every status record before any reply text reaches the console.
 */
#include "probe/replyparser.h"

#include <QList>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Thermistor resistance in ohms at 0 to 150 degrees C (100 kOhm at 25 degrees C).
constexpr double kThermistorOhms[151] = {
    340346.26, 322831.86, 306324.45, 290760.41, 276080.48, 262229.45, 249155.85, 236811.68, 225152.18, 214135.56,
    203722.79, 193877.45, 184565.47, 175755.03, 167416.37, 159521.65, 152044.82, 144961.49, 138248.83, 131885.43,
    125851.24, 120127.48, 114696.50, 109541.79, 104647.81, 100000.00, 95584.68, 91388.99, 87400.86, 83608.94,
    80002.55, 76571.64, 73306.78, 70199.06, 67240.12, 64422.07, 61737.48, 59179.34, 56741.06, 54416.42,
    52199.54, 50084.88, 48067.23, 46141.63, 44303.43, 42548.23, 40871.87, 39270.42, 37740.16, 36277.56,
    34879.32, 33542.28, 32263.47, 31040.06, 29869.39, 28748.92, 27676.26, 26649.15, 25665.43, 24723.05,
    23820.09, 22954.70, 22125.15, 21329.78, 20567.01, 19835.37, 19133.44, 18459.86, 17813.37, 17192.74,
    16596.82, 16024.51, 15474.78, 14946.61, 14439.08, 13951.27, 13482.33, 13031.45, 12597.84, 12180.77,
    11779.54, 11393.46, 11021.90, 10664.25, 10319.92, 9988.36, 9669.04, 9361.45, 9065.10, 8779.55,
    8504.34, 8239.06, 7983.31, 7736.70, 7498.86, 7269.45, 7048.12, 6834.57, 6628.48, 6429.56,
    6237.53, 6052.12, 5873.07, 5700.15, 5533.11, 5371.72, 5215.78, 5065.08, 4919.42, 4778.60,
    4642.45, 4510.80, 4383.47, 4260.30, 4141.15, 4025.87, 3914.30, 3806.33, 3701.81, 3600.63,
    3502.66, 3407.78, 3315.90, 3226.89, 3140.67, 3057.12, 2976.16, 2897.70, 2821.65, 2747.92,
    2676.44, 2607.12, 2539.90, 2474.70, 2411.46, 2350.10, 2290.56, 2232.79, 2176.72, 2122.29,
    2069.46, 2018.16, 1968.35, 1919.98, 1873.01, 1827.38, 1783.05, 1739.98, 1698.13, 1657.46,
    1617.93};

bool beginsWith(const QByteArray& text, const char* literal)
{
    return text.startsWith(literal);
}

// Reads whitespace-separated decimal integers from pos on until one cannot be read.
std::vector<long> readIntegers(const QByteArray& text, int pos)
{
    std::vector<long> numbers;
    const QByteArray z = text + '\0';
    const char* p = z.constData() + std::min(pos, text.size());
    for (;;) {
        char* end = nullptr;
        // strtol skips leading blanks itself; when nothing can be read end equals p and the loop
        // stops, so trailing text ends the list. For example "a 3400 3300 12 7 1800" read from
        // position 2 gives five numbers.
        const long v = std::strtol(p, &end, 10);
        if (end == p)
            return numbers;
        numbers.push_back(v);
        p = end;
    }
}

// The decimal number at the start of text (blanks before it skipped), 0 when there is none. Read
// in the C locale: the probe writes a point, and the user's locale may use a comma.
double leadingNumber(const QByteArray& text)
{
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // std::from_chars does not accept a leading '+', so it is stepped over here; " +2.5" reads as
    // 2.5.
    if (p < end && *p == '+')
        ++p;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, value);
    return r.ec == std::errc() ? value : 0.0;
}

std::uint16_t low16(const QByteArray& text)
{
    bool ok = false;
    // A value that is not an integer gives 0; otherwise only the low 16 bits are kept, so "-1"
    // becomes 65535 and "70000" becomes 4464.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    return ok ? static_cast<std::uint16_t>(v & 0xFFFF) : 0;
}

template <size_t N>
void storeText(char (&field)[N], const QByteArray& text)
{
    // The field is zero-filled first, so text shorter than the field is followed by zeros.
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min<size_t>(N, static_cast<size_t>(text.size())));
}

// The values of the status record: the text after the first colon, cut at every comma.
QList<QByteArray> statusValues(const QByteArray& reply)
{
    // Only the text between the first and second colon is split, so "param:1,2,3" gives "1", "2",
    // "3".
    const QList<QByteArray> parts = reply.split(':');
    return parts.size() < 2 ? QList<QByteArray>() : parts[1].split(',');
}

}  // namespace

std::uint16_t ReplyParser::batteryPercent(int batteryAdc, bool fromStatusRecord)
{
    // Truncated, then clamped to 1..65535. A reading of 3400 gives 418.2 - 313 = 105.2, so 105
    // from the readings reply and 95 from the status record; 2000 gives -67, so 1.
    const double percent = std::trunc(batteryAdc * 0.123 - 313.0 - (fromStatusRecord ? 10.0 : 0.0));
    return static_cast<std::uint16_t>(std::max(1.0, std::min(percent, 65535.0)));
}

int ReplyParser::adcToTemperatureDeg(int adcValue)
{
    // The reading is scaled to 0..2.5 over a 0..4095 range; a full-scale reading would divide by
    // zero below, so it returns -1 first.
    const double v = adcValue / 4095.0 * 2.5;
    if (v >= 2.5)
        return -1;
    // Resistance of the thermistor from the divider; 2048 gives about 1.2503 and about 100024
    // ohms, nearest table entry 25, so 25 degrees.
    const double r = 100000.0 * v / (2.5 - v);
    // Resistances at or beyond the table's end values are refused rather than mapped to 0 or 150
    // degrees.
    if (!(r > 1617.0 && r < 340346.0))
        return -1;
    int best = 0;
    // Linear search for the nearest entry; on a tie the lower index, the colder temperature, is
    // kept.
    for (int i = 1; i < 151; ++i)
        if (std::fabs(kThermistorOhms[i] - r) < std::fabs(kThermistorOhms[best] - r))
            best = i;
    return best;
}

QByteArray ReplyParser::maskedForConsole(const QByteArray& reply)
{
    // Two status records can arrive in one read (the GUI thread was busy): every one is masked.
    QByteArray masked = reply;
    // The next search starts one byte after the current record, so each "param:" in the buffer is
    // visited once.
    for (int record = masked.indexOf("param:"); record >= 0; record = masked.indexOf("param:", record + 1)) {
        int lineEnd = record;
        while (lineEnd < masked.size() && masked[lineEnd] != '\r' && masked[lineEnd] != '\n')
            ++lineEnd;
        // Values are counted from just after "param:"; skipping kPasswordValue commas lands on
        // value 34, the same numbering statusValues uses.
        int valueStart = record + 6;
        // A comma found past the line end pushes valueStart beyond it, so a record with too few
        // values on its line is left untouched.
        for (int k = 0; k < kPasswordValue && valueStart <= lineEnd; ++k) {
            const int comma = masked.indexOf(',', valueStart);
            valueStart = comma < 0 ? lineEnd + 1 : comma + 1;
        }
        if (valueStart > lineEnd)
            continue;
        int valueEnd = valueStart;
        while (valueEnd < lineEnd && masked[valueEnd] != ',' && masked[valueEnd] != ':')
            ++valueEnd;
        // The value is replaced by as many asterisks as it has bytes, so the text length and all
        // later offsets stay the same.
        masked.replace(valueStart, valueEnd - valueStart, QByteArray(valueEnd - valueStart, '*'));
    }
    return masked;
}

ReplyParser::Outcome ReplyParser::parse(QByteArray reply, CParameters& params)
{
    // Only the text before the first zero byte counts; trailing CR, LF, blanks and tabs are then
    // stripped so prefix and suffix tests see the bare reply.
    const int zero = reply.indexOf('\0');
    if (zero >= 0)
        reply.truncate(zero);
    while (!reply.isEmpty() && (reply.endsWith('\r') || reply.endsWith('\n') || reply.endsWith(' ')
                                || reply.endsWith('\t')))
        reply.chop(1);

    Outcome out;
    // Tests are ordered: the first that matches wins, and the contains tests below look anywhere
    // in the reply, not just at its start.
    if (beginsWith(reply, "!DATAMODE!")) {
        params.btState = 7;
        params.btStreaming = false;
        params.btCommsConnected = true;
        out.debugLine = QStringLiteral("                DATA MODE DETECTED              ");
    } else if (beginsWith(reply, "Transceiver ON")) {
        params.controlMode = ControlMode::TransceiverOn;
        out.powerOn = true;
    } else if (beginsWith(reply, "Transceiver OFF")) {
        params.controlMode = ControlMode::TransceiverOff;
        out.powerOn = false;
    } else if (beginsWith(reply, "Transceiver Touch Control")) {
        params.controlMode = ControlMode::TouchControl;
    } else if (beginsWith(reply, "Clock ON")) {
        params.clockOn = true;
    } else if (beginsWith(reply, "Clock OFF")) {
        params.clockOn = false;
    } else if (beginsWith(reply, "Power Down.")) {
        params.clockOn = false;
        params.controlMode = ControlMode::TransceiverOff;
        params.btPower = false;
        out.powerDown = true;
    } else if (beginsWith(reply, "OK")) {
        out.cmdError = false;
    } else if (beginsWith(reply, "ERR")) {
        out.cmdError = true;
    } else if (beginsWith(reply, "AOK") || beginsWith(reply, "Reboot!")) {
        params.btPower = true;
        out.btPower = true;
    } else if (beginsWith(reply, "Date/time")) {
    } else if (reply.contains("*** Settings ***")) {
        params.btPower = true;
        out.btPower = true;
        // A command-mode reply may hold a status record after the dump: its password stays hidden.
        out.consoleText = maskedForConsole(reply);
    } else if (reply.contains("OK, MACaddr: ")) {
        // 13 is the length of the marker; the address is the rest of its line, cut to 12
        // characters.
        const int from = reply.indexOf("OK, MACaddr: ") + 13;
        const int lineEnd = reply.indexOf('\n', from);
        storeText(params.macAddress, reply.mid(from, (lineEnd < 0 ? reply.size() : lineEnd) - from).left(12));
    } else if (reply.contains("Paired1:")) {
        params.btPower = true;
        out.btPower = true;
    } else if (reply.contains("param:")) {
        parseStatusRecord(reply, params, out);
    } else if (reply.startsWith('a')) {
        parseReadings(reply, params, out);
    } else if (reply.startsWith('e')) {
        parseBluetoothStatus(reply, params, out);
    } else if (reply.startsWith('f')) {
        parseFrequency(reply, params);
    } else {
        out.debugLine = QStringLiteral("Unknown response: ") + QString::fromLocal8Bit(reply);
        out.cmdError = true;
        out.consoleText = reply;
    }
    return out;
}

void ReplyParser::parseStatusRecord(const QByteArray& reply, CParameters& params, Outcome& out)
{
    const QList<QByteArray> values = statusValues(reply);
    // With fewer than 31 values nothing is stored at all.
    if (values.size() < kMinStatusValues) {
        out.debugLine = QStringLiteral("Sync command processing error.");
        out.consoleText = "Sync command processing error:\n" + maskedForConsole(reply);
        return;
    }
    // With 31 to 35 values the first 31 are stored but the end of the record is reported as an
    // error; only 36 or more fill the trailing fields too.
    if (values.size() >= kFullStatusValues) {
        params.timeoutMinutes = values[31].trimmed().toDouble();
        params.acousticPower = values[32].trimmed().toDouble();
        storeText(params.macAddress, values[33].left(12));
        // Value 34 is the probe's password: it is neither kept nor shown.
        storeText(params.targetPassword, QByteArray());
        storeText(params.serialNo, values[35].left(16));
    } else {
        out.debugLine = QStringLiteral("Sync command processing error at end.");
        out.consoleText = "Sync command processing error at end:\n" + maskedForConsole(reply);
    }
    std::uint16_t v[31];
    for (int i = 0; i < 31; ++i)
        v[i] = low16(values[i]);
    params.param0 = v[0];
    params.param1 = v[1];
    params.param2Flag = v[2] != 0;
    params.param3 = v[3];
    params.param4 = v[4];
    params.param5 = v[5];
    params.param6 = v[6];
    // Unsigned 16-bit arithmetic: 250 gives 150, and a value below 100 wraps around.
    params.param7Less100 = static_cast<std::uint16_t>(v[7] - 100);
    params.param9 = v[9];
    params.txLevel = v[10];
    params.controlMode = static_cast<ControlMode>(v[11]);
    params.batteryAdc = v[12];
    params.batteryPercent = batteryPercent(v[12], true);
    params.supplyAdc = v[13];
    params.txLevelAdc = v[14];
    params.param15Flag = v[15] != 0;
    params.temperatureAdc = v[16];
    params.param17 = v[17];
    // The low byte of each of values 18 to 21 is packed, first value highest; 192, 168, 1, 20
    // gives 0xC0A80114.
    params.param18To21 = (std::uint32_t(v[18] & 0xFF) << 24) | (std::uint32_t(v[19] & 0xFF) << 16)
                         | (std::uint32_t(v[20] & 0xFF) << 8) | std::uint32_t(v[21] & 0xFF);
    params.param22 = v[22];
    params.param23 = v[23];
    params.param24 = v[24];
    // Both frequencies come from value 27: 800 gives a clock of 8.0 and a transmit frequency of
    // 2.0.
    params.clockFreq = v[27] / 100.0;
    params.txFreq = v[27] / 100.0 * 0.25;
    params.btPower = v[28] != 0;
    params.btStreaming = v[29] != 0;
    params.btCommsConnected = v[30] != 0;
    out.paramsRefreshed = true;
    out.synchronised = true;
}

void ReplyParser::parseReadings(const QByteArray& reply, CParameters& params, Outcome& out)
{
    // Numbers are read from after the letter and its separator; only exactly five are accepted,
    // and any other count leaves every field unchanged.
    const std::vector<long> n = readIntegers(reply, 2);
    if (n.size() != 5)
        return;
    params.batteryAdc = static_cast<std::uint16_t>(n[0]);
    params.supplyAdc = static_cast<std::uint16_t>(n[1]);
    params.txLevelAdc = static_cast<std::uint16_t>(n[2]);
    params.temperatureAdc = static_cast<std::uint16_t>(n[4]);
    // The readings reply takes no extra 10 off, unlike the status record.
    params.batteryPercent = batteryPercent(static_cast<int>(n[0]), false);
    out.paramsRefreshed = true;
}

void ReplyParser::parseBluetoothStatus(const QByteArray& reply, CParameters& params, Outcome& out)
{
    // Exactly three numbers are needed: state, streaming and comms connected, in that order.
    const std::vector<long> n = readIntegers(reply, 2);
    if (n.size() != 3)
        return;
    params.btState = static_cast<std::uint16_t>(n[0]);
    params.btStreaming = n[1] != 0;
    params.btCommsConnected = n[2] != 0;
    out.btSpp = n[2] != 0;
    out.btA2dp = n[1] != 0;
}

void ReplyParser::parseFrequency(const QByteArray& reply, CParameters& params)
{
    // The second letter selects the field; the number starts at offset 3, and a reply of three
    // bytes or fewer stores 0. "fc 2.5" stores 2.5 as the transmit frequency, "fr 2.5" as the
    // reference, and any other letter stores nothing.
    if (reply.size() < 2)
        return;
    const double value = leadingNumber(reply.size() > 3 ? reply.mid(3) : QByteArray());
    if (reply[1] == 'c')
        params.txFreq = value;
    else if (reply[1] == 'r')
        params.refFreq = value;
}
