#include "signal/dopplerprocessor.h"

#include "signal/filters.h"
#include "signal/internal/inplace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>

// A measured profile, smooth between the measured points, falling from the low to the
// high end of the spectrum and rising again at the very top.
std::array<double, 256> defaultNoiseProfile{
    8.5, 8.5, 8.2465, 8.2465, 8.2458, 8.2436, 8.2401, 8.2355,
    8.2298, 8.2231, 8.2156, 8.2074, 8.1985, 8.1892, 8.1794, 8.1694,
    8.1592, 8.1479, 8.1345, 8.1191, 8.1019, 8.0829, 8.0622, 8.0399,
    8.0162, 7.9911, 7.9648, 7.9373, 7.9088, 7.8793, 7.849, 7.8179,
    7.7862, 7.7517, 7.7126, 7.6693, 7.6224, 7.5724, 7.5199, 7.4654,
    7.4094, 7.3524, 7.295, 7.2376, 7.181, 7.1254, 7.0716, 7.0199,
    6.971, 6.9239, 6.8774, 6.8314, 6.7859, 6.7408, 6.6961, 6.6518,
    6.6078, 6.5641, 6.5206, 6.4773, 6.4343, 6.3913, 6.3485, 6.3057,
    6.263, 6.2205, 6.1784, 6.1366, 6.0953, 6.0542, 6.0135, 5.973,
    5.9327, 5.8926, 5.8527, 5.8129, 5.7732, 5.7336, 5.694, 5.6544,
    5.6148, 5.5751, 5.5353, 5.4954, 5.4554, 5.4151, 5.3746, 5.3339,
    5.2929, 5.2516, 5.21, 5.1679, 5.1255, 5.0826, 5.0392, 4.9953,
    4.9509, 4.9059, 4.8602, 4.814, 4.7672, 4.7199, 4.6721, 4.6239,
    4.5753, 4.5263, 4.4769, 4.4273, 4.3774, 4.3273, 4.2769, 4.2265,
    4.1758, 4.1252, 4.0744, 4.0237, 3.9729, 3.9223, 3.8717, 3.8212,
    3.771, 3.7209, 3.671, 3.6215, 3.5722, 3.5233, 3.4748, 3.4267,
    3.379, 3.3315, 3.2838, 3.236, 3.188, 3.14, 3.092, 3.0438,
    2.9957, 2.9477, 2.8996, 2.8517, 2.8038, 2.7561, 2.7086, 2.6612,
    2.6141, 2.5672, 2.5206, 2.4743, 2.4283, 2.3827, 2.3375, 2.2926,
    2.2483, 2.2043, 2.1609, 2.118, 2.0757, 2.0339, 1.9927, 1.9522,
    1.9123, 1.8724, 1.8317, 1.7903, 1.7485, 1.7062, 1.6636, 1.6207,
    1.5778, 1.5349, 1.4921, 1.4496, 1.4073, 1.3656, 1.3243, 1.2838,
    1.244, 1.205, 1.1671, 1.1302, 1.0946, 1.0603, 1.0273, 0.9959,
    0.9662, 0.9382, 0.912, 0.8878, 0.8657, 0.8457, 0.8281, 0.8128,
    0.8, 0.7891, 0.7792, 0.7703, 0.7621, 0.7546, 0.7477, 0.7412,
    0.7349, 0.7288, 0.7228, 0.7167, 0.7104, 0.7037, 0.6965, 0.6888,
    0.6803, 0.6705, 0.6592, 0.6466, 0.6331, 0.6189, 0.6043, 0.5897,
    0.5754, 0.5616, 0.5486, 0.5368, 0.5265, 0.5179, 0.5115, 0.5073,
    0.5059, 0.5071, 0.5107, 0.5165, 0.5245, 0.5346, 0.5465, 0.5603,
    0.5759, 0.5931, 0.6117, 0.6318, 0.6532, 0.6758, 0.6995, 0.7242,
    0.7498, 0.7885, 0.8497, 0.9295, 1.0238, 1.1285, 1.2394, 1.3526,
    1.4639, 1.5693, 1.6647, 1.746, 1.8091, 1.85, 1.8645, 1.1982,
};

