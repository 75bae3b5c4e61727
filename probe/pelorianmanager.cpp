#include "probe/pelorianmanager.h"

#include "probe/audiofile.h"
#include "signal/beatdetection.h"
#include "signal/dopplerindices.h"
#include "signal/dopplerprocessor.h"
#include "signal/filters.h"
#include "probe/probe.h"
#include "probe/probecomms.h"
#include "platform/audio/silentoutput.h"

#include <QDebug>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace {

constexpr int kAnalyseOnly = 1;
constexpr int kBeatsPerWindow = 5;
constexpr int kPeakWindow = 15;
// A narrow notch: its bandwidth is about a thirtieth of its frequency.
constexpr double kNotchQuality = 30.0;
// Below this the per-batch spectrum is too short for the peak search (and the processor refuses).
constexpr unsigned kMinBatchSize = 64;
// Measurements read envelopes of this many batches a second at every rate (batches of
// rate / 125 samples, 256 at 32 kHz): the resolution the beat detection and the indices
// were made for.
constexpr unsigned kMeasuredBatchesPerSecond = 125;
constexpr double kMeasuredDt = 1.0 / kMeasuredBatchesPerSecond;
// The live batch at the probe's rates (32 and 16 kHz): the raw-sample slots are made this
// long, so that the audio thread fills them without allocating.
constexpr std::size_t kLiveBatchSlot = 256;

bool containsAnyWord(const QString& name, std::initializer_list<const char*> words,
                     Qt::CaseSensitivity cs)
{
    for (const char* word : words)
        if (name.contains(QLatin1String(word), cs))
            return true;
    return false;
}

std::vector<int16_t> joinBatches(const std::vector<std::vector<int16_t>>& batches)
{
    std::vector<int16_t> joined;
    std::size_t total = 0;
    for (const auto& b : batches)
        total += b.size();
    joined.reserve(total);
    for (const auto& b : batches)
        joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

/// The ring at a new capacity with its newest values (GUI thread, no stream running).
template <typename T>
void resizeRing(CircularBuffer<T>& ring, unsigned capacity)
{
    if (ring.getCapacity() == capacity)
        return;
    CircularBuffer<T> resized(capacity);
    const unsigned keep = std::min(ring.size(), capacity);
    for (unsigned j = ring.size() - keep; j < ring.size(); ++j)
        resized.push(ring.at(j));
    ring = std::move(resized);
}

void writeBack(const std::vector<float>& processed, std::vector<int16_t>& samples)
{
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const float t = processed[k];
        if (std::fabs(t) < 32767.0f)
            samples[k] = static_cast<int16_t>(t);
        else if (t < -32767.0f)
            samples[k] = -32767;
        else if (t > 32767.0f)
            samples[k] = 32767;
        // Exactly +-32767 or not a number: the sample stays as it came.
    }
}

// The entries of one channel's power map, in the order a map takes them: the peaks at or
// below the maximum frequency (a later one of equal frequency wins), then the envelope
// point keyed by the maximum frequency, valued the largest finite double.
template <typename Put>
void forEachPowerMapEntry(float maxFreq, const std::vector<std::pair<float, float>>& peaks, Put put)
{
    for (const auto& peak : peaks)
        if (peak.first <= maxFreq)
            put(double(peak.first), peak.second / 255.0);
    put(double(maxFreq), std::numeric_limits<double>::max());
}

/// The value after the four-pole step over the last (up to) four values of `ring` and value;
/// `window` is the caller's scratch storage.
float smoothedPoint(float value, const CircularBuffer<float>& ring, double coef,
                    std::vector<float>& window)
{
    const unsigned n = ring.size();
    const unsigned m = std::min(n, 4u);
    window.clear();
    for (unsigned j = n - m; j < n; ++j)
        window.push_back(ring.at(j));
    window.push_back(value);
    return float(fourPoleLowPassStep(window, coef));
}

uint64_t timestampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

} // namespace

struct PelorianManager::KeptRecording {
    CircularBuffer<std::vector<int16_t>> rawI;
    CircularBuffer<std::vector<int16_t>> rawQ;
    unsigned rawRate;
    CircularBuffer<float> quality;
    CircularBuffer<float> reverse;
    unsigned dropped;
    double latest;
};

PelorianManager::PelorianManager(QObject* parent, unsigned fileBatches, unsigned liveBatches)
    : QObject(parent)
    // The file rings' length is given in batches at the standard 125 a second.
    , fileSpanS(std::max(1u, fileBatches) / 125.0)
    // Every ring keeps at least the batch in hand, which the per-batch signal hands on.
    , fileEnvelopeI(std::max(1u, fileBatches))
    , fileEnvelopeQ(std::max(1u, fileBatches))
    , filePowerMapsI(std::max(1u, fileBatches))
    , filePowerMapsQ(std::max(1u, fileBatches))
    , liveEnvelopeI(std::max(1u, liveBatches))
    , liveEnvelopeQ(std::max(1u, liveBatches))
    , livePowerMapsI(std::max(1u, liveBatches))
    , livePowerMapsQ(std::max(1u, liveBatches))
    , rawSamplesI(std::max(1u, liveBatches), std::vector<int16_t>(kLiveBatchSlot))
    , rawSamplesQ(std::max(1u, liveBatches), std::vector<int16_t>(kLiveBatchSlot))
    , qualityHistory(std::max(1u, liveBatches))
    , reverseQuality(std::max(1u, liveBatches))
{
    // Listed from the back end's next initialisation on, which the probe's construction makes.
    SilentOutput::install();
    probeLink = std::make_shared<Probe>(0, nullptr);
    processor = std::make_unique<DopplerProcessor>(int(batchSize));
    resizeBatchStorage();
    connect(probeLink->controller(), &ProbeComms::samplingFreqChanged, this,
            &PelorianManager::sampleRateChanged);
    initialiseAudioOutput();
}

PelorianManager::~PelorianManager()
{
    // The owner (the main window) is being torn down: no signal may call back into it, and a
    // playback's rate is not handed back, which would rebuild the processor on the way out.
    blockSignals(true);
    disconnect(probeLink->controller(), nullptr, this, nullptr);
    playbackRestoreRate = 0;
    stop();
    // The probe releases its own initialisation of the audio library when it is destroyed.
    if (audioInitialised)
        AudioSystem::terminate();
}

// ---------------------------------------------------------------- devices and streams

