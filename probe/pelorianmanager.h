#pragma once

#include "platform/audio/audiobackend.h"
#include "probe/circularbuffer.h"
#include "signal/doublemap.h"
#include "signal/filters.h"
#include "probe/measurementresult.h"
#include "signal/patientdetails.h"

#include <QObject>
#include <QPointF>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class AudioFile;
class DopplerProcessor;
class Probe;
class ProbeComms;
class QWidget;
struct DopplerIndices;
struct Peak;

/// The audio manager: owns the probe connection and the per-batch Doppler processor, runs the
/// output stream of a recording or a playback, keeps the rings of per-batch results, and
/// measures and saves from them.
///
/// Threads: every public operation is for the GUI thread unless its comment says otherwise.
/// inputCallback runs on the probe's hand-off thread (audio input thread, or the GUI thread in
/// Bluetooth mode); outputCallback, and processBatch within it, on the audio output thread.
/// The per-batch signals are emitted there and reach GUI receivers queued. The rings are read
/// from the GUI thread only while no stream writes them.
///
/// The parent's slot `on_btnSwapChannels_clicked()` (the main window) is called directly when the
/// automatic channel check finds the channels reversed; the parent's answer to
/// sampleRateChanged must call handler_samplingFreqChange (playback and file analysis run at the
/// file's rate only through it).
class PelorianManager : public QObject
{
    Q_OBJECT

public:
    PelorianManager(QObject* parent, unsigned fileBatches, unsigned liveBatches);
    ~PelorianManager() override;
    PelorianManager(const PelorianManager&) = delete;
    PelorianManager& operator=(const PelorianManager&) = delete;

    // Set by the main window; the atomic ones are read per batch on the audio thread.
    bool originalProbe = false;
    std::atomic<bool> singleChannel{false};
    std::atomic<int> envM{3};
    std::atomic<int> envR{2};
    std::atomic<double> smoothCoef{0.4};

    // Devices and streams.
    bool initialiseAudioOutput();
    std::vector<std::pair<int, std::string>> getAudioDevices(int type, const std::string& hostApi);
    static void playTestSound(int device);
    bool startRecording();
    bool startOutputStream(bool live);
    void stop();

    // Plain accessors.
    void setOutputDevice(int device);
    int getOutputDevice() const;
    void setVolume(float value);
    void setMute(bool value);
    void setNoiseThreshold(float value);
    void setWallThumpFilter(bool value);
    void setAutoSwap(bool value);
    /// Toggles which channel is forward; the two channels' quality rings change places with
    /// them, so the quality always describes the forward envelope.
    void swapChannels();
    bool isSwapped() const;
    bool isPlaying() const;
    bool isRecording() const;
    unsigned getSampleRate() const;
    /// Samples per channel in one batch of the live and playback processing.
    unsigned getBatchSize() const;
    int getBatchesPerSecond() const;
    Probe* probe() const;
    ProbeComms* probeController() const;
    void setProbeWidgets(QWidget* consolePanel, QWidget* linkPanel);

    // The main window's tuning controls that change nothing heard or seen: the colour range is
    // only kept, and the notch chains (one per channel) filter no signal.
    void setColorRange(float value);
    /// Appends a notch at hz (at the current rate) to both channels' chains.
    void addNotchFilter(double hz);
    /// Drops the newest notch of both chains; nothing when they are empty.
    void removeLastNotchFilter();
    std::size_t notchFilterCount() const;

