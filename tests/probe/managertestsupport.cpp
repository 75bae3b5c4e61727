#include "tests/probe/managertestsupport.h"

#include "probe/audiofile.h"
#include "probe/pelorianmanager.h"

#include <cmath>
#include <random>

namespace {

// One cycle's shape, 0 at the diastolic end and 1 at the systolic peak: a rounded rise over
// the first 30 % of the cycle and a slower rounded run-off back to diastole, as an umbilical
// artery's flow looks.
double cycleShape(double phase)
{
    // The shape rises over the first 30 % of the cycle and falls over the remaining 70 %.
    constexpr double rise = 0.3;
    if (phase < rise) {
        // sin² goes from 0 at phase 0 to 1 at phase 0.3, with zero slope at both ends.
        const double s = std::sin(M_PI / 2.0 * phase / rise);
        return s * s;
    }
    // A half cosine gives 1 at phase 0.3, 0.5 at phase 0.65 and 0 at phase 1.
    return 0.5 * (1.0 + std::cos(M_PI * (phase - rise) / (1.0 - rise)));
}

} // namespace

double SyntheticDoppler::noiseForSnr(double db)
{
    // The flow's power per channel is 48 × 220² = 2,323,200. At 20 dB this is divided by 100, and
    // the square root gives a noise deviation of about 152.4 counts.
    return std::sqrt(48.0 * 220.0 * 220.0 / std::pow(10.0, db / 10.0));
}

double SyntheticDoppler::maxFrequencyAt(double t) const
{
    // The fractional part of the elapsed cycles is the phase. At 140 bpm and t = 0.5 s there are
    // 1.1667 cycles, so the phase is 0.1667 and the shape is 0.587. That gives 600 + 1400 × 0.587
    // ≈ 1422 Hz.
    const double cycles = t * heartRateBpm / 60.0;
    return diastolicHz + (systolicHz - diastolicHz) * cycleShape(cycles - std::floor(cycles));
}

double SyntheticDoppler::pi() const
{
    // The result is (S - D) divided by the cycle's mean envelope, which is found by the midpoint
    // rule over 10000 steps.
    constexpr int steps = 10000;
    double sum = 0.0;
    for (int k = 0; k < steps; ++k)
        sum += diastolicHz + (systolicHz - diastolicHz) * cycleShape((k + 0.5) / steps);
    return (systolicHz - diastolicHz) / (sum / steps);
}

std::vector<std::vector<int16_t>> SyntheticDoppler::generate() const
{
    // Scatterers moving at fractions of the peak velocity: a flat spectrum from 0 up to the
    // maximum frequency, with speckle from random amplitudes and phases, over white noise.
    constexpr int kLines = 48;
    // The fixed seed makes every call to generate() produce the same samples.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> white(0.0, noise);
    std::vector<double> fraction(kLines), amplitude(kLines), phase(kLines);
    for (int k = 0; k < kLines; ++k) {
        // The fractions run from 1/48 to 48/48, so the fastest line sits exactly on the envelope.
        fraction[k] = (k + 1.0) / kLines;
        // The amplitude is Rayleigh-distributed with scale 220, drawn through its inverse
        // distribution. The 0.999 factor keeps the log's argument at 0.001 or more, which caps an
        // amplitude at about 818.
        amplitude[k] = 220.0 * std::sqrt(-2.0 * std::log(1.0 - 0.999 * uniform(random)));
        phase[k] = 2.0 * M_PI * uniform(random);
    }
    // The length is truncated: by default 5 s at 32000 Hz gives 160000 frames.
    const std::size_t frames = std::size_t(seconds * sampleRate);
    std::vector<std::vector<int16_t>> channels(2, std::vector<int16_t>(frames));
    // I = cos, Q = -sin puts the flow into the first direction of the processing.
    const double direction = reversed ? 1.0 : -1.0;
    for (std::size_t n = 0; n < frames; ++n) {
        // The phase step per sample follows the envelope at that instant, and each line advances
        // by its fraction of it.
        const double step = 2.0 * M_PI * maxFrequencyAt(double(n) / sampleRate) / sampleRate;
        double i = white(random);
        double q = white(random);
        for (int k = 0; k < kLines; ++k) {
            // Wrapping each phase to one turn keeps it from growing without bound over long
            // recordings.
            phase[k] = std::fmod(phase[k] + step * fraction[k], 2.0 * M_PI);
            i += amplitude[k] * std::cos(phase[k]);
            q += direction * amplitude[k] * std::sin(phase[k]);
        }
        // Values are clamped to ±32767 before narrowing to int16_t.
        channels[0][n] = int16_t(std::clamp(std::lround(i), -32767L, 32767L));
        channels[1][n] = int16_t(std::clamp(std::lround(q), -32767L, 32767L));
    }
    return channels;
}

bool SyntheticDoppler::writeWav(const std::string& path) const
{
    return AudioFile::writeWav(path, generate(), sampleRate, "", "", "");
}

std::vector<std::vector<int16_t>> noiseOnly(double seconds, unsigned seed)
{
    std::mt19937 random(seed);
    // A fixed deviation of 400 counts, with a length based on 32000 samples per second.
    std::normal_distribution<double> white(0.0, 400.0);
    std::vector<std::vector<int16_t>> channels(2, std::vector<int16_t>(std::size_t(seconds * 32000)));
    for (auto& channel : channels)
        for (int16_t& v : channel)
            v = int16_t(std::lround(white(random)));
    return channels;
}

