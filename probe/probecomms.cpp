/*
 * Sends text commands to the probe over a serial port shared with its owner and parses the replies
 * into a CParameters record. The command builders check range and length, then writeData queues
 * the text: as is in command mode, wrapped as "RECDM …\r" in data mode, dropped for the original
 * probe. The transmit timer writes one queued entry per tick. readData routes incoming bytes by
 * probe mode: command mode gathers reply text for ReplyParser, while data mode lets the
 * BluetoothFramer split audio samples, which are appended under the shared mutex, from reply text.
 * parseCmdResponse turns each parse outcome into signals, and separate timers measure the
 * Bluetooth data rate and step a frequency sweep.
 */
#include "probe/probecomms.h"

#include "probe/console.h"
#include "probe/freqcalibdialog.h"
#include "probe/replyparser.h"
#include "platform/serial/serialports.h"

#include <QDebug>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Tolerance of the sweep's end test, so that start + k * step lands on the end frequency.
constexpr double kSweepEndTolerance = 1e-9;

// Time stamp for the console banner written when a port opens; the year has two digits.
QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
}

// Any string argument holding CR or LF is refused, so one call can never put a second command line
// in front of the probe.
bool hasLineEnd(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n');
}

}  // namespace

// The port is shared with the port's other holder, so this object only wires itself to it and
// never owns its lifetime alone.
ProbeComms::ProbeComms(std::shared_ptr<QSerialPort> port) : m_port(std::move(port))
{
    initialise();
}

// The console and the calibration dialog are made without a parent and deleted in the destructor;
// the three timers are children of this object.
void ProbeComms::initialise()
{
    m_mutex = std::make_shared<QMutex>();
    m_params = CParameters();
    m_samplingFreqKHz = m_params.samplingFreqKHz;
    m_console = new Console();
    m_calibDialog = new FreqCalibDialog();
    m_calibDialog->hide();
    m_calibDialog->clearData();

    m_transmitTimer = new QTimer(this);
    m_sweepTimer = new QTimer(this);
    m_dataRateTimer = new QTimer(this);
    connect(m_sweepTimer, &QTimer::timeout, this, &ProbeComms::measFreqResponse);
    connect(m_transmitTimer, &QTimer::timeout, this, &ProbeComms::transmitCmds);
    // Runs from construction on; transmitCmds does nothing while the port is closed or the queue
    // is empty.
    m_transmitTimer->start(kTransmitIntervalMs);
    connect(m_dataRateTimer, &QTimer::timeout, this, &ProbeComms::measureDataRate);
    connect(m_port.get(), &QSerialPort::errorOccurred, this, &ProbeComms::handleError);
    connect(m_port.get(), &QSerialPort::readyRead, this, &ProbeComms::readData);
    connect(m_console, &Console::getData, this, &ProbeComms::writeData);
    connect(m_calibDialog, &FreqCalibDialog::calibCancel, this, &ProbeComms::stopFreqCalibration);
}

ProbeComms::~ProbeComms()
{
    // closeSerialPort emits portMsg and portClosed even when the port was never opened.
    m_calibDialog->close();
    closeSerialPort();
    m_transmitTimer->stop();
    m_sweepTimer->stop();
    m_dataRateTimer->stop();
    delete m_transmitTimer;
    delete m_sweepTimer;
    delete m_dataRateTimer;
    delete m_calibDialog;
    // Deleting through the null pointer that QPointer gives after the console's widget parent died
    // does nothing.
    delete m_console;  // null when its parent widget was deleted first
    // The port can outlive this object through the shared pointer, so its signals must stop
    // reaching a deleted receiver.
    m_port->disconnect(this);
}

// addWidget reparents the console, so its new parent's deletion can delete it; the QPointer then
// turns null. A parent without a layout gets a vertical one.
void ProbeComms::setConsole(QWidget* parent)
{
    if (!parent)
        return;
    if (!parent->layout())
        parent->setLayout(new QVBoxLayout);
    parent->layout()->addWidget(m_console);
}

// --- Command builders ------------------------------------------------------------------------

bool ProbeComms::sendText(const QByteArray& text)
{
    // The limit counts a terminating zero, so at most 299 bytes pass. True only means the text
    // passed this check: writeData still drops it silently while the port is closed.
    if (text.size() >= kCommandBufferSize)
        return false;
    writeData(text);
    return true;
}

