/*
 * Connects to a measuring probe in one of three operation modes and turns its samples into
 * fixed-size two-channel blocks for a registered callback. In USB mode an audio input stream is
 * paired with a serial command port; in BT mode samples arrive through ProbeComms over a serial
 * port; in ORIG mode a duplex audio stream on a codec both records and plays a generated tone.
 * Samples from the audio thread or from ProbeComms' samplesReady are appended to two channel
 * buffers under m_bufferMutex, and makeCallback cuts them into blocks of m_blockSize. Three timers
 * drive reading refresh, presence supervision through updateProbeStatus, and auto-connect retries
 * through tryUSBConnect, while a lazily created ModeSelectDialog and the Probelink widget feed
 * their choices into changeMode, initialiseProbe and connectToBTport. A stream or port must be
 * opened and m_connected set before startStreaming, which sizes the buffers before the audio
 * thread touches them.
 */
#include "probe/probe.h"

#include "platform/shell/commandinterpreter.h"
#include "probe/modeselectdialog.h"
#include "probe/probecomms.h"
#include "probe/probelink.h"
#include "platform/registry/standindevices.h"
#include "platform/usb/usbdevices.h"

#include <QAudioDeviceInfo>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLayout>
#include <QProcess>
#include <QProgressDialog>
#include <QSerialPort>
#include <QTextStream>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

// initialiseProbeAuto's answer when the device list could not be refreshed because a stream runs;
// the retry tick skips it without counting an attempt.
constexpr int kAutoSkipped = -3;

// Vendor id checked with UsbDevices in auto-connect and in the USB presence check, each time with
// one of two product ids.
constexpr int kProbeVendor = 0x04D8;
constexpr int kOrigVendor = 0x08BB;
// Any one of these product ids under kOrigVendor counts as the original codec being plugged in,
// before any audio device name is consulted.
constexpr int kOrigProducts[] = {0x29C2, 0x2902, 0x2900, 0x29C0, 0x29C6};
// Longest time runProcessBatLines waits for one line's process before it moves on to the next
// line.
constexpr int kBatchLineWaitMs = 3000;

// Matches when every space-separated word of the search occurs somewhere in the device name,
// case-insensitively and in any order; a search of only spaces has no words and so matches
// everything.
bool nameMatches(const QString& deviceName, const QString& search)
{
    // For example "USB Audio" gives the words "USB" and "Audio", so "usb audio codec" matches
    // while "USB Mic" does not.
    const QStringList words = search.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words)
        if (!deviceName.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}

// Wall-clock prefix for the console trace lines printed by refreshDevices and
// runBatchQtQProcessWaited.
QString timeStamp()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// Translates the user-facing operation mode into the protocol mode ProbeComms runs; the
// constructor and applyModeSettings are its callers.
ProbeMode probeModeOf(OperationMode mode)
{
    switch (mode) {
    case OperationMode::USB: return ProbeMode::CommandMode;
    case OperationMode::BT: return ProbeMode::DataMode;
    case OperationMode::ORIG: return ProbeMode::OriginalProbe;
    }
    // Reached only for a value outside the three enumerators, which then gets the original-probe
    // protocol.
    return ProbeMode::OriginalProbe;
}

// Sample rate for the audio stream; applyModeSettings also passes it to ProbeComms in kHz, so 16
// for BT and 32 otherwise.
std::uint32_t streamRateOf(OperationMode mode)
{
    return mode == OperationMode::BT ? 16000 : 32000;
}

// A batch file named without a folder is the one installed beside the program, not whatever
// the working directory holds.
QString besideProgram(const QByteArray& batchFile)
{
    const QString path = QString::fromLocal8Bit(batchFile);
    if (QDir::isAbsolutePath(path))
        return path;
    // For example "setup.bat" becomes "setup.bat" inside the application's own directory, while an
    // absolute path is returned unchanged.
    return QDir(QCoreApplication::applicationDirPath()).filePath(path);
}

}  // namespace

