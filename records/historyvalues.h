#pragma once

#include <QString>

#include <array>
#include <cstddef>

/// One session's heart and circulation history as the sibling product's history dialog edits it.
/// The database stores each group of yes/no answers as one int: bit i holds answer i.
struct HistoryValues {
    float weight = 0;
    float height = 0;
    float bodyMassIndex = 0; ///< weight / height², not stored
    int exercise = 0;
    int diet = 0;
    int smokingCig = 0;
    int smokingYrs = 0;
    int smokingExposure = 0; ///< smokingYrs × smokingCig, not stored
    int alcohol = 0;
    int bpSys = 0;
    int bpDia = 0;
    int heartRate = 0;
    int respRate = 0;
    float temperature = 0;
    float glucose = 0;
    float ldl = 0;
    float hdl = 0;
    std::array<bool, 6> generalExam{};
    std::array<bool, 6> conditions{};
    std::array<bool, 12> symptoms{};
    std::array<bool, 4> events{};
    /// Held so that loading a stored history and saving it again keeps the text.
    QString medication;
};

/// Packs a group of answers into its stored bit mask (answer 0 is bit 0).
template <std::size_t N>
int packFlags(const std::array<bool, N>& flags)
{
    static_assert(N < 31, "a mask must fit a positive int");
    int mask = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (flags[i])
            mask |= 1 << i;
    }
    return mask;
}

/// The answers of a stored bit mask; bits beyond the group are ignored.
template <std::size_t N>
std::array<bool, N> unpackFlags(int mask)
{
    std::array<bool, N> flags{};
    for (std::size_t i = 0; i < N; ++i)
        flags[i] = (mask >> i) & 1;
    return flags;
}