bool writeConstantWav(const std::string& path, int sampleRate, double seconds, int16_t value)
{
    const std::size_t frames = std::size_t(seconds * sampleRate);
    // Both channels carry the same constant.
    return AudioFile::writeWav(path, {std::vector<int16_t>(frames, value),
                                      std::vector<int16_t>(frames, value)},
                               sampleRate, "", "", "");
}

ScriptedAudioBackend::ScriptedAudioBackend(std::vector<Device> devices)
    : devices(std::move(devices))
{
}

int ScriptedAudioBackend::pump(float* output, unsigned long frames)
{
    // Before a stream is started, or after its callback has ended it, pump() answers -1 without
    // calling anything.
    if (!running)
        return -1;
    // The given output and frame count are passed along, with null or zero for every other
    // argument.
    const int answer = callback(nullptr, output, frames, nullptr, 0, userData);
    // Any answer other than kAudioContinue ends the stream, so the next pump() returns -1.
    if (answer != kAudioContinue)
        running = false;
    return answer;
}

AudioError ScriptedAudioBackend::initialize()
{
    initialised = true;
    return kAudioNoError;
}

AudioError ScriptedAudioBackend::terminate()
{
    if (!initialised)
        return kAudioNotInitialized;
    initialised = false;
    // Terminating also forgets the open stream and stops it.
    open = kNoAudioStream;
    running = false;
    return kAudioNoError;
}

int ScriptedAudioBackend::deviceCount() const
{
    // Without initialize(), the count is the kAudioNotInitialized code.
    return initialised ? int(devices.size()) : kAudioNotInitialized;
}

std::optional<AudioDeviceInfo> ScriptedAudioBackend::deviceInfo(int index) const
{
    // Uninitialised or out-of-range indexes give no info. Every listed device reports a 0.01 s
    // latency and a 32000 Hz default rate.
    if (!initialised || index < 0 || index >= int(devices.size()))
        return std::nullopt;
    AudioDeviceInfo info;
    info.name = devices[std::size_t(index)].name;
    info.hostApiName = devices[std::size_t(index)].hostApi;
    info.maxInputChannels = devices[std::size_t(index)].inputs;
    info.maxOutputChannels = devices[std::size_t(index)].outputs;
    info.defaultLowOutputLatency = 0.01;
    info.defaultSampleRate = 32000.0;
    return info;
}

AudioError ScriptedAudioBackend::isFormatSupported(const AudioStreamParameters*,
                                                   const AudioStreamParameters*, double) const
{
    // Counts queries despite const, and answers whatever the test put in formatAnswer.
    ++const_cast<ScriptedAudioBackend*>(this)->formatQueries;
    return formatAnswer;
}

AudioError ScriptedAudioBackend::openStream(AudioStreamHandle* stream,
                                            const AudioStreamParameters* input,
                                            const AudioStreamParameters* output, double,
                                            unsigned long, unsigned long,
                                            AudioStreamCallback streamCallback, void* user)
{
    if (!initialised)
        return kAudioNotInitialized;
    // Only output-only streams on a listed device open, and any input parameters are refused.
    if (input || !output || !deviceInfo(output->device))
        return kAudioInvalidDevice;
    callback = streamCallback;
    userData = user;
    // Each open takes a new handle, counting from 1, and replaces the previous one. Only the
    // latest handle is accepted by start, stop and close.
    open = nextHandle++;
    *stream = open;
    return kAudioNoError;
}

AudioError ScriptedAudioBackend::startStream(AudioStreamHandle stream)
{
    if (stream != open)
        return kAudioBadStreamPtr;
    running = true;
    return kAudioNoError;
}

AudioError ScriptedAudioBackend::stopStream(AudioStreamHandle stream)
{
    if (stream != open)
        return kAudioBadStreamPtr;
    running = false;
    return kAudioNoError;
}

AudioError ScriptedAudioBackend::abortStream(AudioStreamHandle stream)
{
    // Aborting behaves exactly like stopping.
    return stopStream(stream);
}

AudioError ScriptedAudioBackend::closeStream(AudioStreamHandle stream)
{
    if (stream != open)
        return kAudioBadStreamPtr;
    open = kNoAudioStream;
    running = false;
    return kAudioNoError;
}

int ScriptedAudioBackend::isStreamActive(AudioStreamHandle stream) const
{
    return stream == open && running ? 1 : 0;
}

bool ScriptedAudioBackend::anyStreamActive() const
{
    // True from startStream() until a stop, close, terminate or a callback answer other than
    // kAudioContinue.
    return running;
}

void FakeMainWindow::on_btnSwapChannels_clicked()
{
    // The request is counted first, then forwarded to the manager.
    ++swapRequests;
    manager->swapChannels();
}

void FakeMainWindow::updatePlottingAxes()
{
    ++rateAnswers;
    manager->handler_samplingFreqChange();
}

PelorianManager* makeManager(FakeMainWindow& window, unsigned fileBatches, unsigned liveBatches)
{
    // The window is the manager's parent and also keeps a pointer to it, so the forwarding slots
    // can reach it.
    window.manager = new PelorianManager(&window, fileBatches, liveBatches);
    // The connection mirrors the main window's: a rate change makes the window call back into the
    // manager.
    QObject::connect(window.manager, &PelorianManager::sampleRateChanged, &window,
                     &FakeMainWindow::updatePlottingAxes);
    return window.manager;
}