// Builds the comms object, the Probelink widget and the timers, and wires their signals before any
// connection attempt can be made.
Probe::Probe(int mode, QObject* parent, Prompter& prompter)
    : QIODevice(parent)
    , m_prompter(&prompter)
{
    // Registered so these types can travel through queued signal connections.
    qRegisterMetaType<OperationMode>("OperationMode");
    qRegisterMetaType<SettingsDialog::Settings>("SettingsDialog::Settings");
    // Phase step per frame for a 5 kHz tone at 32000 frames per second, about 0.98 rad;
    // streamCallback multiplies it by the running frame count to fill the output.
    m_tonePhaseStep = 2.0 * M_PI * 5000.0 / 32000.0;

    // A failed initialisation is only reported; m_audioInitialised then keeps the destructor from
    // terminating a backend that never started.
    const AudioError e = AudioSystem::initialise();
    m_audioInitialised = e == kAudioNoError;
    if (!m_audioInitialised) {
        emit logMsg(QStringLiteral("Probe: Failed to initialise PortAudio!!, err: ") + QString::number(e));
        std::fprintf(stderr, "Probe: Failed to initialise PortAudio!! %d\n", e);
    }

    // The serial port is shared with ProbeComms through the shared pointer rather than handed
    // over.
    m_port = std::make_shared<QSerialPort>();
    m_comms = new ProbeComms(m_port);
    m_mode = static_cast<OperationMode>(mode);
    // The comms mutex guards the Bluetooth sample buffer, which makeCallback and stopStreaming
    // lock before touching it.
    m_commsMutex = m_comms->getMutex();
    m_comms->setMode(probeModeOf(m_mode));
    // The connection handle is kept so applyModeSettings can swap the sample source when the mode
    // changes: in BT mode ProbeComms' samplesReady triggers block delivery, otherwise the probe's
    // own samplesReady does.
    if (m_mode == OperationMode::BT)
        m_sampleSource = connect(m_comms, &ProbeComms::samplesReady, this, &Probe::makeCallback);
    else
        m_sampleSource = connect(this, &Probe::samplesReady, this, &Probe::makeCallback);

    m_probelink = new Probelink();

    // The readings and status timers run for the probe's whole life; the retry timer only runs
    // between startRetrying and a stop on success, failure, cancel or mode change.
    m_readingsTimer = new QTimer(this);
    m_statusTimer = new QTimer(this);
    m_retryTimer = new QTimer(this);
    connect(m_readingsTimer, &QTimer::timeout, this, &Probe::updateProbeReadings);
    m_readingsTimer->start(kReadingsIntervalMs);
    connect(m_statusTimer, &QTimer::timeout, this, &Probe::updateProbeStatus);
    m_statusTimer->start(kStatusIntervalMs);
    connect(m_retryTimer, &QTimer::timeout, this, &Probe::tryUSBConnect);

    // Requests made in the Probelink widget are routed into the probe's slots; QOverload chooses
    // between the two initialiseProbe overloads.
    connect(m_probelink, &Probelink::changeMode, this, &Probe::changeMode);
    connect(m_probelink, &Probelink::closeLink, this, &Probe::closeConnection);
    connect(m_probelink, &Probelink::connectBT, this, QOverload<>::of(&Probe::initialiseProbe));
    connect(m_probelink, &Probelink::connectUSBAuto, this, &Probe::initialiseProbeAuto);
    connect(m_probelink, &Probelink::connectUSBMan, this, QOverload<int>::of(&Probe::initialiseProbe));
    connect(m_comms, &ProbeComms::portOpened, m_probelink, &Probelink::handle_portOpened);
    connect(m_comms, &ProbeComms::portClosed, m_probelink, &Probelink::handle_portClosed);
    // Opening or closing the port reruns the presence check at once rather than on the next status
    // tick.
    connect(m_comms, &ProbeComms::portOpened, this, &Probe::updateProbeStatus);
    connect(m_comms, &ProbeComms::portClosed, this, &Probe::updateProbeStatus);
    connect(m_probelink, &Probelink::settingsChanged, this, &Probe::settingsUpdated);
    connect(m_comms, &ProbeComms::logMsg, this, &Probe::logMsg);
    connect(m_comms, &ProbeComms::synchronised, this, &Probe::handle_synchronised);

    // Paired with UsbDevices::release at the end of the destructor.
    UsbDevices::initialise();
}

Probe::~Probe()
{
    // The link's close sequence emits portClosed; nothing of the half-destroyed probe (nor any
    // other receiver) may run while the link is torn down.
    m_comms->disconnect();
    // Streaming is stopped before the stream is closed so no further block reaches the callback;
    // closeStream(false) keeps a not-initialised error out of the log.
    stopStreaming();
    closeStream(false);
    close();
    // The backend is terminated only when the constructor's initialise succeeded.
    if (m_audioInitialised)
        AudioSystem::terminate();
    delete m_comms;
    m_comms = nullptr;
    // The timers are children of this object; stopping and deleting them here ends their ticks
    // before the probe's slots lose their state.
    m_readingsTimer->stop();
    m_statusTimer->stop();
    m_retryTimer->stop();
    delete m_readingsTimer;
    delete m_statusTimer;
    delete m_retryTimer;
    if (m_modeSelectDialog)
        m_modeSelectDialog->close();
    // Deleting through the guarded pointer does nothing when the dialog is already gone, since
    // deleting null has no effect.
    delete m_modeSelectDialog.data();
    // The widget is deleted here only while nothing owns it; once setProbelinkParent has placed it
    // in a layout, its new parent widget deletes it.
    if (m_probelink && !m_probelink->parent())
        delete m_probelink;
    m_lastBTPort.reset();
    m_userData = nullptr;
    UsbDevices::release();
}

// Satisfies QIODevice without moving data: it reports maxlen bytes read and leaves the buffer
// untouched.
qint64 Probe::readData(char* data, qint64 maxlen)
{
    Q_UNUSED(data)
    return maxlen;
}

// Likewise reports every byte as written without using them.
qint64 Probe::writeData(const char* data, qint64 len)
{
    Q_UNUSED(data)
    return len;
}

ProbeComms* Probe::controller()
{
    return m_comms;
}

OperationMode Probe::getMode()
{
    return m_mode;
}

void Probe::setDialogWindow(QWidget* window)
{
    // Keeps its dialog flags: the connection dialog stays a window of its own, centred on
    // `window` when shown and deleted by this probe.
    m_dialogWindow = window;
    if (m_modeSelectDialog)
        m_modeSelectDialog->setParent(window, m_modeSelectDialog->windowFlags());
}

// The widget is hidden during the move and shown afterwards because reparenting a widget leaves it
// hidden; a vertical layout is created when the target has none.
void Probe::setProbelinkParent(QWidget* widget)
{
    if (!widget || !m_probelink)
        return;
    m_probelink->hide();
    if (!widget->layout())
        widget->setLayout(new QVBoxLayout);
    widget->layout()->addWidget(m_probelink);
    m_probelink->show();
}

// --- Devices ---------------------------------------------------------------------------------

bool Probe::isUSBDevicePresent(int vendorId, int productId)
{
    return UsbDevices::isPresent(vendorId, productId);
}