namespace {
// The state that carries Denoise and LearnNoise from one batch to the next, also across
// a change of processor. Sized for batches of up to 1024 samples; a larger processor
// grows it at construction, off the audio thread.
struct OverlapState {
    // The second half of the previous batch's raw samples, which opens the middle frame of the
    // next overlapped call; zeros before the first call.
    std::vector<float> inputI = std::vector<float>(512);
    std::vector<float> inputQ = std::vector<float>(512);
    // The previous batch's processed output, whose second half is overlap-added onto the first
    // half of the next returned batch.
    std::vector<float> outputI = std::vector<float>(1024);
    std::vector<float> outputQ = std::vector<float>(1024);
    // The smoothed per-bin noise mask, from 0 to 1, kept between batches so a bin opens and closes
    // over several batches rather than at once.
    std::vector<double> maskI = std::vector<double>(1024);
    std::vector<double> maskQ = std::vector<double>(1024);

    // Only grows the vectors, so a smaller processor built later keeps the larger sizes. For n =
    // 2048: inputs 1024, outputs 2048, masks 1027.
    void reserveFor(int n)
    {
        const std::size_t size = std::size_t(n);
        const std::size_t bins = size / 2 + 3; // the mask reads two entries past the last bin
        for (auto* v : {&inputI, &inputQ})
            v->resize(std::max(v->size(), size / 2));
        for (auto* v : {&outputI, &outputQ})
            v->resize(std::max(v->size(), size));
        for (auto* v : {&maskI, &maskQ})
            v->resize(std::max(v->size(), bins));
    }
};

// One instance for the whole program, built on first use; every processor reads and writes it, so
// the overlap and the mask carry across processors.
OverlapState& overlapState()
{
    static OverlapState state;
    return state;
}

// FFTW's planner (plan creation and destruction) must not run on two threads at once;
// executing a plan is thread-safe.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Maps a bin of an nBins-bin spectrum onto the 256 entries of defaultNoiseProfile in proportion to
// its position. With nBins = 513, bin 512 gives floor(512 / 2.0039) = 255 and bin 0 gives 0.
int noiseBand(std::size_t bin, std::size_t nBins)
{
    return static_cast<int>(std::floor(float(bin) / (float(nBins) * 0.00390625f)));
}

void learnNoiseProfile(const std::vector<float>& powerI, const std::vector<float>& powerQ)
{
    // Floored at FLT_MIN: a single silent bin would otherwise put -inf into its band
    // for the rest of the run.
    for (std::size_t k = 0; k < powerI.size(); ++k) {
        double& entry = defaultNoiseProfile[std::size_t(noiseBand(k, powerI.size()))];
        const double sum = double(std::log(std::max(powerI[k], FLT_MIN))) + entry
            + double(std::log(std::max(powerQ[k], FLT_MIN)));
        entry = static_cast<float>(sum / 3.0);
    }
}

// Throws std::out_of_range unless v holds at least n values; longer vectors are accepted and their
// tail is never read.
void requireLength(const std::vector<float>& v, int n)
{
    if (v.size() < std::size_t(n))
        throw std::out_of_range("DopplerProcessor: vector of " + std::to_string(v.size())
                                + " values given to a transform of length " + std::to_string(n));
}

// Runs `plan` on the first n values of re and im through the plan's buffers and writes
// the result back divided by `divisor`; values beyond n are left alone.
void transformInPlace(fftwf_plan plan, fftwf_complex* in, const fftwf_complex* out, int n,
                      std::vector<float>& re, std::vector<float>& im, float divisor)
{
    requireLength(re, n);
    requireLength(im, n);
    for (int k = 0; k < n; ++k) {
        in[k][0] = re[std::size_t(k)];
        in[k][1] = im[std::size_t(k)];
    }
    // The plan was made on inputBuffer and outputBuffer, so the values must pass through those
    // buffers and not through re and im directly.
    fftwf_execute(plan);
    for (int k = 0; k < n; ++k) {
        re[std::size_t(k)] = out[k][0] / divisor;
        im[std::size_t(k)] = out[k][1] / divisor;
    }
}
}