bool PelorianManager::initialiseAudioOutput()
{
    AudioBackend& pa = AudioSystem::backend();
    // Counted once for the manager's life, however often the main window asks again, so that
    // the destructor's one release balances it.
    AudioError err = kAudioNoError;
    if (!audioInitialised)
        err = AudioSystem::initialise();
    qInfo().noquote() << "PortAudio Ver: " + pa.versionText();
    if (err != kAudioNoError) {
        qCritical() << "Manager: Failed to initialise PortAudio!!";
        return false;
    }
    audioInitialised = true;

    int silent = kAudioNoDevice;
    const int count = pa.deviceCount();
    for (int i = 0; i < count; ++i) {
        const std::optional<AudioDeviceInfo> info = pa.deviceInfo(i);
        if (!info || info->hostApiName != audioHostApiName())
            continue;
        if (info->name == SilentOutput::deviceName() && info->maxOutputChannels >= 2)
            silent = i;
        if (containsAnyWord(info->name, {"Speaker", "Headset", "Headphones"}, Qt::CaseInsensitive)
            && !containsAnyWord(info->name, {"CODEC", "USB Audio"}, Qt::CaseInsensitive)
            && info->maxOutputChannels == 2) {
            outputDevice = i;
            qInfo().noquote() << "Output selected: " + QString::number(i) + " " + info->name;
            return true;
        }
    }
    qCritical() << "Could not find system speakers!!";
    if (silent == kAudioNoDevice)
        return false;
    outputDevice = silent;
    qInfo().noquote() << QString("Output selected: %1 %2: no speakers, so recording, playback "
                                 "and analysis run without sound")
                             .arg(silent)
                             .arg(SilentOutput::deviceName());
    return true;
}

std::vector<std::pair<int, std::string>> PelorianManager::getAudioDevices(int type,
                                                                          const std::string& hostApi)
{
    std::vector<std::pair<int, std::string>> devices;
    if (type != 1 && type != 2)
        return devices;
    AudioBackend& pa = AudioSystem::backend();
    const QString api = QString::fromStdString(hostApi);
    const int count = pa.deviceCount();
    for (int i = 0; i < count; ++i) {
        const std::optional<AudioDeviceInfo> info = pa.deviceInfo(i);
        if (!info || info->hostApiName != api)
            continue;
        const bool keep = type == 1
            ? info->maxInputChannels > 0
            : info->maxOutputChannels > 0
                && !containsAnyWord(info->name, {"CODEC", "USB Audio"}, Qt::CaseSensitive);
        if (keep)
            devices.emplace_back(i, info->name.toStdString());
    }
    return devices;
}

int PelorianManager::testSoundCallback(const void*, void* output, unsigned long frames,
                                       const AudioStreamTimeInfo*, unsigned long, void* rate)
{
    // The counter runs on over later test tones; the step is fixed by the first one.
    static unsigned long n = 0;
    static const float step = 2512.0f / float(*static_cast<const double*>(rate));
    float* out = static_cast<float*>(output);
    for (unsigned long k = 0; k < frames; ++k, ++n) {
        const float v = 0.3f * std::sin(float(n) * step);
        out[2 * k] = v;
        out[2 * k + 1] = v;
    }
    return kAudioContinue;
}

void PelorianManager::playTestSound(int device)
{
    static const double kToneRate = 32000.0;
    AudioBackend& pa = AudioSystem::backend();
    const std::optional<AudioDeviceInfo> info = pa.deviceInfo(device);
    if (!info) {
        qWarning() << "Could not open the stream for test sound: no output device" << device;
        return;
    }
    AudioStreamParameters out;
    out.device = device;
    out.channelCount = 2;
    out.sampleFormat = AudioSampleFormat::Float32;
    out.suggestedLatency = info->defaultLowOutputLatency;
    AudioStreamHandle stream = kNoAudioStream;
    AudioError err = pa.openStream(&stream, nullptr, &out, kToneRate, 64, kAudioClipOff,
                                   &PelorianManager::testSoundCallback,
                                   const_cast<double*>(&kToneRate));
    if (err != kAudioNoError) {
        qWarning() << "Could not open the stream for test sound, err: " << err;
        return;
    }
    err = pa.startStream(stream);
    if (err != kAudioNoError) {
        qWarning() << "Could not start the stream for test sound, err: " << err;
        pa.closeStream(stream);
        return;
    }
    const uint64_t before = timestampCounter();
    QThread::msleep(500);
    std::cout << "Reference: " << (timestampCounter() - before) << " = 500ms" << std::endl;
    pa.stopStream(stream);
    pa.closeStream(stream);
}

bool PelorianManager::startRecording()
{
    if (!probeLink->isConnected()) {
        qCritical() << "Device connection not selected!!";
        return false;
    }
    // Stopping a playback hands its file's rate back; then the rate follows the probe's mode,
    // so a recording never runs at a rate some file left behind.
    stop();
    const unsigned modeRate = probeLink->getMode() == OperationMode::BT ? 16000u : 32000u;
    if (sampleRate != modeRate && !switchToRate(int(modeRate))) {
        qCritical() << "Recording not started: the probe link refused the rate" << modeRate;
        return false;
    }
    probeLink->setSamplingFrequency(int(sampleRate));

    liveEnvelopeI.clear();
    liveEnvelopeQ.clear();
    livePowerMapsI.clear();
    livePowerMapsQ.clear();
    rawSamplesI.clear();
    rawSamplesQ.clear();
    clearQuality();

    if (!probeLink->startStreaming(&PelorianManager::inputCallback, batchSize, this)) {
        qCritical() << "Recording not started: the probe's input stream did not start";
        return false;
    }
    if (!startOutputStream(true)) {
        stop();
        return false;
    }
    emit startedRecording();
    return true;
}

