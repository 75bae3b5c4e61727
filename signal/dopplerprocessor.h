#pragma once

#include "signal/spectralpeaks.h"

#include <fftw3.h>

#include <array>
#include <vector>

/// The mode argument of DopplerProcessor::processSamples / processBlock.
enum ProcessingMode : int {
    Denoise = 0,     ///< spectral noise mask; samples come back denoised, half a batch late
    AnalyseOnly = 1, ///< outputs only; samples come back unchanged (any unknown value too)
    LearnNoise = 2,  ///< as AnalyseOnly, and rewrites defaultNoiseProfile; samples half a batch late
};

/// Natural-log power threshold for each 1/256 of the spectrum: read by spectralNoiseMask,
/// rewritten by LearnNoise, shared by every processor and never reset.
extern std::array<double, 256> defaultNoiseProfile;

/// Splits one batch of the probe's quadrature channels I and Q into the two flow
/// directions and reads each direction's power spectrum (maximum frequency, power peaks).
///
/// Threads: construct and destroy off the audio thread (FFTW planning, guarded by one
/// process-wide lock). processSamples runs on the audio output thread, one batch at a
/// time; in AnalyseOnly it allocates nothing (the peak lists are resized in place, so a
/// caller that reuses them allocates only on the first batch). Denoise and LearnNoise use
/// process-wide overlap state: only one processor may run them at a time.
class DopplerProcessor
{
public:
    /// Plans the transforms of length `size` with FFTW_PATIENT (slow the first time a
    /// size is planned in the process). Throws std::invalid_argument for a size below 64,
    /// which would leave fewer spectrum bins than the 32 power peaks read.
    explicit DopplerProcessor(int size);
    ~DopplerProcessor();
    DopplerProcessor(const DopplerProcessor&) = delete;
    DopplerProcessor& operator=(const DopplerProcessor&) = delete;

    int size() const { return n; }

    /// Unnormalised transforms of the first N values of re and im, in place; values beyond
    /// N are left alone. Throws std::out_of_range for vectors shorter than N.
    void forwardFft(std::vector<float>& re, std::vector<float>& im, bool useRadix2);
    /// As forwardFft, scaled by 1/N.
    void inverseFft(std::vector<float>& re, std::vector<float>& im, bool useRadix2);
    /// out (which must hold N zeros) becomes the Hilbert transform of x (N values).
    void hilbert(const std::vector<float>& x, std::vector<float>& out);
    /// i becomes the windowed I + H(Q) and q the windowed I - H(Q): the two flow
    /// directions. wallThump high-passes both at 0.0025 of the sample rate first.
    void separateDirections(std::vector<float>& i, std::vector<float>& q, bool wallThump);

    /// The per-batch entry point. i and q hold N samples each (std::out_of_range
    /// otherwise). binWidth is Hz per bin; confidenceDigits the number of nines of the
    /// detection confidence; minRun the run length of the maximum-frequency search.
    void processSamples(std::vector<float>& i, std::vector<float>& q, float* maxFreqI,
                        float* maxFreqQ, PowerPeaks& peaksI, PowerPeaks& peaksQ, float binWidth,
                        bool wallThump, int mode, float noiseThreshold, int confidenceDigits,
                        int minRun);
    /// One frame of N samples; windowOutput windows the time-domain frame handed back.
    void processBlock(std::vector<float>& i, std::vector<float>& q, float* maxFreqI,
                      float* maxFreqQ, PowerPeaks& peaksI, PowerPeaks& peaksQ, float binWidth,
                      bool wallThump, int mode, float noiseThreshold, int confidenceDigits,
                      int minRun, bool windowOutput);

private:
    void releaseFftw();
    void checkBatch(const std::vector<float>& i, const std::vector<float>& q) const;
    void windowInPlace(std::vector<float>& x) const;
    void processOverlapped(std::vector<float>& i, std::vector<float>& q, float* maxFreqI,
                           float* maxFreqQ, PowerPeaks& peaksI, PowerPeaks& peaksQ,
                           float binWidth, bool wallThump, int mode, float noiseThreshold,
                           int confidenceDigits, int minRun);

    fftwf_plan forwardPlan = nullptr;
    fftwf_plan backwardPlan = nullptr;
    int n = 0;
    fftwf_complex* inputBuffer = nullptr;
    fftwf_complex* outputBuffer = nullptr;

    // Scratch storage sized once here so that the per-batch path never allocates.
    std::vector<float> hann;                      // N window factors
    std::vector<float> hilbertOut;                // N
    std::vector<float> separatedI, separatedQ;    // N each: windowed separated frames
    std::vector<float> imaginaryI, imaginaryQ;    // N each
    std::vector<float> spectrumI, spectrumQ;      // N/2 + 1 each
    std::vector<float> frameA, frameB;            // N each: the frames actually processed
};

/// One-sided power spectrum of N/2 + 1 bins, scaled by 1/N^2; bins 1 .. N/2 - 1 add the
/// power of their mirror bin.
std::vector<float> powerSpectrum(std::vector<float> re, std::vector<float> im);

/// Denoise's mask of one direction: re/im are its spectrum, power its power spectrum
/// (masked in place), maskState (nBins + 2 values) the smoothed per-bin mask kept from one
/// batch to the next. re receives the masked, windowed time-domain frame. Makes and
/// destroys its own FFTW plans.
void spectralNoiseMask(std::vector<float>& re, std::vector<float> im, std::vector<float>& power,
                       double offset, double* maskState);

/// a[k] becomes a[k] + b[k] and b[k] the old a[k] - b[k].
void sumAndDifference(std::vector<float>& a, std::vector<float>& b);

/// The processor's own in-place transform for a power-of-two length (std::invalid_argument
/// otherwise); direction -1 forward, +1 backward, unscaled.
void fftRadix2(std::vector<float>& re, std::vector<float>& im, int direction);
void fftRadix2Forward(std::vector<float>& re, std::vector<float>& im);
/// Backward, scaled by 1/N.
void fftRadix2Inverse(std::vector<float>& re, std::vector<float>& im);