// Turns a digit count into a probability: 1 gives 0.9, 3 gives 0.999. Zero or negative counts give
// one term of (9 + digits) / 10, so 0 gives 0.9 and -4 gives 0.5.
float confidenceFromDigits(int digits)
{
    const int count = digits >= 1 ? digits : 1;
    const int nine = digits >= 1 ? 9 : 9 + digits;
    // Each term in double, the sum rounded to float after every addition.
    float p = 0.0f;
    for (int k = 1; k <= count; ++k)
        p = static_cast<float>(double(p) + nine * std::pow(10.0, -k));
    return p;
}

// Plans both transforms for exactly size points, and every batch must then hold size samples.
// Throws std::invalid_argument below 64 samples, and std::runtime_error when FFTW returns no plan,
// after releasing what was made.
DopplerProcessor::DopplerProcessor(int size)
    : n(size)
{
    if (size < 64)
        throw std::invalid_argument("DopplerProcessor: a batch size of " + std::to_string(size)
                                    + " samples is below the minimum of 64");
    inputBuffer = fftwf_alloc_complex(std::size_t(n));
    outputBuffer = fftwf_alloc_complex(std::size_t(n));
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        // Both plans share the same two buffers, so forwardFft, inverseFft and hilbert overwrite
        // one another's data; one processor's transforms must not run concurrently.
        forwardPlan = fftwf_plan_dft_1d(n, inputBuffer, outputBuffer, FFTW_FORWARD, FFTW_PATIENT);
        backwardPlan = fftwf_plan_dft_1d(n, inputBuffer, outputBuffer, FFTW_BACKWARD, FFTW_PATIENT);
        // Held under the same lock, so two processors constructed at once do not resize the shared
        // state together.
        overlapState().reserveFor(n);
    }
    if (!forwardPlan || !backwardPlan) {
        releaseFftw();
        throw std::runtime_error("DopplerProcessor: FFTW could not plan a transform of length "
                                 + std::to_string(n));
    }
    // The patient planner tries its transforms on the buffers.
    std::fill_n(&inputBuffer[0][0], 2 * n, 0.0f);
    std::fill_n(&outputBuffer[0][0], 2 * n, 0.0f);

    // The window and every work vector are sized once here, so each later batch only copies into
    // them.
    const std::size_t count = std::size_t(n);
    hann.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        hann[k] = hannFactor(k, count);
    for (auto* v : {&hilbertOut, &separatedI, &separatedQ, &imaginaryI,
                    &imaginaryQ, &frameA, &frameB})
        v->assign(count, 0.0f);
    // One-sided spectra of bins 0 to n/2, e.g. 513 bins for n = 1024.
    spectrumI.assign(count / 2 + 1, 0.0f);
    spectrumQ.assign(count / 2 + 1, 0.0f);
}

DopplerProcessor::~DopplerProcessor()
{
    releaseFftw();
}

// The pointers are nulled after destroying and freeing, so a later call skips the plan
// destruction.
void DopplerProcessor::releaseFftw()
{
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        if (forwardPlan)
            fftwf_destroy_plan(forwardPlan);
        if (backwardPlan)
            fftwf_destroy_plan(backwardPlan);
        forwardPlan = nullptr;
        backwardPlan = nullptr;
    }
    fftwf_free(inputBuffer);
    fftwf_free(outputBuffer);
    inputBuffer = nullptr;
    outputBuffer = nullptr;
}

// With useRadix2 the whole vectors go through the radix-2 code, whose length must be a power of
// two; otherwise only the first n values go through FFTW, unscaled.
void DopplerProcessor::forwardFft(std::vector<float>& re, std::vector<float>& im, bool useRadix2)
{
    if (useRadix2) {
        fftRadix2Forward(re, im);
        return;
    }
    transformInPlace(forwardPlan, inputBuffer, outputBuffer, n, re, im, 1.0f);
}

void DopplerProcessor::inverseFft(std::vector<float>& re, std::vector<float>& im, bool useRadix2)
{
    if (useRadix2) {
        fftRadix2Inverse(re, im);
        return;
    }
    // Scaled by the transform length: only the first N values were transformed.
    transformInPlace(backwardPlan, inputBuffer, outputBuffer, n, re, im, float(n));
}