// The C locale's point, whatever the user's locale: the probe reads "fc 21.200000", never "21,2".
bool ProbeComms::sendNumber(const char* cmd, const QByteArray& number)
{
    // The number is formatted with six decimals, so 1e10 becomes "10000000000.000000", 18
    // characters, and is refused; "21.200000" has 9 and passes.
    if (number.size() > kNumberTextMax)
        return false;
    return sendText(QByteArray(cmd).append(' ').append(number));
}

bool ProbeComms::sendCmd(const char* cmd)
{
    return sendText(QByteArray(cmd));
}

bool ProbeComms::sendCmd(const char* cmd, QString arg)
{
    const QByteArray text = arg.toLocal8Bit();
    if (hasLineEnd(text))
        return false;
    return sendText(QByteArray(cmd) + ' ' + text);
}

bool ProbeComms::sendCmd(const char* cmd, double arg)
{
    // NaN and infinities are refused before formatting.
    if (!std::isfinite(arg))
        return false;
    return sendNumber(cmd, QByteArray::number(arg, 'f', 6));
}

bool ProbeComms::sendCmd(const char* cmd, int arg)
{
    return sendNumber(cmd, QByteArray::number(arg));
}

void ProbeComms::synchronise()
{
    sendCmd("r");
}

void ProbeComms::refreshReadings()
{
    sendCmd("pa");
}

void ProbeComms::updateTime(QDateTime dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Fields go seconds first; the year is sent as its offset from 2000, and Qt numbers the
    // weekday 1 for Monday through 7 for Sunday. A trailing space closes the text.
    const QString text = QString::asprintf("%u %u %u %u %u %u %u ", unsigned(t.second()),
                                           unsigned(t.minute()), unsigned(t.hour()),
                                           unsigned(d.day()), unsigned(d.month()),
                                           unsigned(d.year() - 2000), unsigned(d.dayOfWeek()));
    sendText("u " + text.toLatin1());
}

void ProbeComms::turnON(ControlMode state)
{
    // The control mode is stored before the check, so TouchControl is recorded but sends nothing.
    m_params.controlMode = state;
    if (state == ControlMode::TouchControl)
        return;
    sendCmd("pt", state == ControlMode::TransceiverOn ? 11 : 10);
}

void ProbeComms::turnONBoost(bool on)
{
    sendCmd("pb", on ? 11 : 10);
}

void ProbeComms::powerCLC(bool on)
{
    sendCmd("ps", on ? 11 : 10);
}

void ProbeComms::turnONClock(bool on)
{
    // The flag follows a true result, which only means the text passed the length checks, not that
    // it reached the probe.
    if (sendCmd("fe", on ? 11 : 10))
        m_params.clockOn = on;
}

void ProbeComms::setClockSource(bool src)
{
    sendCmd("fa", src ? 11 : 10);
}

void ProbeComms::turnONRefFrequency(bool on)
{
    sendCmd("fs", on ? 11 : 10);
}

void ProbeComms::setBTPower(bool checked)
{
    if (sendCmd("bp", checked ? 11 : 10))
        m_params.btPower = checked;
}

bool ProbeComms::setTXLevel(int level)
{
    // Levels run from 0 to 1023 inclusive; the record is changed only after the command text
    // passes.
    if (level < 0 || level > 1023 || !sendCmd("pl", level))
        return false;
    m_params.txLevel = static_cast<std::uint16_t>(level);
    return true;
}

bool ProbeComms::setDesiredTXLevel(int level)
{
    return level >= 0 && level <= 1023 && sendCmd("pd", level);
}

bool ProbeComms::setMatchLevel(int level)
{
    return level >= 0 && level <= 7 && sendCmd("pm", level);
}

bool ProbeComms::setFrequency(double freq)
{
    // The negated test also refuses NaN. The clock command carries four times the transmit
    // frequency: 5.3 is sent as "fc 21.200000".
    if (!(freq >= 0.0 && freq <= 100.0) || !sendCmd("fc", 4.0 * freq))
        return false;
    m_params.clockFreq = 4.0 * freq;
    m_params.txFreq = freq;
    return true;
}

bool ProbeComms::setRefFrequency(double freq)
{
    if (!(freq >= 0.0 && freq <= 100.0) || !sendCmd("fr", freq))
        return false;
    m_params.refFreqSet = freq;
    m_params.refFreq = freq;
    return true;
}