bool PelorianManager::startOutputStream(bool live)
{
    // A stream still open would go on calling back with nothing left to close it.
    closeOutputStream();
    recording = live;
    playing = !live;
    AudioBackend& pa = AudioSystem::backend();
    const std::optional<AudioDeviceInfo> info = pa.deviceInfo(outputDevice);
    if (!info) {
        qCritical() << "Audio output device not available, index" << outputDevice;
        return false;
    }
    AudioStreamParameters out;
    out.device = outputDevice;
    out.channelCount = 2;
    out.sampleFormat = AudioSampleFormat::Float32;
    out.suggestedLatency = info->defaultLowOutputLatency;

    AudioError err = pa.isFormatSupported(nullptr, &out, sampleRate);
    if (err != kAudioNoError) {
        qCritical().noquote() << "Audio output device not compatible, Err:" << err
                              << QString::number(sampleRate);
        // One new device choice and one retry in the life of the program.
        if (initialiseAudioOutput() && !outputRetryUsed) {
            outputRetryUsed = true;
            return startOutputStream(live);
        }
        return false;
    }
    AudioStreamHandle stream = kNoAudioStream;
    err = pa.openStream(&stream, nullptr, &out, sampleRate, batchSize, kAudioClipOff,
                        &PelorianManager::outputCallback, this);
    if (err != kAudioNoError) {
        qCritical() << "Could not open the audio stream for output device, Err:" << err;
        return false;
    }
    outputStream = stream;
    outputStreamGeneration = AudioSystem::generation();
    err = pa.startStream(stream);
    if (err != kAudioNoError) {
        qCritical() << "Could not start the audio stream for output device, Err:" << err;
        closeOutputStream();
        return false;
    }
    missingChannelArmed = true;
    return true;
}

void PelorianManager::stop()
{
    probeLink->stopStreaming();
    emptyQueues();
    closeOutputStream();
    // Cleared before the rate goes back: the rate change re-enters stop() through
    // handler_samplingFreqChange, which must find nothing playing.
    const bool wasPlaying = playing.exchange(false);
    recording = false;
    emit stoppedPlayingAndRecording();
    if (wasPlaying)
        restorePlaybackRate();
}

void PelorianManager::closeOutputStream()
{
    if (outputStream == kNoAudioStream)
        return;
    // A device refresh closed every stream; a handle from before it is only forgotten.
    if (outputStreamGeneration == AudioSystem::generation()) {
        AudioBackend& pa = AudioSystem::backend();
        pa.stopStream(outputStream);
        pa.closeStream(outputStream);
    }
    outputStream = kNoAudioStream;
}

void PelorianManager::emptyQueues()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    queueI.clear();
    queueQ.clear();
}

void PelorianManager::handler_samplingFreqChange()
{
    stop();
    const unsigned rate = unsigned(std::max(0, probeController()->getSamplingFrequency())) * 1000u;
    // Within what the processing takes; a rate too low for the chosen duration gets the
    // nearest batch it allows (the plots follow the batch rate this gives).
    const double batch = std::round(rate / 125.0 * batchScale);
    applyRate(
        rate,
        unsigned(std::clamp(batch, double(kMinBatchSize), double(std::max(rate, kMinBatchSize)))));
}

void PelorianManager::changeBatchSize(int val)
{
    if (val < int(kMinBatchSize) || unsigned(val) > sampleRate) {
        qWarning().noquote() << QString("Batch size %1 refused: it must lie between %2 and the "
                                        "sample rate (%3)")
                                    .arg(val)
                                    .arg(kMinBatchSize)
                                    .arg(sampleRate);
        return;
    }
    // The processor is replaced below; no callback may still be using it.
    if (recording || playing)
        stop();
    if (applyRate(sampleRate, unsigned(val)))
        batchScale = val / (sampleRate / 125.0);
}

void PelorianManager::changeSamplingFreqAuto(unsigned val)
{
    probeController()->setSamplingFrequency(int(val / 1000));
}

bool PelorianManager::applyRate(unsigned rate, unsigned batch)
{
    if (batch < kMinBatchSize || batch > rate) {
        qWarning() << "Sample rate" << rate << "Hz refused: batches of" << batch
                   << "samples are outside what the processing takes";
        return false;
    }
    sampleRate = rate;
    if (batch != batchSize || !processor) {
        batchSize = batch;
        processor = std::make_unique<DopplerProcessor>(int(batchSize));
    }
    resizeBatchStorage();
    resizeFileRings();
    return true;
}

void PelorianManager::resizeFileRings()
{
    const auto capacity = unsigned(std::max(1.0, std::ceil(fileSpanS * sampleRate / batchSize)));
    resizeRing(fileEnvelopeI, capacity);
    resizeRing(fileEnvelopeQ, capacity);
    resizeRing(filePowerMapsI, capacity);
    resizeRing(filePowerMapsQ, capacity);
}

bool PelorianManager::switchToRate(int rateHz)
{
    ProbeComms* comms = probeController();
    comms->setSamplingFrequency(rateHz / 1000);
    // The main window answers sampleRateChanged by calling handler_samplingFreqChange; where
    // nothing answered, the manager takes the link's accepted rate itself.
    if (sampleRate != unsigned(rateHz) && comms->getSamplingFrequency() * 1000 == rateHz)
        handler_samplingFreqChange();
    return sampleRate == unsigned(rateHz);
}

void PelorianManager::restorePlaybackRate()
{
    if (playbackRestoreRate == 0)
        return;
    const int rate = std::exchange(playbackRestoreRate, 0);
    if (!switchToRate(rate))
        qCritical() << "Could not restore the sample rate" << rate << "after playback";
}

void PelorianManager::resizeBatchStorage()
{
    liveBatch.assign(2, std::vector<int16_t>(batchSize));
    rawI.reserve(batchSize);
    rawQ.reserve(batchSize);
    samplesI.reserve(batchSize);
    samplesQ.reserve(batchSize);
    peaksI.reserve(64);
    peaksQ.reserve(64);
    smoothWindow.reserve(5);
    qualityWindow.reserve(std::size_t(qualityInterval));
    // Two maps' worth of the largest maps (32 peaks and the envelope point), with room for
    // what the dropped maps hand back.
    mapNodes.reserve(4 * 33);
    std::lock_guard<std::mutex> lock(queueMutex);
    // Half a second is the most the callback lets stand, plus one block in flight.
    queueI.reserve(sampleRate);
    queueQ.reserve(sampleRate);
}

// ---------------------------------------------------------------- plain accessors