// Uses out's current values as the imaginary input, so callers clear it first, as
// separateDirections does; only the real part of the inverse is kept.
void DopplerProcessor::hilbert(const std::vector<float>& x, std::vector<float>& out)
{
    requireLength(x, n);
    requireLength(out, n);
    // The same steps as forwardFft, the phase shift and inverseFft, worked directly in the
    // plans' buffers to spare four copies per batch.
    for (int k = 0; k < n; ++k) {
        inputBuffer[k][0] = x[std::size_t(k)];
        inputBuffer[k][1] = out[std::size_t(k)];
    }
    fftwf_execute(forwardPlan);
    // Positive frequencies times -j, negative ones times +j; bin 0 and, for even N, the
    // Nyquist bin carry no phase and are cleared.
    for (int k = 0; k < n; ++k) {
        const float re = outputBuffer[k][0];
        const float im = outputBuffer[k][1];
        // (re + j im) times -j is im - j re, and times +j is -im + j re. For n = 64, bins 0 and 32
        // are cleared, bins 1 to 31 are turned by -j and bins 33 to 63 by +j.
        if (k == 0 || 2 * k == n) {
            inputBuffer[k][0] = 0.0f;
            inputBuffer[k][1] = 0.0f;
        } else if (2 * k < n) {
            inputBuffer[k][0] = im;
            inputBuffer[k][1] = -re;
        } else {
            inputBuffer[k][0] = -im;
            inputBuffer[k][1] = re;
        }
    }
    fftwf_execute(backwardPlan);
    const float scale = float(n);
    for (int k = 0; k < n; ++k)
        out[std::size_t(k)] = outputBuffer[k][0] / scale;
}

// Requires exactly n samples in each channel, because the frames, the window and the plans are all
// n long.
void DopplerProcessor::checkBatch(const std::vector<float>& i, const std::vector<float>& q) const
{
    if (i.size() != std::size_t(n) || q.size() != std::size_t(n))
        throw std::out_of_range("DopplerProcessor: a batch of " + std::to_string(i.size()) + " and "
                                + std::to_string(q.size()) + " samples given to a processor of "
                                + std::to_string(n));
}

void DopplerProcessor::windowInPlace(std::vector<float>& x) const
{
    for (std::size_t k = 0; k < x.size(); ++k)
        x[k] *= hann[k];
}

// Afterwards i holds I + H(Q) and q holds I - H(Q), one signal per flow direction, both
// Hann-windowed; the one-pole filter runs only for wallThump, between windowing and the Hilbert
// step.
void DopplerProcessor::separateDirections(std::vector<float>& i, std::vector<float>& q,
                                          bool wallThump)
{
    checkBatch(i, q);
    windowInPlace(i);
    windowInPlace(q);
    if (wallThump)
        onePoleFilterPairInPlace(i, q, 0.0025f, 0);
    std::fill(hilbertOut.begin(), hilbertOut.end(), 0.0f);
    hilbert(q, hilbertOut);
    std::copy(hilbertOut.begin(), hilbertOut.end(), q.begin());
    sumAndDifference(i, q);
}

void DopplerProcessor::processSamples(std::vector<float>& i, std::vector<float>& q, float* maxFreqI,
                                      float* maxFreqQ, PowerPeaks& peaksI, PowerPeaks& peaksQ,
                                      float binWidth, bool wallThump, int mode, float noiseThreshold,
                                      int confidenceDigits, int minRun)
{
    checkBatch(i, q);
    // The overlapped modes need two equal half-batches; an odd batch is only analysed.
    if ((mode == Denoise || mode == LearnNoise) && n % 2 == 0) {
        // Denoise and LearnNoise return the processed signal in i and q, half a batch late; any
        // other mode, or an odd n, runs AnalyseOnly on copies.
        processOverlapped(i, q, maxFreqI, maxFreqQ, peaksI, peaksQ, binWidth, wallThump, mode,
                          noiseThreshold, confidenceDigits, minRun);
        return;
    }
    // Analysed on copies, so the caller's samples come back exactly as they went in.
    std::copy(i.begin(), i.end(), frameA.begin());
    std::copy(q.begin(), q.end(), frameB.begin());
    processBlock(frameA, frameB, maxFreqI, maxFreqQ, peaksI, peaksQ, binWidth, wallThump,
                 AnalyseOnly, noiseThreshold, confidenceDigits, minRun, false);
}

