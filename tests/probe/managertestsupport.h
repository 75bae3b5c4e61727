#pragma once
// Fixtures of the audio manager's tests and benchmark: a synthetic Doppler recording, a
// scripted audio back end whose stream callback the test drives by hand, and a stand-in for
// the main window's two answers to the manager.

#include "platform/audio/audiobackend.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class PelorianManager;

/// A foetal Doppler signal: quadrature I/Q whose maximum frequency follows a pulsatile
/// envelope between the diastolic and the systolic shift at the given heart rate.
struct SyntheticDoppler
{
    int sampleRate = 32000;
    double seconds = 5.0;
    double heartRateBpm = 140.0;
    double systolicHz = 2000.0;
    double diastolicHz = 600.0;
    /// The flow lies in the second direction (the probe's channels reversed).
    bool reversed = false;
    /// Standard deviation of the white noise under the flow, 16-bit counts.
    double noise = 6.0;
    unsigned seed = 7;

    /// The noise that puts the flow `db` decibels above it: the flow's mean power per
    /// channel is 48 lines of mean square amplitude 220^2.
    static double noiseForSnr(double db);

    /// The envelope in Hz at time t (seconds).
    double maxFrequencyAt(double t) const;
    /// RI, PI and S/D of the envelope itself, from one cycle sampled finely.
    double ri() const { return (systolicHz - diastolicHz) / systolicHz; }
    double sdRatio() const { return systolicHz / diastolicHz; }
    double pi() const;

    /// Two channels of 16-bit samples, [0] I and [1] Q.
    std::vector<std::vector<int16_t>> generate() const;
    bool writeWav(const std::string& path) const;
};

/// Two channels of white noise alone at 32000 Hz, [0] I and [1] Q: the probe lifted off.
std::vector<std::vector<int16_t>> noiseOnly(double seconds, unsigned seed);

/// Silence or any fixed content written as a stereo WAV at any rate, for the refusals.
bool writeConstantWav(const std::string& path, int sampleRate, double seconds, int16_t value);

/// A back end with scripted devices and streams that never run by themselves: pump() calls
/// the started stream's callback in the caller's thread.
class ScriptedAudioBackend : public AudioBackend
{
public:
    struct Device
    {
        QString name;
        QString hostApi;
        int inputs = 0;
        int outputs = 2;
    };
    explicit ScriptedAudioBackend(std::vector<Device> devices);

    /// Calls the running stream's callback once; answers its result (-1: nothing runs).
    int pump(float* output, unsigned long frames);
    AudioError formatAnswer = kAudioNoError;
    int formatQueries = 0;

    AudioError initialize() override;
    AudioError terminate() override;
    int deviceCount() const override;
    std::optional<AudioDeviceInfo> deviceInfo(int index) const override;
    int defaultInputDevice() const override { return kAudioNoDevice; }
    int defaultOutputDevice() const override { return kAudioNoDevice; }
    AudioError isFormatSupported(const AudioStreamParameters* input,
                                 const AudioStreamParameters* output,
                                 double sampleRate) const override;
    AudioError openStream(AudioStreamHandle* stream, const AudioStreamParameters* input,
                          const AudioStreamParameters* output, double sampleRate,
                          unsigned long framesPerBuffer, unsigned long streamFlags,
                          AudioStreamCallback callback, void* userData) override;
    AudioError startStream(AudioStreamHandle stream) override;
    AudioError stopStream(AudioStreamHandle stream) override;
    AudioError abortStream(AudioStreamHandle stream) override;
    AudioError closeStream(AudioStreamHandle stream) override;
    int isStreamActive(AudioStreamHandle stream) const override;
    bool anyStreamActive() const override;
    QString errorText(AudioError) const override { return QStringLiteral("scripted"); }
    QString lastHostErrorText() const override { return QString(); }
    QString versionText() const override { return QStringLiteral("scripted back end"); }

private:
    std::vector<Device> devices;
    bool initialised = false;
    AudioStreamHandle open = kNoAudioStream;
    bool running = false;
    AudioStreamCallback callback = nullptr;
    void* userData = nullptr;
    AudioStreamHandle nextHandle = 1;
};

/// Stands in for the main window: answers sampleRateChanged as the window does (the manager
/// takes the new rate first) and toggles the swap when the manager asks.
class FakeMainWindow : public QObject
{
    Q_OBJECT

public:
    PelorianManager* manager = nullptr;
    int swapRequests = 0;
    int rateAnswers = 0;

public slots:
    void on_btnSwapChannels_clicked();
    void updatePlottingAxes();
};

/// A manager whose parent is a FakeMainWindow connected the way the main window connects it.
PelorianManager* makeManager(FakeMainWindow& window, unsigned fileBatches = 500,
                             unsigned liveBatches = 7500);