void PelorianManager::setOutputDevice(int device) { outputDevice = device; }
int PelorianManager::getOutputDevice() const { return outputDevice; }
void PelorianManager::setVolume(float value) { volume = value; }
void PelorianManager::setMute(bool value) { mute = value; }
void PelorianManager::setNoiseThreshold(float value) { noiseThreshold = value; }
void PelorianManager::setWallThumpFilter(bool value) { wallThumpFilter = value; }
void PelorianManager::setAutoSwap(bool value) { autoSwap = value; }
void PelorianManager::swapChannels()
{
    std::lock_guard<std::mutex> lock(qualityMutex);
    swapped = !swapped;
    std::swap(qualityHistory, reverseQuality);
    latestQuality = qualityHistory.size() >= 2 ? double(qualityHistory.at(qualityHistory.size() - 1)) : 0.0;
}
bool PelorianManager::isSwapped() const { return swapped; }
bool PelorianManager::isPlaying() const { return playing; }
bool PelorianManager::isRecording() const { return recording; }
unsigned PelorianManager::getSampleRate() const { return sampleRate; }
unsigned PelorianManager::getBatchSize() const { return batchSize; }
int PelorianManager::getBatchesPerSecond() const { return int(sampleRate / batchSize); }
Probe* PelorianManager::probe() const { return probeLink.get(); }
ProbeComms* PelorianManager::probeController() const { return probeLink->controller(); }

void PelorianManager::setProbeWidgets(QWidget* consolePanel, QWidget* linkPanel)
{
    probeController()->setConsole(consolePanel);
    probeLink->setProbelinkParent(linkPanel);
    if (linkPanel)
        probeLink->setDialogWindow(linkPanel->window());
}

void PelorianManager::setColorRange(float value) { colorRange = value; }

void PelorianManager::addNotchFilter(double hz)
{
    const NotchFilter notch = designNotch(hz / double(sampleRate), kNotchQuality);
    notchChainI.push_back(notch);
    notchChainQ.push_back(notch);
}

void PelorianManager::removeLastNotchFilter()
{
    if (notchChainI.empty())
        return;
    notchChainI.pop_back();
    notchChainQ.pop_back();
}

std::size_t PelorianManager::notchFilterCount() const { return notchChainI.size(); }

bool PelorianManager::isSupportedFileRate(int rate)
{
    return rate >= 8000 && rate <= 96000 && rate % 2000 == 0;
}

// ---------------------------------------------------------------- the per-batch loop

void PelorianManager::inputCallback(const std::vector<int16_t>& channel1,
                                    const std::vector<int16_t>& channel2,
                                    void* manager)
{
    auto* self = static_cast<PelorianManager*>(manager);
    if (channel1.size() != channel2.size()) {
        qWarning().noquote() << QString("Callback: Unequal buffer sizes: %1, %2")
                                    .arg(channel1.size())
                                    .arg(channel2.size());
        return;
    }
    std::lock_guard<std::mutex> lock(self->queueMutex);
    self->queueI.insert(self->queueI.end(), channel1.begin(), channel1.end());
    self->queueQ.insert(self->queueQ.end(), channel2.begin(), channel2.end());
}

int PelorianManager::outputCallback(const void*, void* output, unsigned long frames,
                                    const AudioStreamTimeInfo*, unsigned long, void* manager)
{
    auto* self = static_cast<PelorianManager*>(manager);
    float* out = static_cast<float*>(output);
    const float gain = self->mute ? 0.0f : self->volume / 32767.0f;
    if (self->recording)
        return self->processLiveCall(out, frames, gain);
    return self->processPlaybackCall(out, frames, gain);
}

int PelorianManager::processLiveCall(float* output, unsigned long frames, float gain)
{
    const std::size_t need = batchSize;
    auto queuesHoldBatch = [this, need] {
        std::lock_guard<std::mutex> lock(queueMutex);
        return queueI.size() >= need && queueQ.size() >= need;
    };
    bool ready = queuesHoldBatch();
    if (!ready) {
        // Busy poll for the probe, in 0.5 ms slices, at most 4 ms: a sleep could overrun the
        // 8 ms the device gives for one batch.
        using Clock = std::chrono::steady_clock;
        Clock::time_point sliceStart = Clock::now();
        for (int slices = 0; slices < 8;) {
            if (Clock::now() - sliceStart < std::chrono::microseconds(500))
                continue;
            if ((ready = queuesHoldBatch()))
                break;
            ++slices;
            sliceStart = Clock::now();
        }
    }
    if (ready) {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            std::copy_n(queueI.begin(), need, liveBatch[0].begin());
            std::copy_n(queueQ.begin(), need, liveBatch[1].begin());
            queueI.erase(queueI.begin(), queueI.begin() + std::ptrdiff_t(need));
            queueQ.erase(queueQ.begin(), queueQ.begin() + std::ptrdiff_t(need));
        }
        processBatch(liveBatch);
        writeOutput(output, frames, gain, liveBatch);
    }
    trimQueues();
    if (!ready)
        std::fill_n(output, 2 * frames, 0.0f);
    return kAudioContinue;
}

void PelorianManager::trimQueues()
{
    std::size_t lengthI = 0;
    std::size_t lengthQ = 0;
    bool apart = false;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        lengthI = queueI.size();
        lengthQ = queueQ.size();
        apart = (lengthI > lengthQ ? lengthI - lengthQ : lengthQ - lengthI) > 1000;
        if (!apart && double(lengthI) <= sampleRate * 0.5)
            return;
        // Emptying both lets the output catch up with the live signal instead of lagging behind.
        queueI.clear();
        queueQ.clear();
    }
    // Logged once the lock is free: the probe's hand-off must not wait for the log file.
    const QString time = QTime::currentTime().toString("hh:mm:ss");
    if (apart)
        qInfo().noquote() << time + " Unequal buffer sizes: " + QString::number(lengthI) + " "
                + QString::number(lengthQ);
    else
        qInfo().noquote() << time + " Buffer overflow, input queue emptied: "
                + QString::number(lengthI);
}

int PelorianManager::processPlaybackCall(float* output, unsigned long frames, float gain)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    if (!playbackFile) {
        std::fill_n(output, 2 * frames, 0.0f);
        return kAudioContinue;
    }
    bool end = false;
    // A read that answers no channel arrays (a failed seek) ends the file like its end does.
    if (playbackFile->readInto(batchSize, liveBatch, &end)) {
        processBatch(liveBatch);
        writeOutput(output, frames, gain, liveBatch);
        emit fileProgress(playbackFile->getProgress());
    } else {
        end = true;
        std::fill_n(output, 2 * frames, 0.0f);
    }
    if (!end)
        return kAudioContinue;
    emit endOfFileReached();
    // The stop, and with it the rate's return, happens in the GUI thread: the rate change writes
    // the parameter record that the GUI copies. The serial keeps a late call from ending the
    // next playback.
    const unsigned serial = playbackSerial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial == playbackSerial && playing)
                stop();
        },
        Qt::QueuedConnection);
    return kAudioComplete;
}