// frameA and frameB become the middle frame: the previous batch's second half followed by this
// batch's first half. On the first call the stored half is zeros.
void DopplerProcessor::processOverlapped(std::vector<float>& i, std::vector<float>& q,
                                         float* maxFreqI, float* maxFreqQ, PowerPeaks& peaksI,
                                         PowerPeaks& peaksQ, float binWidth, bool wallThump,
                                         int mode, float noiseThreshold, int confidenceDigits,
                                         int minRun)
{
    OverlapState& state = overlapState();
    const std::size_t half = std::size_t(n) / 2;
    std::copy_n(state.inputI.begin(), half, frameA.begin());
    std::copy_n(i.begin(), half, frameA.begin() + std::ptrdiff_t(half));
    std::copy_n(state.inputQ.begin(), half, frameB.begin());
    std::copy_n(q.begin(), half, frameB.begin() + std::ptrdiff_t(half));
    // Saved only after the middle frame is built, since it overwrites the half that frame needed.
    std::copy_n(i.begin() + std::ptrdiff_t(half), half, state.inputI.begin());
    std::copy_n(q.begin() + std::ptrdiff_t(half), half, state.inputQ.begin());

    // Both frames write the outputs; the caller keeps the current batch's.
    processBlock(frameA, frameB, maxFreqI, maxFreqQ, peaksI, peaksQ, binWidth, wallThump, mode,
                 noiseThreshold, confidenceDigits, minRun, true);
    processBlock(i, q, maxFreqI, maxFreqQ, peaksI, peaksQ, binWidth, wallThump, mode,
                 noiseThreshold, confidenceDigits, minRun, true);

    // Overlap-add at a hop of half a batch. For n = 1024, returned sample 0 is middle-frame sample
    // 0 plus previous output sample 512, and returned sample 512 is middle-frame sample 512 plus
    // current output sample 0.
    for (std::size_t k = 0; k < half; ++k) {
        frameA[k] += state.outputI[half + k];
        frameB[k] += state.outputQ[half + k];
        frameA[half + k] += i[k];
        frameB[half + k] += q[k];
    }
    // The current output is stored whole for the next call before i and q are replaced by the
    // overlap-added middle frame.
    for (std::size_t j = 0; j < i.size(); ++j) {
        state.outputI[j] = i[j];
        state.outputQ[j] = q[j];
        i[j] = frameA[j];
        q[j] = frameB[j];
    }
}

// The spectra, maximum frequencies and peaks always come from this frame; i and q come back as the
// separated signal, or for Denoise as the masked and rewindowed inverse.
void DopplerProcessor::processBlock(std::vector<float>& i, std::vector<float>& q, float* maxFreqI,
                                    float* maxFreqQ, PowerPeaks& peaksI, PowerPeaks& peaksQ,
                                    float binWidth, bool wallThump, int mode, float noiseThreshold,
                                    int confidenceDigits, int minRun, bool windowOutput)
{
    separateDirections(i, q, wallThump);
    std::copy(i.begin(), i.end(), separatedI.begin());
    std::copy(q.begin(), q.end(), separatedQ.begin());

    std::fill(imaginaryI.begin(), imaginaryI.end(), 0.0f);
    std::fill(imaginaryQ.begin(), imaginaryQ.end(), 0.0f);
    // From here i and q hold the real parts of the spectra, the imaginary parts sit in imaginaryI
    // and imaginaryQ, and separatedI and separatedQ keep the time signals.
    forwardFft(i, imaginaryI, false);
    forwardFft(q, imaginaryQ, false);
    powerSpectrumInto(i, imaginaryI, spectrumI);
    powerSpectrumInto(q, imaginaryQ, spectrumQ);

    if (mode == Denoise) {
        OverlapState& state = overlapState();
        // Masks the spectra and the power in place and writes the cleaned time signal into i and
        // q; the mask state persists in the shared OverlapState.
        spectralNoiseMask(i, imaginaryI, spectrumI, noiseThreshold, state.maskI.data());
        spectralNoiseMask(q, imaginaryQ, spectrumQ, noiseThreshold, state.maskQ.data());
    } else {
        if (mode == LearnNoise)
            learnNoiseProfile(spectrumI, spectrumQ);
        // The overlapped output is windowed a second time here, just as the Denoise path windows
        // its inverse before overlap-add.
        if (windowOutput) {
            windowInPlace(separatedI);
            windowInPlace(separatedQ);
        }
        // LearnNoise without a windowed output hands back the spectra's real parts.
        if (mode != LearnNoise || windowOutput) {
            std::copy(separatedI.begin(), separatedI.end(), i.begin());
            std::copy(separatedQ.begin(), separatedQ.end(), q.begin());
        }
    }

    // maxFrequency and powerPeaksInto read the spectra after any masking, so Denoise also changes
    // the reported frequencies and peaks.
    const float confidence = confidenceFromDigits(confidenceDigits);
    *maxFreqI = maxFrequency(spectrumI, 2, minRun, confidence, false, binWidth);
    *maxFreqQ = maxFrequency(spectrumQ, 2, minRun, confidence, false, binWidth);
    powerPeaksInto(spectrumI, 32, binWidth, peaksI);
    powerPeaksInto(spectrumQ, 32, binWidth, peaksQ);
}

