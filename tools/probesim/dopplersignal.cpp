#include "dopplersignal.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRiseFraction = 0.1;  // of the cycle, from end-diastole to the systolic peak
constexpr double kDecay = 0.25;        // decay constant, fraction of the cycle

// 0 at the cycle's start and end (end-diastole), 1 at the systolic peak.
double pulseShape(double phase)
{
    if (phase < kRiseFraction)
        return std::sin(kTwoPi / 4.0 * phase / kRiseFraction);
    const double floor = std::exp(-(1.0 - kRiseFraction) / kDecay);
    return (std::exp(-(phase - kRiseFraction) / kDecay) - floor) / (1.0 - floor);
}

}  // namespace

DopplerSignal::DopplerSignal(const Settings& settings) : m_settings(settings)
{
    for (int k = 0; k < kComponents; ++k)
        m_phase[k] = kTwoPi * k / kComponents;
}

double DopplerSignal::envelopeHz(double timeS) const
{
    const double period = 60.0 / m_settings.heartRateBpm;
    const double phase = std::fmod(timeS, period) / period;
    return m_settings.diastolicHz + (m_settings.systolicHz - m_settings.diastolicHz) * pulseShape(phase);
}

double DopplerSignal::expectedRI() const
{
    return (m_settings.systolicHz - m_settings.diastolicHz) / m_settings.systolicHz;
}

void DopplerSignal::next(std::int16_t& i, std::int16_t& q)
{
    const double t = m_sample++ / m_settings.sampleRateHz;
    const double fmax = envelopeHz(t);
    double sumI = 0.0;
    double sumQ = 0.0;
    // Components spread up to fmax: the spectrum of the blood's velocity profile.
    for (int k = 0; k < kComponents; ++k) {
        const double f = fmax * (k + 1) / kComponents;
        m_phase[k] = std::fmod(m_phase[k] + kTwoPi * f / m_settings.sampleRateHz, kTwoPi);
        sumI += std::cos(m_phase[k]);
        sumQ += std::sin(m_phase[k]);
    }
    const double scale = m_settings.amplitude / kComponents;
    const double noise = m_settings.amplitude * 0.01;
    const auto clamp = [](double v) {
        return static_cast<std::int16_t>(std::lround(std::clamp(v, -32760.0, 32760.0)));
    };
    i = clamp(sumI * scale + noise * m_noise(m_random));
    q = clamp(sumQ * scale + noise * m_noise(m_random));
}