void PelorianManager::writeOutput(float* output, unsigned long frames, float gain,
                                  const std::vector<std::vector<int16_t>>& batch) const
{
    const std::size_t n = std::min<std::size_t>(frames, batch[1].size());
    for (std::size_t k = 0; k < n; ++k) {
        output[2 * k] = std::clamp(float(batch[0][k]) * gain, -1.0f, 1.0f);
        output[2 * k + 1] = std::clamp(float(batch[1][k]) * gain, -1.0f, 1.0f);
    }
    std::fill(output + 2 * n, output + 2 * frames, 0.0f);
}

void PelorianManager::processBatch(std::vector<std::vector<int16_t>>& batch)
{
    // The processor reads exactly batchSize samples per channel; anything else is dropped.
    if (batch.size() != 2 || batch[0].size() != batchSize || batch[1].size() != batchSize)
        return;

    if (missingChannelArmed) {
        if (missingChannelCount <= 200) {
            ++missingChannelCount;
        } else {
            double sumI = 0.0;
            double sumQ = 0.0;
            for (int16_t s : batch[0])
                sumI += s;
            for (int16_t s : batch[1])
                sumQ += s;
            if (std::fabs(sumI) < 1000.0 || std::fabs(sumQ) < 1000.0)
                emit missingChannel();
            missingChannelArmed = false;
            missingChannelCount = 0;
        }
    }

    // With a single channel the second input stands in for both.
    std::vector<int16_t>& channelI = singleChannel ? batch[1] : batch[0];
    std::vector<int16_t>& channelQ = batch[1];
    rawI.assign(channelI.begin(), channelI.end());
    rawQ.assign(channelQ.begin(), channelQ.end());
    samplesI.assign(channelI.begin(), channelI.end());
    samplesQ.assign(channelQ.begin(), channelQ.end());

    // What is played back and monitored is the low-passed signal.
    float maxFreqI = 0.0f;
    float maxFreqQ = 0.0f;
    analyseBatch(*processor, samplesI, samplesQ, sampleRate, float(sampleRate) / float(batchSize),
                 peaksI, peaksQ, &maxFreqI, &maxFreqQ);
    writeBack(samplesI, channelI);
    writeBack(samplesQ, channelQ);

    const bool live = recording;
    CircularBuffer<float>& envelopeI = live ? liveEnvelopeI : fileEnvelopeI;
    CircularBuffer<float>& envelopeQ = live ? liveEnvelopeQ : fileEnvelopeQ;
    smoothEnvelopePoint(maxFreqI, envelopeI);
    smoothEnvelopePoint(maxFreqQ, envelopeQ);

    if (qualityCounter > unsigned(qualityInterval) && envelopeI.size() > 202) {
        const float qualityI = windowQuality(envelopeI);
        pushQuality(qualityI, windowQuality(envelopeQ));
        qualityCounter = 0;
    } else {
        ++qualityCounter;
    }

    CircularBuffer<doubleMap>& powerMapsI = live ? livePowerMapsI : filePowerMapsI;
    CircularBuffer<doubleMap>& powerMapsQ = live ? livePowerMapsQ : filePowerMapsQ;

    if (envelopeI.size() == envelopeI.getCapacity())
        ++droppedBatches;
    envelopeI.push(maxFreqI);
    envelopeQ.push(maxFreqQ);
    // The maps move into the rings and are handed on from there.
    doubleMap mapI;
    doubleMap mapQ;
    fillPowerMap(maxFreqI, peaksI, powerMapsI, mapI);
    fillPowerMap(maxFreqQ, peaksQ, powerMapsQ, mapQ);
    powerMapsI.push(std::move(mapI));
    powerMapsQ.push(std::move(mapQ));
    rawSamplesI.push(rawI);
    rawSamplesQ.push(rawQ);
    rawSamplesRate = sampleRate;
    if (live)
        emit bufferLengthChanged(liveEnvelopeI.size());
    emit dataProcessed(maxFreqI, maxFreqQ, powerMapsI.at(powerMapsI.size() - 1),
                       powerMapsQ.at(powerMapsQ.size() - 1));
}

doubleMap PelorianManager::spectrumToPowerMap(float maxFreq,
                                              const std::vector<std::pair<float, float>>& peaks)
{
    doubleMap map;
    forEachPowerMapEntry(maxFreq, peaks, [&map](double key, double value) { map[key] = value; });
    return map;
}

void PelorianManager::fillPowerMap(float maxFreq, const std::vector<std::pair<float, float>>& peaks,
                                   CircularBuffer<doubleMap>& ring, doubleMap& map)
{
    if (doubleMap* dropped = ring.oldestIfFull()) {
        while (!dropped->empty() && mapNodes.size() < mapNodes.capacity())
            mapNodes.push_back(dropped->extract(dropped->begin()));
    }
    forEachPowerMapEntry(maxFreq, peaks, [this, &map](double key, double value) {
        const auto found = map.find(key);
        if (found != map.end()) {
            found->second = value;
        } else if (mapNodes.empty()) {
            map.emplace(key, value);
        } else {
            doubleMap::node_type node = std::move(mapNodes.back());
            mapNodes.pop_back();
            node.key() = key;
            node.mapped() = value;
            map.insert(std::move(node));
        }
    });
}

void PelorianManager::smoothEnvelopePoint(float& value, const CircularBuffer<float>& ring)
{
    // The ring holds earlier smoothed values, so the four-pole step runs recursively.
    value = smoothedPoint(value, ring, smoothCoef, smoothWindow);
}

double PelorianManager::signalQuality(const std::vector<float>& x)
{
    const std::size_t n = x.size();
    if (n < 3)
        return 50.0;
    double sum = 0.0;
    // The last point with two neighbours (n - 2) is left out.
    for (std::size_t i = 1; i + 3 <= n; ++i) {
        const float pair = x[i - 1] + x[i + 1];
        sum += std::fabs(0.5 * pair - x[i]);
    }
    // mean()'s arithmetic (a double sum, rounded to float) over x in place: mean() takes its
    // values by copy, which would allocate on the audio thread once per quality value.
    double total = 0.0;
    for (float v : x)
        total += v;
    const float average = float(total / double(n));
    const float terms = float(n - 3);
    const double quality = sum / average * (50.0f / terms);
    return std::isnan(quality) ? 50.0 : quality;
}