// Returns false both when the backend refuses because a stream is running and on any other error;
// initialiseProbeAuto answers either with kAutoSkipped. The static counter numbers each call in
// the trace.
bool Probe::refreshDevices()
{
    static int calls = 0;
    std::printf("%s>> refreshDevices, %d\n", qPrintable(timeStamp()), calls++);
    std::fflush(stdout);
    const AudioError e = AudioSystem::refreshDevices();
    if (e == kAudioRefreshRefused) {
        std::fprintf(stderr, "Probe refreshDevices: refused while an audio stream runs\n");
        return false;
    }
    if (e != kAudioNoError) {
        std::fprintf(stderr, "Probe refreshDevices Init: Failed to re-initialise PortAudio!!, err: %d\n", e);
        return false;
    }
    return true;
}

// Returns the first device index whose name matches, that has at least two channels in the
// requested direction and that belongs to audioHostApiName(); stereo is required because every
// stream opens with two channels. Returns kAudioNoDevice when none qualifies.
int Probe::findAudioDevice(QString name, bool input)
{
    AudioBackend& audio = AudioSystem::backend();
    const int count = audio.deviceCount();
    for (int i = 0; i < count; ++i) {
        const auto info = audio.deviceInfo(i);
        if (!info || !nameMatches(info->name, name))
            continue;
        const int channels = input ? info->maxInputChannels : info->maxOutputChannels;
        if (channels >= 2 && info->hostApiName == audioHostApiName())
            return i;
    }
    return kAudioNoDevice;
}

bool Probe::isAudioDeviceConnected(QString name, bool input)
{
    const auto mode = input ? QAudio::AudioInput : QAudio::AudioOutput;
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(mode))
        if (nameMatches(device.deviceName(), name))
            return true;
    const StandInDevices standIn = StandInDevices::load();
    return !standIn.audioInputName.isEmpty() && (input || standIn.audioDuplex)
        && nameMatches(standIn.audioInputName, name);
}

// Diagnostic dump of every backend device, printed after a failed stream opening; the flag is
// ignored.
void Probe::ShowDeviceDetails(bool mode)
{
    Q_UNUSED(mode)
    AudioBackend& audio = AudioSystem::backend();
    const int count = audio.deviceCount();
    std::printf("Number of devices: %d\n", count);
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        const auto d = audio.deviceInfo(i);
        if (!d)
            continue;
        qInfo().noquote() << QStringLiteral("%1 : Name: %2, nIn: %3, nOut: %4, Freq: %5, HostAPI: %6")
                                 .arg(i)
                                 .arg(d->name)
                                 .arg(d->maxInputChannels)
                                 .arg(d->maxOutputChannels)
                                 .arg(d->defaultSampleRate)
                                 .arg(d->hostApiName);
    }
}

// --- Streams ---------------------------------------------------------------------------------

bool Probe::streamValid() const
{
    // A handle counts only if it was opened in the backend's current generation, so a handle from
    // before a re-initialisation is never passed back to the backend.
    return m_stream != kNoAudioStream && m_streamGeneration == AudioSystem::generation();
}

// The input side is always two-channel 16-bit on m_inputDevice; the output side on m_outputDevice
// is added only for a duplex stream. Latencies fall back to 0 when device info is missing, and on
// failure m_stream keeps its old value.
AudioError Probe::openStream(StreamKind kind)
{
    AudioBackend& audio = AudioSystem::backend();
    AudioStreamParameters in;
    in.device = m_inputDevice;
    in.channelCount = 2;
    in.sampleFormat = AudioSampleFormat::Int16;
    const auto inInfo = audio.deviceInfo(m_inputDevice);
    in.suggestedLatency = inInfo ? inInfo->defaultLowInputLatency : 0.0;
    AudioStreamParameters out;
    if (kind == StreamKind::Duplex) {
        out.device = m_outputDevice;
        out.channelCount = 2;
        out.sampleFormat = AudioSampleFormat::Int16;
        const auto outInfo = audio.deviceInfo(m_outputDevice);
        out.suggestedLatency = outInfo ? outInfo->defaultLowOutputLatency : 0.0;
    }
    AudioStreamHandle stream = kNoAudioStream;
    // The probe itself travels as user data so the static streamCallback can reach its buffers.
    const AudioError e = audio.openStream(&stream, &in, kind == StreamKind::Duplex ? &out : nullptr,
                                          m_sampleRate, m_blockSize, kAudioClipOff,
                                          &Probe::streamCallback, this);
    if (e == kAudioNoError) {
        m_stream = stream;
        m_streamGeneration = AudioSystem::generation();
    }
    return e;
}

// An invalid handle is only cleared, never closed; a not-initialised error is logged only when
// logNotInitialised is set, which initialiseProbe does and closeConnection and the destructor do
// not.
void Probe::closeStream(bool logNotInitialised)
{
    if (!streamValid()) {
        m_stream = kNoAudioStream;
        return;
    }
    const AudioError e = AudioSystem::backend().closeStream(m_stream);
    if (e != kAudioNoError && (logNotInitialised || e != kAudioNotInitialized))
        emit logMsg(QStringLiteral("Error occured while closing the stream, err: ") + QString::number(e));
    m_stream = kNoAudioStream;
}

// Zero or negative rates are ignored; a new rate takes effect at the next format check or stream
// opening, not on an open stream.
void Probe::setSamplingFrequency(int freq)
{
    if (freq > 0)
        m_sampleRate = static_cast<std::uint32_t>(freq);
}