    // The per-batch loop.
    /// Probe hand-off thread; appends one block to the input queues.
    static void inputCallback(const std::vector<int16_t>& channel1,
                              const std::vector<int16_t>& channel2,
                              void* manager);
    /// Audio output thread; one batch per call. The live path allocates only the two power maps
    /// of the batch (and the copies its queued signal makes).
    static int outputCallback(const void* input, void* output, unsigned long frames,
                              const AudioStreamTimeInfo* timeInfo, unsigned long statusFlags,
                              void* manager);
    /// Audio output thread during a stream, else the GUI thread. batch[0] is I, batch[1] Q, each
    /// batchSize samples; the processed (low-passed) samples are written back in place.
    void processBatch(std::vector<std::vector<int16_t>>& batch);
    static doubleMap spectrumToPowerMap(float maxFreq,
                                        const std::vector<std::pair<float, float>>& peaks);
    void smoothEnvelopePoint(float& value, const CircularBuffer<float>& ring);
    static double signalQuality(const std::vector<float>& x);
    void autoSwapChannels(std::vector<float> envelopeI, std::vector<float> envelopeQ);
    void clearFileBuffers();

    // Measurements. Whatever batch the display runs at, the indices are read from the section's
    // raw samples processed afresh at 125 batches a second (see measurementEnvelopes), so a live
    // window and the file saved from it give the same result. Too few beats throw beat
    // detection's std::runtime_error to the caller; an offset outside the live rings throws the
    // ring's; a hand-placed marker whose time is not a finite number of batches within int, or
    // whose frequency is beyond float, throws std::runtime_error "Marker outside the recording".
    /// Whether the display's batches leave a window that indices can be read over: with fewer
    /// than two whole batches a second a four-second window spans about two seconds, too few
    /// beats to stand behind. The measurements below throw std::runtime_error otherwise.
    bool measuresAtBatchSize() const;
    MeasurementResult measure(int offset, double seconds);
    MeasurementResult measureFile(const std::string& path);
    MeasurementResult measureFileWithMarkers(const std::string& path, std::vector<QPointF>& markers);
    MeasurementResult computeResultFromMarkers(float systole, float diastole);
    float findBestWindow(int length);
    /// GUI thread, also while recording. startBatch counts from the oldest batch the rings
    /// of the last recording or file still hold (as the scroll bar does); a window that
    /// reaches past the newest value averages the values from its start on.
    double getWindowQuality(int startBatch);
    /// Any thread.
    double getLatestQuality() const;
    std::vector<std::vector<float>> getRecordedEnvelopes(unsigned offset, unsigned count);
    std::vector<std::vector<doubleMap>> getRecordedPowerMaps(unsigned offset, unsigned count);
    std::vector<std::vector<float>> getFileEnvelopes();
    std::vector<std::vector<doubleMap>> getFilePowerMaps();

    // Recordings and files.
    /// Writes the section at the rate its samples were taken at, which a file analysis may
    /// have set apart from the manager's current rate. `pending`: as AudioFile::writeWav.
    bool saveRecording(const std::string& path, unsigned offset, unsigned count,
                       PatientDetails patient, bool pending = false);
    /// The batches saveRecording can take from, the newest last; after a file analysis the
    /// file's newest batches, of which the file envelopes hold the last.
    unsigned savableBatches() const;
    /// A copy of the live recording's raw samples and quality, taken before a saved section
    /// is analysed (which replaces both with the file's), so that a save whose row is then
    /// refused can hand the recording back. restoreRecording answers false when none is kept.
    void keepRecording();
    bool restoreRecording();
    void forgetKeptRecording();
    void play(std::string path);
    bool processFile(const std::string& path);

