#include "tools/probesim/dopplersignal.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
// The cycle as fractions of a beat from end-diastole: a sin^2 upstroke, a short hold at the
// systolic peak, a raised-cosine run-off and a diastolic hold. The holds keep the extremes wider
// than the live envelope's smoothing (about 20 ms), which would otherwise shave the peak and fill
// the trough, and the chain would read a smaller RI than the one set.
constexpr double kRise = 0.25;
constexpr double kSystolicHold = 0.05;
constexpr double kDiastolicHold = 0.15;
constexpr double kFall = 1.0 - kRise - kSystolicHold - kDiastolicHold;
constexpr double kNoiseFraction = 0.004;  // white noise under the flow, of the amplitude
// The phasors are turned by products, whose rounding slowly changes their length.
constexpr std::uint64_t kRenormaliseEvery = 4096;

// 0 at end-diastole, 1 at the systolic peak; continuous with a continuous slope throughout.
double pulseShape(double phase)
{
    if (phase < kRise) {
        const double s = std::sin(kPi / 2.0 * phase / kRise);
        return s * s;
    }
    const double fallen = (phase - kRise - kSystolicHold) / kFall;
    if (fallen <= 0.0)
        return 1.0;
    if (fallen >= 1.0)
        return 0.0;
    return 0.5 * (1.0 + std::cos(kPi * fallen));
}

}  // namespace

DopplerSignal::DopplerSignal(const Settings& settings) : m_settings(settings)
{
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    double power = 0.0;
    for (int k = 0; k < kLines; ++k) {
        // Rayleigh with unit scale; 1 - u keeps the logarithm's argument above 0.
        m_amplitude[k] = std::sqrt(-2.0 * std::log(1.0 - uniform(m_random)));
        power += m_amplitude[k] * m_amplitude[k] / 2.0;
    }
    // Each channel's standard deviation becomes a quarter of the set amplitude.
    const double scale = m_settings.amplitude / 4.0 / std::sqrt(power);
    for (int k = 0; k < kLines; ++k) {
        m_amplitude[k] *= scale;
        m_line[k] = std::polar(m_amplitude[k], 2.0 * kPi * uniform(m_random));
    }
}

double DopplerSignal::envelopeHz(double timeS) const
{
    const double cycles = timeS * m_settings.heartRateBpm / 60.0;
    return m_settings.diastolicHz
           + (m_settings.systolicHz - m_settings.diastolicHz) * pulseShape(cycles - std::floor(cycles));
}

double DopplerSignal::expectedRI() const
{
    return (m_settings.systolicHz - m_settings.diastolicHz) / m_settings.systolicHz;
}

void DopplerSignal::next(std::int16_t& i, std::int16_t& q)
{
    const double fmax = envelopeHz(m_sample / m_settings.sampleRateHz);
    if (++m_sample % kRenormaliseEvery == 0)
        for (int k = 0; k < kLines; ++k)
            m_line[k] *= m_amplitude[k] / std::abs(m_line[k]);
    // Line k turns by k + 1 times the lowest line's step: one sine and cosine per sample.
    const std::complex<double> step = std::polar(1.0, 2.0 * kPi * fmax / kLines / m_settings.sampleRateHz);
    std::complex<double> turn = step;
    std::complex<double> sum = 0.0;
    for (int k = 0; k < kLines; ++k) {
        m_line[k] *= turn;
        turn *= step;
        sum += m_line[k];
    }
    const double noise = m_settings.amplitude * kNoiseFraction;
    const auto clamp = [](double v) {
        return static_cast<std::int16_t>(std::lround(std::clamp(v, -32760.0, 32760.0)));
    };
    // I = cos, Q = -sin: the direction split forms I + H(Q), so forward flow lands in its first
    // direction.
    i = clamp(sum.real() + noise * m_noise(m_random));
    q = clamp(-sum.imag() + noise * m_noise(m_random));
}