// Needs a connected probe and a block of at least kMinBlockSize samples; otherwise it logs the
// reason and returns false without changing the stream.
bool Probe::startStreaming(OnInputReceivedFunction onInputReceivedCallback, uint numSamples,
                           void* userdata)
{
    if (!m_connected) {
        emit logMsg(QStringLiteral("Probe not initialised."));
        return false;
    }
    if (numSamples < static_cast<uint>(kMinBlockSize)) {
        emit logMsg(QStringLiteral("Block size %1 refused: at least %2 samples are needed.")
                        .arg(numSamples)
                        .arg(kMinBlockSize));
        return false;
    }
    m_blockSize = numSamples;
    m_callback = onInputReceivedCallback;
    m_userData = userdata;
    {
        // Sized here, off the audio thread, so the hand-off never allocates.
        QMutexLocker lock(&m_bufferMutex);
        m_block1.assign(numSamples, 0);
        m_block2.assign(numSamples, 0);
        // Reserves eight blocks but never less than 16384 samples per channel: 1024 samples gives
        // 16384, 4096 gives 32768.
        const size_t room = std::max<size_t>(16384, 8 * size_t(numSamples));
        m_channel1.reserve(room);
        m_channel2.reserve(room);
    }
    AudioBackend& audio = AudioSystem::backend();
    // USB switches the transceiver on and starts the stream opened while connecting; BT only
    // switches the transceiver on, since samples come through ProbeComms; ORIG starts its duplex
    // stream and then sets the comms frequency.
    switch (m_mode.load()) {
    case OperationMode::USB: {
        m_comms->turnON(ControlMode::TransceiverOn);
        const AudioError e = streamValid() ? audio.startStream(m_stream) : kAudioBadStreamPtr;
        if (e != kAudioNoError) {
            emit logMsg(QStringLiteral("startStr: Could not open the stream or required format not supported, err: ")
                        + QString::number(e));
            return false;
        }
        break;
    }
    case OperationMode::BT:
        m_comms->turnON(ControlMode::TransceiverOn);
        break;
    case OperationMode::ORIG: {
        const AudioError e = streamValid() ? audio.startStream(m_stream) : kAudioBadStreamPtr;
        if (e != kAudioNoError) {
            emit logMsg(QStringLiteral("StartStrOrig: Could not open the stream or required format not supported, err: ")
                        + QString::number(e));
            return false;
        }
        m_comms->setFrequency(4.0);
        break;
    }
    }
    {
        // Leftovers from an earlier run are dropped; the lock is needed because the audio thread
        // may already be appending after the stream started.
        QMutexLocker lock(&m_bufferMutex);
        m_channel1.clear();
        m_channel2.clear();
    }
    m_streaming = true;
    return true;
}

// Safe to call when nothing streams: the callback and every sample buffer are cleared in any case.
// Returns false only when aborting the audio stream fails.
bool Probe::stopStreaming()
{
    bool ok = true;
    if (m_streaming) {
        const OperationMode mode = m_mode;
        if (mode == OperationMode::USB || mode == OperationMode::ORIG) {
            if (streamValid()) {
                // Aborting drops pending audio instead of draining it; a stream that already
                // stopped is not treated as an error.
                const AudioError e = AudioSystem::backend().abortStream(m_stream);
                if (e != kAudioNoError && e != kAudioStreamIsStopped) {
                    emit logMsg(QStringLiteral("Error occured while stopping the stream, err: ") + QString::number(e));
                    ok = false;
                }
            }
            m_streaming = false;
            // ORIG has no transceiver to switch off, so only USB sends the off command here.
            if (mode == OperationMode::USB)
                m_comms->turnON(ControlMode::TransceiverOff);
        } else {
            m_comms->turnON(ControlMode::TransceiverOff);
            m_streaming = false;
        }
    }
    m_callback = nullptr;
    {
        QMutexLocker lock(m_commsMutex.get());
        m_comms->bluetoothSamples().clear();
    }
    {
        QMutexLocker lock(&m_bufferMutex);
        m_channel1.clear();
        m_channel2.clear();
    }
    return ok;
}

// Runs on the audio thread. Input is interleaved stereo: even samples go to channel 1 and odd ones
// to channel 2, so 256 frames add 256 samples to each channel.
int Probe::streamCallback(const void* input, void* output, unsigned long frameCount,
                          const AudioStreamTimeInfo* timeInfo, unsigned long statusFlags, void* userData)
{
    Q_UNUSED(timeInfo)
    auto* probe = static_cast<Probe*>(userData);
    if (statusFlags) {
        // Each set bit among the lowest five is printed by the name at its position, followed by
        // the raw flag value.
        static const char* const kNames[] = {"paInputUnderflow", "paInputOverflow", "paOutputUnderflow",
                                             "paOutputOverflow", "paPrimingOutput"};
        for (int bit = 0; bit < 5; ++bit)
            if (statusFlags & (1ul << bit))
                qInfo() << kNames[bit];
        qInfo() << "statusFlag:" << statusFlags;
    }
    {
        QMutexLocker lock(&probe->m_bufferMutex);
        const auto* in = static_cast<const std::int16_t*>(input);
        auto* out = static_cast<std::int16_t*>(output);
        for (unsigned long f = 0; f < frameCount; ++f) {
            // An output buffer exists only for a duplex stream; the tone goes to both output
            // channels and its frame counter keeps the phase continuous across calls.
            if (out) {
                const auto tone = static_cast<std::int16_t>(
                    std::sin(probe->m_toneFrame * probe->m_tonePhaseStep) * 32767.0);
                ++probe->m_toneFrame;
                out[2 * f] = tone;
                out[2 * f + 1] = tone;
            }
            if (in) {
                probe->m_channel1.push_back(in[2 * f]);
                probe->m_channel2.push_back(in[2 * f + 1]);
            }
        }
    }
    // The buffer lock is released first because makeCallback takes m_bufferMutex itself.
    probe->makeCallback();
    return kAudioContinue;
}