bool ProbeComms::setTimeout(double val)
{
    // No upper bound here beyond the number's text length; negative values and NaN are refused.
    if (!(val >= 0.0) || !sendCmd("xt", val))
        return false;
    m_params.timeoutMinutes = val;
    return true;
}

void ProbeComms::swapCLC() { sendCmd("fh"); }
void ProbeComms::getDeviceInfo() { sendCmd("d"); }
void ProbeComms::loadSettings() { sendCmd("la"); }
void ProbeComms::saveSettings() { sendCmd("sa"); }
void ProbeComms::resetProbe() { sendCmd("xz"); }
void ProbeComms::sleepProbe() { sendCmd("xx"); }
void ProbeComms::initBluetoothModule() { sendCmd("bj"); }
void ProbeComms::resetBT() { sendCmd("bRESET"); }

bool ProbeComms::requestBTStatus()
{
    // Returns true whatever sendCmd reported; connectBT and disconnectBT do the same.
    sendCmd("bn");
    return true;
}

bool ProbeComms::connectBT()
{
    sendCmd("bo");
    return true;
}

bool ProbeComms::disconnectBT()
{
    sendCmd("bCLOSE 10");
    return true;
}

bool ProbeComms::setBTname(QString name)
{
    const QByteArray text = name.toLocal8Bit();
    // With the 10-byte "bSET NAME=" prefix, names of up to 289 bytes pass sendText's limit.
    return !hasLineEnd(text) && sendText("bSET NAME=" + text);
}

// --- Record getters --------------------------------------------------------------------------

bool ProbeComms::setSamplingFrequency(int val)
{
    // 0 would stall the block hand-off; below 8 kHz a batch would hold fewer than 64 samples.
    if (val < 8 || val > 96 || val % 2 != 0)
        return false;
    // Only even values from 8 to 96 pass: 16 is kept, 15 and 98 are refused. The value is stored
    // atomically, and the CParameters record is left untouched.
    m_samplingFreqKHz = static_cast<std::uint16_t>(val);
    emit samplingFreqChanged();
    return true;
}

int ProbeComms::getSamplingFrequency() { return m_samplingFreqKHz; }
int ProbeComms::getTXLevel() { return m_params.txLevel; }
double ProbeComms::getFrequency() { return m_params.txFreq; }
double ProbeComms::getRefFrequency() { return m_params.refFreq; }
double ProbeComms::getAcousticPower() { return m_params.acousticPower; }
bool ProbeComms::getBTPower() { return m_params.btPower; }
bool ProbeComms::isBTStreaming() { return m_params.btStreaming; }
bool ProbeComms::isBTCommsConnected() { return m_params.btCommsConnected; }
void ProbeComms::setMode(ProbeMode mode) { m_params.probeMode = mode; }
ProbeMode ProbeComms::getMode() { return m_params.probeMode; }

QString ProbeComms::getProbeSerialNo()
{
    // The length is bounded by the array, so a field without a terminating zero yields only its
    // own bytes.
    return QString::fromLatin1(m_params.serialNo, int(qstrnlen(m_params.serialNo, sizeof m_params.serialNo)));
}

QString ProbeComms::getTargetPassword()
{
    return QString::fromLatin1(m_params.targetPassword,
                               int(qstrnlen(m_params.targetPassword, sizeof m_params.targetPassword)));
}

std::vector<double> ProbeComms::getReadings()
{
    // Raw ADC values in a fixed order: battery, supply, transmit level, temperature.
    return {double(m_params.batteryAdc), double(m_params.supplyAdc), double(m_params.txLevelAdc),
            double(m_params.temperatureAdc)};
}

double ProbeComms::getBatteryPercentage() { return m_params.batteryPercent; }
// Thresholds on the same supply reading: 2500 counts as USB-connected but not charging, and 3300
// as both.
bool ProbeComms::isUSBConnected() { return m_params.supplyAdc > 2000; }
bool ProbeComms::isCharging() { return m_params.supplyAdc > 3200; }

bool ProbeComms::isBTConnected()
{
    return m_params.btState == 2 || m_params.btState == 6 || m_params.btState == 7;
}

double ProbeComms::getTemp()
{
    return ADCvalToTempDeg(m_params.temperatureAdc);
}