void PelorianManager::autoSwapChannels(std::vector<float> envelopeI, std::vector<float> envelopeQ)
{
    if (!autoSwap)
        return;
    float sdI = 0.0f;
    float sdQ = 0.0f;
    const float meanI = meanStdDev(std::move(envelopeI), &sdI);
    const float meanQ = meanStdDev(std::move(envelopeQ), &sdQ);
    const bool reversed = swapped ? (sdI > sdQ && meanI > meanQ) : (sdQ > sdI && meanQ > meanI);
    if (!reversed)
        return;
    // The main window toggles the swap and redraws its plots; without it the manager toggles
    // the flag itself, so the measurement still reads the forward channel.
    QObject* window = parent();
    if (window && window->metaObject()->indexOfSlot("on_btnSwapChannels_clicked()") >= 0)
        QMetaObject::invokeMethod(window, "on_btnSwapChannels_clicked", Qt::DirectConnection);
    else
        swapChannels();
}

void PelorianManager::clearFileBuffers()
{
    fileEnvelopeI.clear();
    fileEnvelopeQ.clear();
    filePowerMapsI.clear();
    filePowerMapsQ.clear();
    rawSamplesI.clear();
    rawSamplesQ.clear();
    clearQuality();
}

float PelorianManager::windowQuality(const CircularBuffer<float>& envelope)
{
    qualityWindow.clear();
    const unsigned start = envelope.size() - 202;
    for (unsigned j = 0; j < 200; ++j)
        qualityWindow.push_back(envelope.at(start + j));
    return float(signalQuality(qualityWindow));
}

void PelorianManager::pushQuality(float qualityI, float qualityQ)
{
    // The forward channel is read under the lock that a swap takes to exchange the rings.
    std::lock_guard<std::mutex> lock(qualityMutex);
    const float forward = swapped ? qualityQ : qualityI;
    qualityHistory.push(forward);
    reverseQuality.push(swapped ? qualityI : qualityQ);
    latestQuality = qualityHistory.size() >= 2 ? double(forward) : 0.0;
}

void PelorianManager::clearQuality()
{
    std::lock_guard<std::mutex> lock(qualityMutex);
    qualityHistory.clear();
    reverseQuality.clear();
    droppedBatches = 0;
    latestQuality = 0.0;
}

// ---------------------------------------------------------------- measurements

std::vector<std::vector<float>> PelorianManager::getRecordedEnvelopes(unsigned offset,
                                                                      unsigned count)
{
    // An offset past the end keeps count, so that the ring reports the bad offset itself.
    const unsigned size = liveEnvelopeI.size();
    const unsigned c = offset <= size ? std::min(count, size - offset) : count;
    return {liveEnvelopeI.get(c, offset), liveEnvelopeQ.get(c, offset)};
}

std::vector<std::vector<doubleMap>> PelorianManager::getRecordedPowerMaps(unsigned offset,
                                                                          unsigned count)
{
    const unsigned size = liveEnvelopeI.size();
    const unsigned c = offset <= size ? std::min(count, size - offset) : count;
    return {livePowerMapsI.get(c, offset), livePowerMapsQ.get(c, offset)};
}

std::vector<std::vector<float>> PelorianManager::getFileEnvelopes()
{
    return {fileEnvelopeI.get(fileEnvelopeI.size(), 0), fileEnvelopeQ.get(fileEnvelopeQ.size(), 0)};
}

std::vector<std::vector<doubleMap>> PelorianManager::getFilePowerMaps()
{
    return {filePowerMapsI.get(filePowerMapsI.size(), 0),
            filePowerMapsQ.get(filePowerMapsQ.size(), 0)};
}

bool PelorianManager::measuresAtBatchSize() const
{
    return getBatchesPerSecond() >= 2;
}

void PelorianManager::requireMeasurableBatchSize() const
{
    if (!measuresAtBatchSize())
        throw std::runtime_error("No indices at this batch size");
}

MeasurementResult PelorianManager::measure(int offset, double seconds)
{
    requireMeasurableBatchSize();
    const int bps = getBatchesPerSecond();
    const double d = std::min(double(liveEnvelopeI.size()) / bps, seconds);
    const unsigned count = unsigned(int(bps * d));
    // The raw rings fill batch for batch with the live envelopes; after a file analysis they
    // hold the file's samples, which this window does not show.
    const unsigned size = liveEnvelopeI.size();
    if (rawSamplesI.size() != size)
        throw std::runtime_error("The recording's samples are no longer held");
    // An offset past the end keeps count, so that the ring reports the bad offset itself.
    const unsigned c = unsigned(offset) <= size ? std::min(count, size - unsigned(offset)) : count;
    const std::vector<std::vector<float>> e =
        measurementEnvelopes(joinBatches(rawSamplesI.get(c, unsigned(offset))),
                             joinBatches(rawSamplesQ.get(c, unsigned(offset))), rawSamplesRate);
    autoSwapChannels(e[0], e[1]);
    return resultOverBestWindow(e, detectPeaks(e[0], e[1], kMeasuredDt, kPeakWindow, !swapped));
}

MeasurementResult PelorianManager::measureFile(const std::string& path)
{
    if (!processFile(path))
        return MeasurementResult();
    requireMeasurableBatchSize();
    const std::vector<std::vector<float>> e = fileMeasurementEnvelopes();
    // The channel order as a live measurement of the same samples decides it.
    autoSwapChannels(e[0], e[1]);
    return computeResult(e, detectPeaks(e[0], e[1], kMeasuredDt, kPeakWindow, !swapped), {});
}

void PelorianManager::analyseBatch(DopplerProcessor& p, std::vector<float>& i, std::vector<float>& q,
                                   unsigned rate, float binWidthHz, PowerPeaks& peaksOfI,
                                   PowerPeaks& peaksOfQ, float* maxFreqI, float* maxFreqQ) const
{
    const float cutoff = 1.0f / (float(rate) / 6000.0f);
    i = onePoleFilter(std::move(i), cutoff, 1);
    q = onePoleFilter(std::move(q), cutoff, 1);
    p.processSamples(i, q, maxFreqI, maxFreqQ, peaksOfI, peaksOfQ, binWidthHz, wallThumpFilter,
                     kAnalyseOnly, noiseThreshold, envM, envR);
}