// Delivers as many whole blocks as both channels hold and keeps the remainder: with a 1024-sample
// block and 2500 samples buffered, two callbacks run and 452 samples stay. It runs on the audio
// thread or on ProbeComms' signal, and the callback is invoked with m_bufferMutex held.
void Probe::makeCallback()
{
    QMutexLocker lock(&m_bufferMutex);
    if (m_mode == OperationMode::BT) {
        // The buffer lock is always taken before the comms lock here; the pair is moved out and
        // the comms buffer emptied in one step.
        QMutexLocker commsLock(m_commsMutex.get());
        std::vector<std::int16_t>& samples = m_comms->bluetoothSamples();
        // Whole channel pairs only: an odd count would move every later sample to the other channel.
        if (samples.size() % 2 == 0) {
            for (size_t i = 0; i < samples.size(); i += 2) {
                m_channel1.push_back(samples[i]);
                m_channel2.push_back(samples[i + 1]);
            }
            samples.clear();
        }
    }
    // A block size of zero, before any startStreaming, delivers nothing and leaves the buffers to
    // grow.
    const size_t block = m_blockSize;
    if (block == 0)
        return;
    while (m_channel1.size() >= block && m_channel2.size() >= block) {
        // Without a callback the blocks are still removed, so samples are discarded rather than
        // accumulated.
        const OnInputReceivedFunction callback = m_callback;
        if (callback) {
            // Resized only when the block size differs from the one startStreaming sized them for.
            if (m_block1.size() != block) {
                m_block1.resize(block);
                m_block2.resize(block);
            }
            std::copy_n(m_channel1.begin(), block, m_block1.begin());
            std::copy_n(m_channel2.begin(), block, m_block2.begin());
            callback(m_block1, m_block2, m_userData);
        }
        m_channel1.erase(m_channel1.begin(), m_channel1.begin() + std::ptrdiff_t(block));
        m_channel2.erase(m_channel2.begin(), m_channel2.begin() + std::ptrdiff_t(block));
    }
}

// --- Connecting ------------------------------------------------------------------------------

bool Probe::initialiseProbe()
{
    // Manual connection with device index 0, used for the Bluetooth connect request.
    return initialiseProbe(0);
}

// In USB mode index names the audio input device; success needs both the input stream and the
// serial port, and Probelink is told each state separately.
bool Probe::initialiseProbe(int index)
{
    switch (m_mode.load()) {
    case OperationMode::USB: {
        stopStreaming();
        // Any previous stream is closed before a new one is opened on the chosen device.
        if (streamValid()) {
            closeStream(true);
        } else {
            m_stream = kNoAudioStream;
            emit logMsg(QStringLiteral("Error occured while closing the stream, err: ")
                        + QString::number(kAudioBadStreamPtr));
        }
        AudioBackend& audio = AudioSystem::backend();
        const int count = audio.deviceCount();
        if (index < 0) {
            std::fprintf(stderr, "The instance was not initialised properly\n");
            return false;
        }
        if (index >= count) {
            emit logMsg(QStringLiteral("Invalid device chosen."));
            return false;
        }
        m_inputDevice = index;
        AudioStreamParameters in;
        in.device = index;
        in.channelCount = 2;
        in.sampleFormat = AudioSampleFormat::Int16;
        const auto info = audio.deviceInfo(index);
        in.suggestedLatency = info ? info->defaultLowInputLatency : 0.0;
        // An unsupported format is only logged; openStream then reports the real outcome.
        const AudioError supported = audio.isFormatSupported(&in, nullptr, m_sampleRate);
        if (supported != kAudioNoError)
            qCritical() << "Audio input device not compatible, Err:" << supported;
        const AudioError e = openStream(StreamKind::Input);
        const bool streamReady = e == kAudioNoError;
        if (!streamReady) {
            emit logMsg(QStringLiteral("Could not open the stream, err: ") + QString::number(e));
            std::fprintf(stderr, "Could not open the stream for probe, err:%d, dev:%d\n", e, index);
            ShowDeviceDetails(true);
        }
        const bool portOpen = m_comms->openSerialPort(m_probelink->getSettings());
        m_probelink->USBconnected(streamReady, portOpen);
        if (streamReady && portOpen) {
            m_connected = true;
            emit probeConnected(OperationMode::USB);
            emit portStatusChanged(true);
            return true;
        }
        return false;
    }
    case OperationMode::BT:
        m_inputDevice = kAudioNoDevice;
        if (!m_connected && !m_awaitingBTSettings) {
            // The settings come first; success is reported once the port is open.
            m_awaitingBTSettings = true;
            m_probelink->settingsDialog()->showSettings();
            m_probelink->BTconnected(false);
            return false;
        }
        // A port that is already open reports success without reopening it.
        if (m_comms->checkPortStatus())
            return true;
        if (!m_comms->openSerialPort(m_probelink->getSettings()))
            return false;
        m_awaitingBTSettings = false;
        m_connected = true;
        m_probelink->BTconnected(true);
        m_comms->beginMeasuringDataRate();
        return true;
    case OperationMode::ORIG:
        // The original codec has no manual connection; it is found only by initialiseProbeAuto.
        return false;
    }
    return false;
}

// Any of the listed USB ids is enough; otherwise a device name must be present for both input and
// output.
bool Probe::originalCodecPresent()
{
    for (int product : kOrigProducts)
        if (isUSBDevicePresent(kOrigVendor, product))
            return true;
    return (isAudioDeviceConnected(QStringLiteral("CODEC"), true)
            && isAudioDeviceConnected(QStringLiteral("CODEC"), false))
           || (isAudioDeviceConnected(QStringLiteral("USB Audio"), true)
               && isAudioDeviceConnected(QStringLiteral("USB Audio"), false));
}