double ProbeComms::ADCvalToTempDeg(int ADCval)
{
    // Stores the converted value in the record too, so getTemp also updates
    // m_params.temperatureDeg.
    m_params.temperatureDeg = ReplyParser::adcToTemperatureDeg(ADCval);
    return m_params.temperatureDeg;
}

CParameters ProbeComms::getCopyofParams()
{
    CParameters copy = m_params;
    // The record's own field is never updated by setSamplingFrequency, so the copy takes the live
    // atomic value.
    copy.samplingFreqKHz = m_samplingFreqKHz;
    return copy;
}

QString ProbeComms::getBTCOMPortNo()
{
    QString name;
    // The last port whose description mentions Bluetooth wins; with none, the result is empty.
    for (const SerialPortDescription& p : SerialPorts::available())
        if (p.description.contains(QLatin1String("Bluetooth")))
            name = p.portName;
    return name;
}

// --- Opening and closing ---------------------------------------------------------------------

void ProbeComms::announceOpened(const QString& banner)
{
    m_console->setEnabled(true);
    m_console->putData(banner.toLocal8Bit());
}

bool ProbeComms::autoConnect()
{
    // An open port is closed first, so a failed attempt leaves the port closed.
    if (m_port->isOpen())
        m_port->close();
    static const char* const kDescriptions[] = {"Kestrune", "USB Serial", "Pelorian", "Kestrunova"};
    QString candidate;
    // A port must match a listed description, case-insensitively, and carry the vendor id; when
    // several match, the last one listed wins.
    for (const SerialPortDescription& p : SerialPorts::available()) {
        bool named = false;
        for (const char* d : kDescriptions)
            named = named || p.description.contains(QLatin1String(d), Qt::CaseInsensitive);
        // Only the probe's own vendor: a look-alike id such as 0x14d8 is not the probe.
        if (named && p.vendorIdentifier == 0x04D8)
            candidate = p.portName;
    }
    if (candidate.isEmpty()) {
        emit portMsg(QStringLiteral("ERROR: Cannot find device."));
        return false;
    }
    m_port->setPortName(SerialPorts::devicePath(candidate));
    m_port->setBaudRate(QSerialPort::Baud115200);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Zero lifts Qt's cap on the internal read buffer, so no incoming bytes are dropped between
    // readyRead calls.
    m_port->setReadBufferSize(0);
    if (!m_port->open(QIODevice::ReadWrite)) {
        emit portMsg(QStringLiteral("ERROR: Device found but cannot open."));
        return false;
    }
    // Drops commands left from an earlier session before the banner and signals go out.
    m_queue.clear();
    m_console->setLocalEchoEnabled(false);
    announceOpened(QStringLiteral("\n\n----------------------\n") + stamp() + QStringLiteral("\n\n"));
    emit portMsg(QStringLiteral("Connected to %1 : AutoSelected 115200 baud.").arg(candidate));
    emit portOpened();
    return true;
}

bool ProbeComms::openSerialPort(SettingsDialog::Settings p)
{
    if (m_port->isOpen())
        m_port->close();
    m_port->setPortName(SerialPorts::devicePath(p.name));
    m_port->setBaudRate(p.baudRate);
    m_port->setDataBits(p.dataBits);
    m_port->setParity(p.parity);
    m_port->setStopBits(p.stopBits);
    m_port->setFlowControl(p.flowControl);
    m_port->setReadBufferSize(0);
    // On failure the port's own error text is reported, and the console stays as it was.
    if (!m_port->open(QIODevice::ReadWrite)) {
        emit portMsg(m_port->errorString());
        return false;
    }
    m_console->setLocalEchoEnabled(p.localEchoEnabled);
    announceOpened(QStringLiteral("\n\n----------------------\n\n") + stamp() + QStringLiteral("\n\n"));
    m_queue.clear();
    emit portMsg(QStringLiteral("Connected to %1 : %2, %3, %4, %5, %6")
                     .arg(p.name, p.stringBaudRate, p.stringDataBits, p.stringParity,
                          p.stringStopBits, p.stringFlowControl));
    emit portOpened();
    return true;
}

void ProbeComms::closeSerialPort()
{
    if (m_port->isOpen())
        m_port->close();
    // The data-rate count is stopped and reset on every close; the signals are emitted even if the
    // port was already closed.
    stopMeasuringDataRate();
    emit portMsg(QStringLiteral("Disconnected"));
    emit portClosed();
}