    /// Whole even kHz from 8 to 96: the rates the probe link accepts and files may have.
    static bool isSupportedFileRate(int rate);

signals:
    void startedPlaying();
    void startedRecording();
    void stoppedPlayingAndRecording();
    void endOfFileReached();
    void dataProcessed(float maxFreqI, float maxFreqQ, const doubleMap& powerPeaksI,
                       const doubleMap& powerPeaksQ);
    void dataAvailable();
    void fileProcessed();
    void fileProgress(float percentage);
    void bufferLengthChanged(unsigned value);
    void sampleRateChanged();
    void missingChannel();
    void logMsg(QString);

public slots:
    /// Takes the probe link's rate; the batch keeps the duration the examiner chose with
    /// changeBatchSize (rate / 125 until then), so a file's rate never resets it.
    void handler_samplingFreqChange();
    void changeBatchSize(int val);
    void changeSamplingFreqAuto(unsigned val);

private:
    void requireMeasurableBatchSize() const;
    MeasurementResult computeResult(const std::vector<std::vector<float>>& e,
                                    const std::vector<Peak>& peaks,
                                    const std::vector<Peak>& rejected);
    static MeasurementResult resultFromIndices(const DopplerIndices& indices);
    std::vector<Peak> markersToPeaks(std::vector<QPointF>& markers, std::vector<Peak>& rejected);
    /// The indices over the best five-cycle window of peaks in the measurement envelopes e
    /// ({I, Q}), with one marker per peak.
    MeasurementResult resultOverBestWindow(const std::vector<std::vector<float>>& e,
                                           const std::vector<Peak>& peaks) const;
    /// One batch of both channels through the 6 kHz low-pass (in place) and `p`'s spectrum
    /// analysis at `binWidthHz`: the chain the per-batch loop and the measurements share.
    /// Allocates nothing beyond what `p` does.
    void analyseBatch(DopplerProcessor& p, std::vector<float>& i, std::vector<float>& q,
                      unsigned rate, float binWidthHz, std::vector<std::pair<float, float>>& peaksOfI,
                      std::vector<std::pair<float, float>>& peaksOfQ, float* maxFreqI,
                      float* maxFreqQ) const;
    /// GUI thread. The envelopes ({I, Q}) of raw samples taken at `rate`, processed from their
    /// first sample on in batches of rate / 125, as the per-batch loop processes them: the
    /// finer or coarser batches the examiner may choose for the display resolve neither the
    /// diastolic flow nor the beats well enough to measure. A partial last batch is left out.
    std::vector<std::vector<float>> measurementEnvelopes(const std::vector<int16_t>& i,
                                                         const std::vector<int16_t>& q,
                                                         unsigned rate);
    /// The measurement envelopes of the stretch of the analysed file that the file rings hold.
    std::vector<std::vector<float>> fileMeasurementEnvelopes();
    static int testSoundCallback(const void* input, void* output, unsigned long frames,
                                 const AudioStreamTimeInfo* timeInfo, unsigned long statusFlags,
                                 void* rate);
    int processLiveCall(float* output, unsigned long frames, float gain);
    int processPlaybackCall(float* output, unsigned long frames, float gain);
    void writeOutput(float* output, unsigned long frames, float gain,
                     const std::vector<std::vector<int16_t>>& batch) const;
    void trimQueues();
    void emptyQueues();
    void closeOutputStream();
    void restorePlaybackRate();
    bool applyRate(unsigned rate, unsigned batch);
    /// Asks the probe link for a rate (kHz) and answers whether the manager now runs at it.
    bool switchToRate(int rateHz);
    void resizeBatchStorage();
    /// The file rings hold the newest fileSpanS seconds at the current batch rate.
    void resizeFileRings();
    /// The quality of the 200 envelope values that end two before the newest.
    float windowQuality(const CircularBuffer<float>& envelope);
    void pushQuality(float qualityI, float qualityQ);
    /// spectrumToPowerMap into the empty `map`, on the nodes of the map that the full ring
    /// drops next (kept in mapNodes), so that the audio thread allocates none once full.
    void fillPowerMap(float maxFreq, const std::vector<std::pair<float, float>>& peaks,
                      CircularBuffer<doubleMap>& ring, doubleMap& map);
    void clearQuality();