// Answers 1 when connected, 0 when nothing suitable is ready yet, -1 on an unanticipated host
// error, -2 when the codec devices cannot be paired, kAutoSkipped when the device list could not
// be refreshed and -10 for an unknown mode.
int Probe::initialiseProbeAuto()
{
    switch (m_mode.load()) {
    case OperationMode::USB: {
        if (!refreshDevices())
            return kAutoSkipped;
        m_stream = kNoAudioStream;  // the refresh closed it
        // A "Line" device is accepted first only while the probe's USB id with the first product
        // id is present; two further name searches follow, and "Line" is tried again only when the
        // second product id is present.
        m_inputDevice = findAudioDevice(QStringLiteral("Line"), true);
        if (m_inputDevice != kAudioNoDevice && !isUSBDevicePresent(kProbeVendor, 0x0000))
            m_inputDevice = kAudioNoDevice;
        if (m_inputDevice == kAudioNoDevice)
            m_inputDevice = findAudioDevice(QStringLiteral("Kestr"), true);
        if (m_inputDevice == kAudioNoDevice)
            m_inputDevice = findAudioDevice(QStringLiteral("Pelorian"), true);
        if (m_inputDevice == kAudioNoDevice && isUSBDevicePresent(kProbeVendor, 0xE615))
            m_inputDevice = findAudioDevice(QStringLiteral("Line"), true);
        bool streamReady = false;
        if (m_inputDevice != kAudioNoDevice) {
            const AudioError e = openStream(StreamKind::Input);
            streamReady = e == kAudioNoError;
            if (!streamReady) {
                emit logMsg(QStringLiteral("InitAuto: Could not open the stream or required format not supported, err: ")
                            + QString::number(e));
                std::fprintf(stderr, "Could not open the stream for probe, err:%d\n", e);
                ShowDeviceDetails(true);
                if (e == kAudioUnanticipatedHostError) {
                    emit logMsg(QStringLiteral("paUnanticipatedHostError details: ")
                                + AudioSystem::backend().lastHostErrorText());
                    return -1;
                }
            } else if (m_comms->autoConnect()) {
                m_probelink->USBconnected(true, true);
                m_connected = true;
                emit probeConnected(OperationMode::USB);
                emit portStatusChanged(true);
                return 1;
            }
        }
        m_probelink->USBconnected(streamReady, false);
        return 0;
    }
    case OperationMode::BT:
        // Bluetooth is never auto-connected; the answer only marks the link as down.
        m_connected = false;
        m_probelink->BTconnected(false);
        return 0;
    case OperationMode::ORIG: {
        // The presence check comes before the refresh, so an absent codec answers 0 without
        // refreshing the device list.
        if (!originalCodecPresent())
            return 0;
        if (!refreshDevices())
            return kAutoSkipped;
        m_stream = kNoAudioStream;
        m_inputDevice = findAudioDevice(QStringLiteral("CODEC"), true);
        m_outputDevice = findAudioDevice(QStringLiteral("CODEC"), false);
        // Input and output must both come from the same name; if either half is missing, both are
        // searched again under the second name.
        if (m_inputDevice == kAudioNoDevice || m_outputDevice == kAudioNoDevice) {
            m_inputDevice = findAudioDevice(QStringLiteral("USB Audio"), true);
            m_outputDevice = findAudioDevice(QStringLiteral("USB Audio"), false);
        }
        if (m_inputDevice == kAudioNoDevice || m_outputDevice == kAudioNoDevice) {
            std::fprintf(stderr, "The instance was not initialised properly\n");
            return -2;
        }
        emit logMsg(QStringLiteral("Pelorian 1.0 probe detected."));
        const AudioError e = openStream(StreamKind::Duplex);
        if (e != kAudioNoError) {
            emit logMsg(QStringLiteral("Could not open the stream, or required format not supported, err: ")
                        + QString::number(e));
            std::fprintf(stderr, "Could not open the stream for probe, err:%d\n", e);
            ShowDeviceDetails(true);
            if (e == kAudioUnanticipatedHostError) {
                emit logMsg(QStringLiteral("paUnanticipatedHostError details: ")
                            + AudioSystem::backend().lastHostErrorText());
                return -1;
            }
            m_probelink->USBconnected(false, true);
            return 0;
        }
        m_probelink->USBconnected(true, true);
        m_connected = true;
        emit probeConnected(OperationMode::ORIG);
        emit portStatusChanged(true);
        // Without a command port no opening runs the presence check: run it now, so that it
        // knows the codec as present and a codec pulled out before its next tick is noticed.
        updateProbeStatus();
        return 1;
    }
    }
    return -10;
}

// --- Supervision -----------------------------------------------------------------------------

void Probe::applyModeSettings(OperationMode mode)
{
    m_mode = mode;
    m_comms->setMode(probeModeOf(mode));
    m_sampleRate = streamRateOf(mode);
    disconnect(m_sampleSource);
    if (mode == OperationMode::BT)
        m_sampleSource = connect(m_comms, &ProbeComms::samplesReady, this, &Probe::makeCallback);
    else
        m_sampleSource = connect(this, &Probe::samplesReady, this, &Probe::makeCallback);
    m_comms->setSamplingFrequency(static_cast<int>(streamRateOf(mode) / 1000));
}

// Clears the cancel flag and the attempt count; each tick of the retry timer then runs
// tryUSBConnect.
void Probe::startRetrying()
{
    emit connecting();
    m_cancel = false;
    m_retryTimer->start(kConnectRetryMs);
    m_retryCount = 0;
}

// Retries stop in every case; choosing the current mode keeps the existing connection, otherwise
// the old mode's stream and port are closed before the new settings apply.
void Probe::changeMode(OperationMode mode)
{
    m_retryTimer->stop();
    if (mode == m_mode)
        return;
    closeConnection();
    applyModeSettings(mode);
}