void ProbeComms::portLost()
{
    // The error text is read and emitted before closeSerialPort runs.
    emit commsError(m_port->errorString());
    closeSerialPort();
}

void ProbeComms::handleError(QSerialPort::SerialPortError error)
{
    // A resource error is always treated as a lost device; other errors are ignored outside the
    // Linux case below.
    if (error == QSerialPort::ResourceError) {
        portLost();
        return;
    }
#ifdef Q_OS_LINUX
    // A vanished device (an unplugged adapter, a closed pseudo-terminal) shows here as a read error.
    if (error == QSerialPort::ReadError && m_port->isOpen())
        portLost();
#endif
}

bool ProbeComms::checkPortStatus()
{
    return m_port->isOpen();
}

void ProbeComms::clearConsole()
{
    m_console->clear();
}

// --- Sending ---------------------------------------------------------------------------------

void ProbeComms::writeData(QByteArray data)
{
    if (!m_port->isOpen())
        return;
    // Anything after the first zero byte is discarded.
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    const QString text = QString::fromLocal8Bit(data);
    switch (m_params.probeMode) {
    case ProbeMode::CommandMode:
        m_queue.append(text);
        break;
    case ProbeMode::DataMode:
        m_queue.append(QStringLiteral("RECDM ") + text + QLatin1Char('\r'));
        break;
    case ProbeMode::OriginalProbe:
        break;
    }
    // Logged in every mode, including the original probe, where nothing is queued.
    emit logMsg(text);
}

void ProbeComms::transmitCmds()
{
    if (!m_port->isOpen() || m_queue.isEmpty())
        return;
    // One queued entry leaves per 200 ms tick, so five queued commands take about a second to go
    // out.
    m_port->write(m_queue.takeFirst().toLocal8Bit());
}

// --- Receiving -------------------------------------------------------------------------------

void ProbeComms::readData()
{
    const QByteArray bytes = m_port->readAll();
    // Large reads are only logged; they are processed like any other.
    if (bytes.size() > 8000)
        emit logMsg(QStringLiteral("Large data in: ") + QString::number(bytes.size()));
    switch (m_params.probeMode) {
    case ProbeMode::CommandMode:
        readCommandMode(bytes);
        break;
    case ProbeMode::DataMode:
        readDataMode(bytes);
        break;
    case ProbeMode::OriginalProbe:
        break;
    }
}

void ProbeComms::readCommandMode(const QByteArray& bytes)
{
    // When the new chunk holds a newline or "end", the whole gathered buffer is shown masked,
    // parsed and cleared; otherwise it waits, and is dropped unparsed once it passes 4096 bytes.
    m_replyBuffer.append(bytes);
    if (bytes.contains('\n') || bytes.contains("end")) {
        m_console->putData(ReplyParser::maskedForConsole(m_replyBuffer));
        parseCmdResponse();
        m_replyBuffer.clear();
    } else if (m_replyBuffer.size() > kReplyBufferMax) {
        emit logMsg(QStringLiteral("Cleared reply buffer, size was %1 bytes").arg(m_replyBuffer.size()));
        m_replyBuffer.clear();
    }
}

void ProbeComms::readDataMode(const QByteArray& bytes)
{
    // Feeds the one-second data-rate count.
    m_dataRateBytes += static_cast<std::uint32_t>(bytes.size());
    const BluetoothFramer::Result result =
        m_framer.feed(bytes, 2 * m_samplingFreqKHz, [this](const char* frame, int length) {
            // The same mutex that getMutex hands out, which readers of bluetoothSamples must hold.
            QMutexLocker lock(m_mutex.get());
            for (int i = 0; i < length; ++i)
                m_btSamples.push_back(BluetoothFramer::sampleOf(static_cast<unsigned char>(frame[i])));
        });
    // Each reply the framer separates is parsed on its own through m_replyBuffer.
    for (const QByteArray& reply : result.replies) {
        m_replyBuffer = reply;
        m_console->putData(ReplyParser::maskedForConsole(reply));
        parseCmdResponse();
        m_replyBuffer.clear();
    }
    if (result.clearedBytes > 0)
        emit logMsg(QStringLiteral("Cleared buffer, size was ") + QString::number(result.clearedBytes)
                    + QStringLiteral(" bytes"));
    // Emitted on every read, even when no complete frame arrived.
    emit samplesReady();
}