std::vector<std::vector<float>> PelorianManager::measurementEnvelopes(const std::vector<int16_t>& i,
                                                                      const std::vector<int16_t>& q,
                                                                      unsigned rate)
{
    const unsigned batch = rate / kMeasuredBatchesPerSecond;
    if (!measurementProcessor || measurementProcessor->size() != int(batch))
        measurementProcessor = std::make_unique<DopplerProcessor>(int(batch));
    const float binWidth = float(rate) / float(batch);
    // Each channel's earlier smoothed values: the smoothing starts afresh with the section.
    CircularBuffer<float> historyI(4);
    CircularBuffer<float> historyQ(4);
    std::vector<float> window;
    std::vector<float> a;
    std::vector<float> b;
    PowerPeaks peaksOfI;
    PowerPeaks peaksOfQ;
    std::vector<std::vector<float>> e(2);
    const std::size_t length = std::min(i.size(), q.size());
    e[0].reserve(length / batch);
    e[1].reserve(length / batch);
    for (std::size_t start = 0; start + batch <= length; start += batch) {
        const auto from = std::ptrdiff_t(start);
        const auto to = std::ptrdiff_t(start + batch);
        a.assign(i.begin() + from, i.begin() + to);
        b.assign(q.begin() + from, q.begin() + to);
        float maxFreqI = 0.0f;
        float maxFreqQ = 0.0f;
        analyseBatch(*measurementProcessor, a, b, rate, binWidth, peaksOfI, peaksOfQ, &maxFreqI,
                     &maxFreqQ);
        maxFreqI = smoothedPoint(maxFreqI, historyI, smoothCoef, window);
        maxFreqQ = smoothedPoint(maxFreqQ, historyQ, smoothCoef, window);
        historyI.push(maxFreqI);
        historyQ.push(maxFreqQ);
        e[0].push_back(maxFreqI);
        e[1].push_back(maxFreqQ);
    }
    return e;
}

std::vector<std::vector<float>> PelorianManager::fileMeasurementEnvelopes()
{
    // The raw rings hold at least the batches of the file rings, the newest last.
    const unsigned size = rawSamplesI.size();
    const unsigned count = std::min(fileEnvelopeI.size(), size);
    return measurementEnvelopes(joinBatches(rawSamplesI.get(count, size - count)),
                                joinBatches(rawSamplesQ.get(count, size - count)),
                                rawSamplesRate);
}

MeasurementResult PelorianManager::measureFileWithMarkers(const std::string& path,
                                                          std::vector<QPointF>& markers)
{
    if (!processFile(path))
        return MeasurementResult();
    requireMeasurableBatchSize();
    std::vector<Peak> rejected;
    std::vector<Peak> peaks = markersToPeaks(markers, rejected);
    if (peaks.empty())
        return MeasurementResult();
    // Marker times count back from the end of the file's envelope; indices count from its start.
    const std::vector<std::vector<float>> e = fileMeasurementEnvelopes();
    const int length = int(e[0].size());
    for (Peak& p : peaks)
        p.index += length;
    for (Peak& p : rejected)
        p.index += length;
    return computeResult(e, peaks, rejected);
}

std::vector<Peak> PelorianManager::markersToPeaks(std::vector<QPointF>& markers,
                                                  std::vector<Peak>& rejected)
{
    markers.erase(std::remove_if(markers.begin(), markers.end(),
                                 [](const QPointF& m) { return !(m.y() > 0.0); }),
                  markers.end());
    std::stable_sort(markers.begin(), markers.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    std::vector<Peak> peaks;
    peaks.reserve(markers.size());
    for (const QPointF& m : markers) {
        // Checked before the conversion, which is undefined outside int.
        const double index = kMeasuredBatchesPerSecond * m.x();
        if (!(std::fabs(index) < double(std::numeric_limits<int>::max()))
            || !(m.y() <= double(std::numeric_limits<float>::max())))
            throw std::runtime_error("Marker outside the recording");
        peaks.push_back(Peak{int(index), float(m.y()), true});
    }
    const std::vector<Peak> placed = peaks;
    rejected.clear();
    if (!hasAlternatingPattern(peaks))
        return {};
    for (const Peak& p : placed) {
        const bool kept = std::any_of(peaks.begin(), peaks.end(), [&p](const Peak& k) {
            return k.index == p.index && k.value == p.value;
        });
        if (!kept)
            rejected.push_back(p);
    }
    return peaks;
}

MeasurementResult PelorianManager::computeResult(const std::vector<std::vector<float>>& e,
                                                 const std::vector<Peak>& peaks,
                                                 const std::vector<Peak>& rejected)
{
    const int length = int(e[0].size());
    MeasurementResult result = resultOverBestWindow(e, peaks);
    for (const Peak& p : rejected)
        result.markers.push_back(ResultMarker{(p.index - length) * kMeasuredDt, p.value, 0, false});
    return result;
}

MeasurementResult PelorianManager::computeResultFromMarkers(float systole, float diastole)
{
    return resultFromIndices(indicesFromSystoleDiastole(systole, diastole));
}

MeasurementResult PelorianManager::resultFromIndices(const DopplerIndices& indices)
{
    MeasurementResult result;
    result.ri = indices.ri;
    result.pi = indices.pi;
    result.sdRatio = indices.sdRatio;
    result.heartRate = indices.heartRate;
    result.outcome = indices.outcome;
    return result;
}

MeasurementResult PelorianManager::resultOverBestWindow(const std::vector<std::vector<float>>& e,
                                                        const std::vector<Peak>& peaks) const
{
    const bool useA = !swapped;
    int first = 0;
    int last = 0;
    ::findBestWindow(e[0], e[1], peaks, &first, &last, kBeatsPerWindow, useA);
    MeasurementResult result = resultFromIndices(
        computeIndices(e[0], e[1], peaks, kMeasuredDt, first, last, useA));
    // Marker times count back from the end of the analysed envelope; the two peaks around the
    // chosen cycles carry the flag.
    const int length = int(e[0].size());
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const Peak& p = peaks[i];
        const bool bound = int(i) == first - 1 || int(i) == last + 1;
        result.markers.push_back(
            ResultMarker{(p.index - length) * kMeasuredDt, p.value, p.isMax ? 1 : -1, bound});
    }
    return result;
}