// USB and ORIG start auto-connect retries, while Bluetooth waits for a port chosen in the dialog.
void Probe::selectUSBMode()
{
    changeMode(OperationMode::USB);
    startRetrying();
}

void Probe::selectOrigMode()
{
    changeMode(OperationMode::ORIG);
    startRetrying();
}

void Probe::selectBTMode()
{
    changeMode(OperationMode::BT);
}

// Stops streaming, retries, stream and port and clears the connection flags, so the next readings
// tick starts a new synchronisation and Probelink shows both links down.
void Probe::closeConnection()
{
    stopStreaming();
    m_retryTimer->stop();
    closeStream(false);
    m_comms->closeSerialPort();
    m_connected = false;
    m_synchronised = false;
    m_awaitingBTSettings = false;
    m_probelink->USBconnected(false, false);
    m_probelink->BTconnected(false);
}

// Tries to open the chosen port until Probelink reports Bluetooth connected, the timeout passes or
// the user cancels; nested event processing keeps the interface responsive meanwhile.
// m_btConnecting keeps updateProbeStatus from starting a second attempt during the loop.
void Probe::connectToBTport(SettingsDialog::Settings settings)
{
    m_comms->closeSerialPort();
    QElapsedTimer stopwatch;
    stopwatch.start();
    emit connecting();
    QCoreApplication::processEvents();
    m_cancel = false;
    m_btConnecting = true;
    while (!m_probelink->isBTConnected()) {
        QCoreApplication::processEvents();
        if (m_comms->openSerialPort(settings)) {
            m_connected = true;
            m_probelink->BTconnected(true);
            m_comms->beginMeasuringDataRate();
            emit logMsg(QStringLiteral("Connected to ") + settings.name);
            break;
        }
        if (stopwatch.elapsed() > kBluetoothConnectTimeoutMs) {
            m_btConnecting = false;
            // Reported before the box: a reconnection while it is open must not be followed
            // by this stale status.
            emit portStatusChanged(false);
            modeSelectDialog()->connectFail(QStringLiteral("Bluetooth connection timeout."));
            return;
        }
        if (m_cancel || modeSelectCancelled()) {
            m_cancel = false;
            m_btConnecting = false;
            emit portStatusChanged(false);
            return;
        }
        // A pseudo-terminal fails at once where a Bluetooth port takes its time: pause briefly,
        // events still flowing.
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
    }
    m_btConnecting = false;
    // Only a successful connection is remembered as the port for attemptReconnection and reported
    // to listeners.
    if (m_probelink->isBTConnected()) {
        m_lastBTPort = settings;
        closeModeSelectDialog();
        emit probeConnected(OperationMode::BT);
        emit portStatusChanged(true);
    }
}

// Bluetooth reconnects with the last port that worked and does nothing if there is none; USB and
// ORIG restart the retry timer from a zero count.
void Probe::attemptReconnection()
{
    if (m_mode == OperationMode::BT) {
        if (!m_lastBTPort)
            return;
        emit logMsg(QStringLiteral("Reconnecting to ") + m_lastBTPort->name);
        m_probelink->BTconnected(false);
        connectToBTport(*m_lastBTPort);
        return;
    }
    m_retryTimer->stop();
    startRetrying();
}

// The flag is picked up by the next tick of tryUSBConnect or the next pass of connectToBTport's
// loop.
void Probe::cancelConnectingProcess()
{
    m_cancel = true;
    m_retryTimer->stop();
}

// Stops retrying, reports the port as down and shows the reason in the dialog, creating the dialog
// if needed.
void Probe::failConnecting(const QString& detail)
{
    m_retryTimer->stop();
    emit portStatusChanged(false);
    modeSelectDialog()->connectFail(detail);
    m_retryCount = 0;
}

// One tick of the retry timer. A -1 answer fails at once; any other answer but success fails once
// more than kMaxRetries counted attempts have passed, and kAutoSkipped ticks are not counted.
void Probe::tryUSBConnect()
{
    if (m_mode == OperationMode::BT) {
        m_retryTimer->stop();
        return;
    }
    QCoreApplication::processEvents();
    if (!m_probelink->isUSBConnected()) {
        const int answer = initialiseProbeAuto();
        if (answer != kAutoSkipped) {
            ++m_retryCount;
            if (answer == -1)
                failConnecting(QStringLiteral("Please check microphone permissions."));
            else if (answer != 1 && m_retryCount > kMaxRetries)
                failConnecting(QStringLiteral("Device not found"));
        }
    }
    // A cancel, from the probe or from the dialog, stops the retries and reports the port down.
    if (m_cancel || modeSelectCancelled()) {
        m_cancel = false;
        m_retryTimer->stop();
        emit portStatusChanged(false);
    }
    // Success closes the dialog and ends the retries, whether this tick connected or an earlier
    // one did.
    if (m_probelink->isUSBConnected()) {
        closeModeSelectDialog();
        m_retryTimer->stop();
        m_retryCount = 0;
    }
}

// Acts only when the combined presence-and-link status changes: dropping to false closes the
// connection, rising to true while disconnected triggers a reconnection unless the Bluetooth loop
// is already running.
void Probe::updateProbeStatus()
{
    bool present = false;
    bool link = false;
    switch (m_mode.load()) {
    case OperationMode::USB:
        present = isUSBDevicePresent(kProbeVendor, 0x0000) || isUSBDevicePresent(kProbeVendor, 0xE615);
        for (const char* name : {"Kestrune", "Pelorian", "Kestrunova", "Line"})
            present = present || isAudioDeviceConnected(QLatin1String(name), true);
        link = m_comms->checkPortStatus();
        break;
    case OperationMode::BT:
        link = m_comms->checkPortStatus();
        present = true;
        // A Bluetooth data rate judged low counts as the probe being gone even while the port is
        // open.
        if (m_comms->isBluetoothDataRateLow())
            present = link = false;
        break;
    case OperationMode::ORIG:
        present = originalCodecPresent();
        // The original codec has no command port, so presence alone decides its status.
        link = true;
        break;
    }
    const bool status = present && link;
    if (status == m_lastProbeStatus)
        return;
    m_lastProbeStatus = status;
    emit logMsg(QStringLiteral("updateProbeStatus ") + (status ? QLatin1Char('1') : QLatin1Char('0')));
    if (!status) {
        closeConnection();
        emit portStatusChanged(false);
    } else if (!m_connected) {
        emit connecting();
        if (!m_btConnecting)
            attemptReconnection();
    }
}

