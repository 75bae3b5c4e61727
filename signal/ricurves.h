#pragma once

#include <vector>

// Reference curves of the Resistance Index over gestational age in decimal weeks
// (weeks + days / 7), coefficients lowest order first. Pure constants; any thread.
inline const std::vector<double> kRiPercentile75{1.0, -0.017092, 0.00046036, -7.2915e-06, 0, 0};
inline const std::vector<double> kRiPercentile95{1.153, -0.031128, 0.0011352, -1.6762e-05};
/// Drawn below the 75th percentile: that curve lowered by 0.05394.
inline const std::vector<double> kRiCurveMiddle{0.94606, -0.017092, 0.00046036, -7.2915e-06, 0, 0};
inline const std::vector<double> kRiCurveLower{1.0773, -0.043646, 0.0013154, -1.6357e-05, 0, 0};
inline const std::vector<double> kRiLevel1{1.0};

/// Without a gestational age an RI at or above this is classed UnknownGa.
constexpr double kUnknownGaRiThreshold = 0.7;

/// Horner's rule, c[0] + c[1] x + c[2] x^2 + ...; `c` must hold at least one value.
/// The float instance rounds every step to float, as the float callers' results
/// depend on it (30 weeks on kRiPercentile75: 0.704694 in double, 0.704693 in float).
template <typename T>
T polyval(T x, const std::vector<double>& c);

/// The register's risk class of a result; the int codes are stored and exported.
enum class RiskClass : int {
    Normal = 0,             ///< "Normal Result"
    Between75thAnd95th = 1, ///< "Between 75th and 95th Percentile"
    AtOrAbove95th = 2,      ///< "On or above 95th Percentile"
    UnknownGa = 3,          ///< "RI >= %1 (Unknown GA)" with 0.70
    RiAtLeastOne = 4,       ///< "RI >= 1"
};

/// Whether `ri` is a measurement at all: 0 or below stands for none, and a value that is
/// not a number is none too (every comparison with it is false), never a normal result.
template <typename T>
constexpr bool isMeasuredRi(T ri)
{
    return ri > T(0);
}

/// The one classification rule for an RI at gestational age `gaDecimalWeeks` (0 or
/// below: unknown). Every threshold includes equality. Instances for float and double:
/// each user evaluates it in its own number type; the 0.7 test is made in double, so a
/// float RI of 0.7f (0.69999999) does not reach it.
template <typename T>
RiskClass classifyRi(T ri, T gaDecimalWeeks);