void ProbeComms::parseCmdResponse()
{
    // Clears the error indicator for each reply before the outcome may set it again.
    emit cmdError(false);
    const ReplyParser::Outcome out = ReplyParser::parse(m_replyBuffer, m_params);
    if (!out.debugLine.isEmpty())
        qDebug().noquote() << out.debugLine;
    if (out.powerOn)
        emit powerON(*out.powerOn);
    if (out.btPower)
        emit BTPower(true);
    if (out.btSpp)
        emit BTStatus(*out.btSpp, out.btA2dp);
    if (!out.consoleText.isEmpty())
        m_console->putData(out.consoleText);
    if (out.paramsRefreshed) {
        emit paramsRefreshed();
        // Uses the same 3200 threshold as isCharging.
        emit charging(m_params.supplyAdc > 3200);
    }
    if (out.synchronised)
        emit synchronised();
    if (out.cmdError)
        emit cmdError(*out.cmdError);
    // Closing comes last, after every other signal of this reply has gone out.
    if (out.powerDown)
        closeSerialPort();
}

// --- Data rate -------------------------------------------------------------------------------

void ProbeComms::measureDataRate()
{
    // Integer division per second: 9999 bytes counts as a low second, 10000 does not.
    const std::uint32_t count = m_dataRateBytes;
    m_dataRateBytes = 0;
    if (count / 1000 < 10)
        ++m_lowRateSeconds;
    else
        m_lowRateSeconds = 0;
}

bool ProbeComms::isBluetoothDataRateLow()
{
    // True from the fourth low second in a row; any second with at least 10000 bytes resets the
    // run.
    return m_lowRateSeconds > 3;
}

void ProbeComms::beginMeasuringDataRate()
{
    m_lowRateSeconds = 0;
    m_dataRateTimer->start(1000);
}

void ProbeComms::stopMeasuringDataRate()
{
    m_dataRateTimer->stop();
    m_lowRateSeconds = 0;
}

// --- Frequency sweep -------------------------------------------------------------------------

void ProbeComms::startFreqCalibration(double startfreq, double endfreq, double step)
{
    // A zero, negative or NaN step is refused, as are non-finite ends; a start above the end stops
    // on the first tick.
    if (!(step > 0.0) || !std::isfinite(startfreq) || !std::isfinite(endfreq)) {
        emit logMsg(QStringLiteral("Frequency sweep refused: the step must be above 0 MHz."));
        return;
    }
    m_sweepStart = startfreq;
    m_sweepEnd = endfreq;
    m_sweepStep = step;
    m_sweepFreq = 0.0;
    m_sweepTicks = 0;
    m_calibDialog->clearData();
    m_sweepTimer->start(1000);
    m_calibDialog->show();
    emit probeBusy(true);
}

void ProbeComms::measFreqResponse()
{
    // Two one-second ticks per frequency: an even tick records the reading for the frequency sent
    // two ticks earlier and sends the next one; the odd tick lets the probe settle.
    if (m_sweepTicks % 2 == 0) {
        if (m_sweepTicks > 0)
            m_calibDialog->addDataPoint(m_sweepFreq, m_params.txLevelAdc);
        // Computed afresh from the tick count, so no rounding builds up. With 3.8, 7.2 and 0.1,
        // tick 68 sends 7.2 and tick 70 records it as the 35th point.
        m_sweepFreq = m_sweepStart + (m_sweepTicks / 2) * m_sweepStep;
        sendCmd("ff", m_sweepFreq);
        ++m_sweepTicks;
    } else {
        ++m_sweepTicks;
    }
    // The tolerance keeps 3.8 + 34 * 0.1, which can land a hair above 7.2, inside the sweep; at
    // tick 70 the new value 7.3 stops it.
    if (m_sweepFreq > m_sweepEnd + kSweepEndTolerance) {
        m_sweepTimer->stop();
        m_calibDialog->hide();
        emit probeBusy(false);
    }
}

void ProbeComms::stopFreqCalibration()
{
    // Reached from the dialog's cancel signal as well as directly.
    m_sweepTimer->stop();
    m_calibDialog->hide();
    emit probeBusy(false);
}