// Until ProbeComms reports synchronised, each readings tick asks for synchronisation; afterwards
// it refreshes the readings.
void Probe::updateProbeReadings()
{
    if (m_synchronised)
        m_comms->refreshReadings();
    else
        m_comms->synchronise();
}

void Probe::handle_synchronised()
{
    m_synchronised = true;
}

// Stops any retries, resets the dialog and shows it modally; the nested loop returns when the
// dialog closes.
void Probe::showModeSelectDialog()
{
    m_retryTimer->stop();
    modeSelectDialog()->reset();
    m_modeSelectDialog->exec();
}

// Created on first use with its signal connections made once; only a successful port status is
// forwarded, since failures reach the dialog through connectFail.
ModeSelectDialog* Probe::modeSelectDialog()
{
    if (!m_modeSelectDialog) {
        m_modeSelectDialog = new ModeSelectDialog(m_dialogWindow, *m_prompter);
        connect(m_modeSelectDialog, &ModeSelectDialog::USBmodeSelected, this,
                &Probe::selectUSBMode);
        connect(m_modeSelectDialog, &ModeSelectDialog::BTmodeSelected, this, &Probe::selectBTMode);
        connect(m_modeSelectDialog, &ModeSelectDialog::ORIGmodeSelected, this,
                &Probe::selectOrigMode);
        connect(m_modeSelectDialog, &ModeSelectDialog::BTconnectToPort, this,
                &Probe::connectToBTport);
        connect(this, &Probe::portStatusChanged, m_modeSelectDialog, [this](bool connected) {
            if (connected)
                m_modeSelectDialog->connectSuccess();
        });
    }
    return m_modeSelectDialog;
}

bool Probe::modeSelectCancelled() const
{
    return m_modeSelectDialog && m_modeSelectDialog->isCancelled();
}

void Probe::closeModeSelectDialog()
{
    if (m_modeSelectDialog)
        m_modeSelectDialog->close();
}

// --- Batch files -----------------------------------------------------------------------------

int Probe::runProcessBatLines(QByteArray BatchFile)
{
    QStringList lines;
    QFile file(besideProgram(BatchFile));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd())
            lines.append(in.readLine());
    }
    QProgressDialog progress(QStringLiteral("Please wait for probe connection configuration to finish,\n"
                                            "then try to reconnect. Restart app if connection fails."),
                             QStringLiteral("Cancel"), 0, lines.size());
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QProcess process;
    bool started = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (process.state() == QProcess::NotRunning) {
            const QStringList parts = QProcess::splitCommand(lines[i]);
            if (!parts.isEmpty()) {
                emit logMsg(QStringLiteral("Running: ") + lines[i]);
                process.start(parts.first(), parts.mid(1));
                started = true;
            }
        }
        progress.setValue(i);
        QCoreApplication::processEvents();
        if (i == lines.size() - 1 || progress.wasCanceled())
            progress.close();
        // Waits up to kBatchLineWaitMs per line, so a long-running process holds the loop for at
        // most that long per line.
        process.waitForFinished(kBatchLineWaitMs);
    }
    return started ? process.exitCode() : 0;
}

// Runs the whole batch file through the platform's command interpreter, blocks for up to 8 seconds
// and returns its exit code.
int Probe::runBatchQtQProcessWaited(QByteArray BatchFile)
{
    std::printf("%s>> runBatchQtQProcessWaited\n", qPrintable(timeStamp()));
    QProcess process;
    process.start(CommandInterpreter::program(),
                  CommandInterpreter::argumentsFor(QString::fromLocal8Bit(BatchFile)));
    process.waitForFinished(8000);
    std::printf("%s>> runBatchQtQProcessWaited done\n\n", qPrintable(timeStamp()));
    std::fflush(stdout);
    return process.exitCode();
}

// Starts the batch file detached and returns 0 at once; a progress dialog shared by all calls
// advances every 500 ms for 16 ticks, about 8 seconds, or until cancelled.
int Probe::runBatchQtQProcessDetached(QByteArray BatchFile)
{
    static QProgressDialog* progress = nullptr;
    static int ticks = 0;
    QProcess::startDetached(CommandInterpreter::program(),
                            CommandInterpreter::argumentsFor(QString::fromLocal8Bit(BatchFile)));
    if (!progress) {
        progress = new QProgressDialog(QStringLiteral("Please wait for probe connection configuration to finish,\n"
                                                      "then try to reconnect. Restart app if connection fails."),
                                       QStringLiteral("Cancel"), 0, 16);
        progress->setWindowModality(Qt::WindowModal);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
    }
    progress->show();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [timer] {
        progress->setValue(ticks);
        ++ticks;
        QCoreApplication::processEvents();
        if (ticks >= 16 || progress->wasCanceled()) {
            timer->stop();
            progress->close();
            timer->deleteLater();
        }
    });
    timer->start(500);
    return 0;
}

// Raw pointer to the link widget, null once it has been destroyed.
Probelink* Probe::probelink() const
{
    return m_probelink.data();
}
