#pragma once
// Synthetic foetal Doppler signal: quadrature I/Q (forward flow, I leads Q by a quarter period)
// whose highest frequency follows a pulsatile envelope between the diastolic and systolic shifts
// at the set heart rate, so that RI = (systolic - diastolic) / systolic is known.

#include <array>
#include <cstdint>
#include <random>

class DopplerSignal {
public:
    struct Settings {
        double sampleRateHz = 32000.0;
        double heartRateBpm = 140.0;
        double systolicHz = 1200.0;
        double diastolicHz = 480.0;
        double amplitude = 12000.0;  // peak of each channel, 16-bit counts
    };

    explicit DopplerSignal(const Settings& settings);

    /// The maximum frequency at time t (seconds).
    double envelopeHz(double timeS) const;
    /// The next sample pair.
    void next(std::int16_t& i, std::int16_t& q);
    double expectedRI() const;
    const Settings& settings() const { return m_settings; }

private:
    static constexpr int kComponents = 8;
    Settings m_settings;
    std::array<double, kComponents> m_phase{};
    std::uint64_t m_sample = 0;
    std::mt19937 m_random{12345};
    std::normal_distribution<double> m_noise{0.0, 1.0};
};