double PelorianManager::getLatestQuality() const
{
    return latestQuality;
}

double PelorianManager::getWindowQuality(int startBatch)
{
    const int bps = int(sampleRate / batchSize);
    const double q = double(bps) / qualityInterval;
    std::lock_guard<std::mutex> lock(qualityMutex);
    const double s = (double(startBatch) + droppedBatches) / bps;
    const unsigned size = qualityHistory.size();
    if ((s + 4.0) * q > size) {
        // The values from the window's start on (the newest one at least): the mean of the
        // whole ring would describe stretches the window does not show.
        if (size == 0)
            return 0.0;
        const unsigned from = unsigned(std::clamp(int(q * s), 0, int(size) - 1));
        return mean(qualityHistory.get(size - from, from));
    }
    // Through int, so a start before the ring is the ring's offset error, not an undefined
    // conversion of a negative value.
    return mean(qualityHistory.get(unsigned(int(q * 4.0)), unsigned(int(q * s))));
}

float PelorianManager::findBestWindow(int length)
{
    int best = -1;
    double lowest = std::numeric_limits<double>::max();
    for (int b = 0; b < length; ++b) {
        const double quality = getWindowQuality(b);
        if (quality < lowest) {
            lowest = quality;
            best = b;
        }
    }
    return best >= 0 && lowest < 100.0 ? float(best) : -1.0f;
}

// ---------------------------------------------------------------- recordings and files

bool PelorianManager::saveRecording(const std::string& path, unsigned offset, unsigned count,
                                    PatientDetails patient, bool pending)
{
    const unsigned size = rawSamplesI.size();
    if (offset >= size || count == 0) {
        qCritical().noquote() << "Failed to write file to" << QString::fromStdString(path)
                              << QString(": the section (offset %1, %2 batches) holds no "
                                         "recorded samples (%3 batches recorded)")
                                     .arg(offset)
                                     .arg(count)
                                     .arg(size);
        return false;
    }
    const unsigned c = std::min(count, size - offset);
    const bool swap = swapped;
    const std::vector<int16_t> forward = joinBatches((swap ? rawSamplesQ : rawSamplesI).get(c, offset));
    const std::vector<int16_t> other = joinBatches((swap ? rawSamplesI : rawSamplesQ).get(c, offset));
    const std::string date = patient.dateOfBirth.isValid()
        ? patient.dateOfBirth.toString("dd/MM/yyyy").toStdString()
        : std::string();
    const std::string artist = (patient.name + " " + patient.surname).toUtf8().toStdString();
    const std::string album = patient.folder.toUtf8().toStdString();
    if (!AudioFile::writeWav(path, {forward, other}, int(rawSamplesRate), album, artist, date,
                             pending)) {
        qCritical().noquote() << "Failed to write file to" << QString::fromStdString(path);
        return false;
    }
    return true;
}

unsigned PelorianManager::savableBatches() const
{
    return rawSamplesI.size();
}

void PelorianManager::keepRecording()
{
    std::lock_guard<std::mutex> lock(qualityMutex);
    keptRecording.reset(new KeptRecording{rawSamplesI, rawSamplesQ, rawSamplesRate, qualityHistory,
                                          reverseQuality, droppedBatches, latestQuality});
}

bool PelorianManager::restoreRecording()
{
    if (!keptRecording)
        return false;
    std::lock_guard<std::mutex> lock(qualityMutex);
    rawSamplesI = std::move(keptRecording->rawI);
    rawSamplesQ = std::move(keptRecording->rawQ);
    rawSamplesRate = keptRecording->rawRate;
    qualityHistory = std::move(keptRecording->quality);
    reverseQuality = std::move(keptRecording->reverse);
    droppedBatches = keptRecording->dropped;
    latestQuality = keptRecording->latest;
    keptRecording.reset();
    return true;
}

void PelorianManager::forgetKeptRecording()
{
    keptRecording.reset();
}

void PelorianManager::play(std::string path)
{
    auto file = std::make_unique<AudioFile>(path);
    if (!file->open())
        return;
    const int rate = file->getSampleRate();
    if (!isSupportedFileRate(rate)) {
        qCritical().noquote() << QString("Cannot play %1: its sample rate of %2 Hz is not a whole "
                                         "even number of kHz from 8 to 96")
                                     .arg(QString::fromStdString(path))
                                     .arg(rate);
        return;
    }
    stop();
    playbackRestoreRate = int(sampleRate);
    ++playbackSerial;
    if (!switchToRate(rate)) {
        qCritical() << "Cannot play" << QString::fromStdString(path) << "at its rate" << rate;
        restorePlaybackRate();
        return;
    }
    clearFileBuffers();
    playbackFile = std::move(file);
    if (!startOutputStream(false)) {
        stop(); // hands the earlier rate back
        return;
    }
    emit startedPlaying();
}

bool PelorianManager::processFile(const std::string& path)
{
    missingChannelArmed = true;
    // Emptied before the file opens: a failure must not leave the previous file's samples to be
    // saved under another patient.
    clearFileBuffers();
    AudioFile file(path);
    if (!file.open()) {
        qCritical().noquote() << "Problem opening the sound file:" << QString::fromStdString(path);
        return false;
    }
    const int rate = file.getSampleRate();
    if (!isSupportedFileRate(rate)) {
        qCritical().noquote() << QString("Cannot analyse %1: its sample rate of %2 Hz is not a "
                                         "whole even number of kHz from 8 to 96")
                                     .arg(QString::fromStdString(path))
                                     .arg(rate);
        return false;
    }
    // The per-batch processing runs here, in the GUI thread: no stream may run alongside.
    if (recording || playing)
        stop();
    const int saved = int(sampleRate);
    if (!switchToRate(rate)) {
        qCritical().noquote() << "Cannot analyse" << QString::fromStdString(path) << "at its rate"
                              << rate;
        switchToRate(saved);
        return false;
    }
    clearFileBuffers();
    std::vector<std::vector<int16_t>> batch;
    bool end = false;
    while (!end && file.readInto(batchSize, batch, &end))
        processBatch(batch);
    autoSwapChannels(fileEnvelopeI.get(fileEnvelopeI.size(), 0),
                     fileEnvelopeQ.get(fileEnvelopeQ.size(), 0));
    switchToRate(saved);
    emit fileProcessed();
    return true;
}