// Folds an n-point spectrum into n/2 + 1 bins and divides by n squared. For n = 4: out[0] =
// |X0|²/16, out[1] = (|X1|² + |X3|²)/16, out[2] = |X2|²/16. out must already hold n/2 + 1 entries
// and im at least n.
void powerSpectrumInto(const std::vector<float>& re, const std::vector<float>& im,
                       std::vector<float>& out)
{
    const std::size_t n = re.size();
    const std::size_t half = n / 2;
    const float scale = float(int(n) * int(n));
    auto power = [&](std::size_t k) { return re[k] * re[k] + im[k] * im[k]; };
    out[0] = power(0) / scale;
    for (std::size_t k = 1; k < half; ++k)
        out[k] = (power(n - k) + power(k)) / scale;
    out[half] = power(half) / scale;
}

// An empty input gives a single zero bin and no transform is read.
std::vector<float> powerSpectrum(std::vector<float> re, std::vector<float> im)
{
    std::vector<float> out(re.size() / 2 + 1);
    if (!re.empty())
        powerSpectrumInto(re, im, out);
    return out;
}

// Needs power.size() == n/2 + 1, and maskState holding at least n/2 + 3 entries, since the
// isolation pass reads two past the last bin. im is a copy, so the caller's imaginary parts are
// left unchanged.
void spectralNoiseMask(std::vector<float>& re, std::vector<float> im, std::vector<float>& power,
                       double offset, double* maskState)
{
    const std::size_t nBins = power.size();
    const std::size_t n = re.size();
    if (n < 2 || nBins != n / 2 + 1 || im.size() < n)
        throw std::invalid_argument("spectralNoiseMask: the power spectrum must hold N/2 + 1 bins "
                                    "of a spectrum of N values");
    for (std::size_t k = 0; k < nBins; ++k) {
        const double profile = defaultNoiseProfile[std::size_t(noiseBand(k, nBins))];
        const double open = double(std::log(power[k])) >= profile + offset ? 1.0 : 0.0;
        // Each batch halves the old mask and adds half the new decision. A bin opening from closed
        // goes 0.5, 0.75, 0.875; one closing from 1 halves each batch and snaps to 0 on the tenth,
        // at about 0.00098.
        double m = 0.5 * maskState[k] + 0.5 * open;
        maskState[k] = m < 0.001 ? 0.0 : m;
    }
    // Isolated half-open bins are closed; a bin cleared here counts as closed for the
    // bins after it.
    for (std::size_t i = 2; i + 1 <= nBins; ++i) {
        // A value from 0.5 to 0.55 marks a bin that has just opened; it is closed when the two
        // bins on each side are all below 0.1. Bins 0 and 1 are never cleared here.
        const double m = maskState[i];
        if (m >= 0.5 && m <= 0.55 && maskState[i - 2] < 0.1 && maskState[i - 1] < 0.1
            && maskState[i + 1] < 0.1 && maskState[i + 2] < 0.1)
            maskState[i] = 0.0;
    }
    for (std::size_t k = 0; k < nBins; ++k)
        power[k] = static_cast<float>(power[k] * maskState[k]);

    std::vector<float> a = re;
    std::vector<float>& b = im;
    // Bin 0 and the Nyquist bin have no mirror. Bins 1 to n/2 - 1 scale both k and n - k by one
    // mask value, which keeps the spectrum conjugate-symmetric so that its inverse is real.
    for (std::size_t k : {std::size_t(0), nBins - 1}) {
        a[k] = static_cast<float>(a[k] * maskState[k]);
        b[k] = static_cast<float>(b[k] * maskState[k]);
    }
    for (std::size_t k = 1; k + 2 <= nBins; ++k) {
        for (std::size_t j : {k, n - k}) {
            a[j] = static_cast<float>(a[j] * maskState[k]);
            b[j] = static_cast<float>(b[j] * maskState[k]);
        }
    }

    // A fresh plan on its own buffers for every call, made under plannerMutex; the input is filled
    // only after planning, because the patient planner overwrites the arrays.
    fftwf_complex* in = fftwf_alloc_complex(n);
    fftwf_complex* out = fftwf_alloc_complex(n);
    fftwf_plan backward;
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        backward = fftwf_plan_dft_1d(int(n), in, out, FFTW_BACKWARD, FFTW_PATIENT);
    }
    for (std::size_t k = 0; k < n; ++k) {
        in[k][0] = a[k];
        in[k][1] = b[k];
    }
    fftwf_execute(backward);
    for (std::size_t k = 0; k < n; ++k)
        a[k] = out[k][0] / float(n);
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftwf_destroy_plan(backward);
    }
    fftwf_free(in);
    fftwf_free(out);

    // The inverse is windowed once more before it replaces re.
    applyHannWindow(a);
    std::copy(a.begin(), a.end(), re.begin());
}