    unsigned batchSize = 256;
    unsigned sampleRate = 32000;
    /// The batch as a multiple of rate / 125 (1 gives 125 batches a second).
    double batchScale = 1.0;
    /// Seconds of a file the file rings keep, whatever the batch size.
    double fileSpanS = 4.0;
    std::unique_ptr<DopplerProcessor> processor;
    /// The measurements' own processor (GUI thread), for batches of rate / 125.
    std::unique_ptr<DopplerProcessor> measurementProcessor;
    std::shared_ptr<Probe> probeLink;
    std::atomic<bool> playing{false};
    std::atomic<bool> recording{false};
    std::unique_ptr<AudioFile> playbackFile;
    int outputDevice = kAudioNoDevice;
    AudioStreamHandle outputStream = kNoAudioStream;
    std::uint64_t outputStreamGeneration = 0;
    std::atomic<float> volume{1.0f};
    std::atomic<bool> mute{false};
    std::atomic<bool> swapped{false};
    std::atomic<bool> wallThumpFilter{true};
    bool autoSwap = true;
    std::atomic<float> noiseThreshold{2.0f};
    float colorRange = 0.0f;
    std::vector<NotchFilter> notchChainI;
    std::vector<NotchFilter> notchChainQ;
    std::vector<int16_t> queueI;
    std::vector<int16_t> queueQ;
    std::mutex queueMutex;

    CircularBuffer<float> fileEnvelopeI;
    CircularBuffer<float> fileEnvelopeQ;
    CircularBuffer<doubleMap> filePowerMapsI;
    CircularBuffer<doubleMap> filePowerMapsQ;
    CircularBuffer<float> liveEnvelopeI;
    CircularBuffer<float> liveEnvelopeQ;
    CircularBuffer<doubleMap> livePowerMapsI;
    CircularBuffer<doubleMap> livePowerMapsQ;
    CircularBuffer<std::vector<int16_t>> rawSamplesI;
    CircularBuffer<std::vector<int16_t>> rawSamplesQ;
    /// The forward channel's quality; reverseQuality holds the other channel's, from the same
    /// batches, so that a swap (even after the last batch) exchanges them instead of leaving
    /// the quality of the channel without flow.
    CircularBuffer<float> qualityHistory;
    CircularBuffer<float> reverseQuality;
    /// The main window reads the quality while a recording appends to it (one value per 202
    /// batches); the GUI holds it only to average the ring. Guards both quality rings,
    /// droppedBatches' meaning and the exchange on a swap.
    std::mutex qualityMutex;
    /// Batches the envelope rings dropped since the quality rings were emptied: the quality
    /// counts from the first batch, the rings (and the scroll bar) from the oldest kept.
    std::atomic<unsigned> droppedBatches{0};
    /// The rate the raw-sample rings were filled at, in Hz.
    std::atomic<unsigned> rawSamplesRate{32000};
    int qualityInterval = 200;
    bool outputRetryUsed = false;

    // Per-batch state.
    std::atomic<bool> missingChannelArmed{true};
    unsigned missingChannelCount = 0;
    unsigned qualityCounter = 0;
    /// The newest quality once two exist, else 0; read by the GUI while the audio thread runs.
    std::atomic<double> latestQuality{0.0};
    /// Hz; 0 when no playback rate waits to be restored.
    int playbackRestoreRate = 0;
    /// Counts playbacks, so that a late end-of-file restore of one cannot end the next.
    std::atomic<unsigned> playbackSerial{0};
    bool audioInitialised = false;

    struct KeptRecording;
    std::unique_ptr<KeptRecording> keptRecording;

    // Storage of the per-batch work, sized on a batch-size change so the live path only fills it.
    std::vector<std::vector<int16_t>> liveBatch;
    std::vector<int16_t> rawI;
    std::vector<int16_t> rawQ;
    std::vector<float> samplesI;
    std::vector<float> samplesQ;
    std::vector<std::pair<float, float>> peaksI;
    std::vector<std::pair<float, float>> peaksQ;
    std::vector<float> smoothWindow;
    std::vector<float> qualityWindow;
    std::vector<doubleMap::node_type> mapNodes;
};
