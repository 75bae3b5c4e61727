#pragma once
// Synthetic foetal Doppler signal: quadrature I/Q of forward flow (I = cos, Q = -sin, which the
// processing's direction split reads as the first direction) whose spectrum fills the band from
// 0 Hz up to a maximum frequency following a pulsatile envelope between the diastolic and systolic
// shifts at the set heart rate, so that RI = (systolic - diastolic) / systolic is known.
// The spectrum is a few dozen lines with Rayleigh amplitudes and uniform random phases (the speckle
// of many scatterers), drawn from a fixed seed so every run streams the same samples.

#include <array>
#include <complex>
#include <cstdint>
#include <random>

class DopplerSignal {
public:
    struct Settings {
        double sampleRateHz = 32000.0;
        double heartRateBpm = 140.0;
        double systolicHz = 1200.0;
        double diastolicHz = 480.0;
        double amplitude = 12000.0;  // about the peak of each channel (four standard deviations), 16-bit counts
    };

    explicit DopplerSignal(const Settings& settings);

    /// The maximum frequency at time t (seconds).
    double envelopeHz(double timeS) const;
    /// The next sample pair.
    void next(std::int16_t& i, std::int16_t& q);
    double expectedRI() const;
    const Settings& settings() const { return m_settings; }

private:
    static constexpr int kLines = 40;
    // Line k sits at (k + 1) / kLines of the maximum frequency: a flat spectrum, as a parabolic
    // velocity profile gives. Each phasor keeps its line's amplitude and current phase.
    Settings m_settings;
    std::array<std::complex<double>, kLines> m_line{};
    std::array<double, kLines> m_amplitude{};
    std::uint64_t m_sample = 0;
    std::mt19937 m_random{12345};
    std::normal_distribution<double> m_noise{0.0, 1.0};
};