// Turns two channels into their sum and difference over the shorter length: a = 3, b = 1 gives a =
// 4, b = 2.
void sumAndDifference(std::vector<float>& a, std::vector<float>& b)
{
    const std::size_t count = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < count; ++k) {
        const float sum = a[k] + b[k];
        b[k] = a[k] - b[k];
        a[k] = sum;
    }
}

// An iterative, in-place radix-2 transform; direction -1 is forward and +1 is inverse, both
// unscaled. Throws std::invalid_argument unless re's length is a power of two and im is at least
// as long.
void fftRadix2(std::vector<float>& re, std::vector<float>& im, int direction)
{
    const std::size_t n = re.size();
    if (n == 0 || (n & (n - 1)) != 0 || im.size() < n)
        throw std::invalid_argument("fftRadix2: the length must be a power of two");
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < n)
        ++bits;
    // Bit-reversal reorder: for n = 8, 1 swaps with 4 and 3 with 6. The k < r test swaps each pair
    // once, and 0 and n - 1 map to themselves.
    for (std::size_t k = 1; k + 1 < n; ++k) {
        std::size_t r = 0;
        for (unsigned b = 0; b < bits; ++b)
            if (k & (std::size_t(1) << b))
                r |= std::size_t(1) << (bits - 1 - b);
        if (k < r) {
            std::swap(re[k], re[r]);
            std::swap(im[k], im[r]);
        }
    }
    for (std::size_t span = 2; span <= n; span *= 2) {
        const std::size_t half = span / 2;
        const double theta = M_PI / double(half);
        const float stepRe = float(std::cos(theta));
        const float stepIm = float(direction * std::sin(theta));
        // The twiddle factor is advanced by one complex multiplication with the step for each j,
        // so its float rounding error builds up across each span.
        float wRe = 1.0f;
        float wIm = 0.0f;
        for (std::size_t j = 0; j < half; ++j) {
            for (std::size_t p = j; p < n; p += span) {
                const std::size_t partner = p + half;
                const float tRe = wRe * re[partner] - wIm * im[partner];
                const float tIm = wRe * im[partner] + wIm * re[partner];
                re[partner] = re[p] - tRe;
                im[partner] = im[p] - tIm;
                re[p] += tRe;
                im[p] += tIm;
            }
            const float nextRe = wRe * stepRe - wIm * stepIm;
            wIm = wRe * stepIm + wIm * stepRe;
            wRe = nextRe;
        }
    }
}

void fftRadix2Forward(std::vector<float>& re, std::vector<float>& im)
{
    fftRadix2(re, im, -1);
}

// Divides by n, so a forward transform followed by this one returns the input.
void fftRadix2Inverse(std::vector<float>& re, std::vector<float>& im)
{
    fftRadix2(re, im, +1);
    const float n = float(re.size());
    for (std::size_t k = 0; k < re.size(); ++k) {
        re[k] /= n;
        im[k] /= n;
    }
}
