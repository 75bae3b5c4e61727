/*
 * Evaluates RI reference polynomials by Horner's rule and classes an RI by testing the most severe
 * class first; only the float and double instances exist.
 */
#include "signal/ricurves.h"

template <>
double polyval<double>(double x, const std::vector<double>& c)
{
    double t = 0.0;
    // {1, 2, 3} at x = 2: t = 6, then 16, result 17; a single coefficient skips the loop.
    for (std::size_t i = c.size() - 1; i >= 1; --i)
        t = (t + c[i]) * x;
    return t + c[0];
}

template <>
float polyval<float>(float x, const std::vector<double>& c)
{
    float t = 0.0f;
    for (std::size_t i = c.size() - 1; i >= 1; --i)
        t = static_cast<float>((static_cast<double>(t) + c[i]) * static_cast<double>(x));
    return static_cast<float>(static_cast<double>(t) + c[0]);
}

template <typename T>
RiskClass classifyRi(T ri, T gaDecimalWeeks)
{
    if (ri >= T(1))
        return RiskClass::RiAtLeastOne;
    if (gaDecimalWeeks <= T(0) && static_cast<double>(ri) >= kUnknownGaRiThreshold)
        return RiskClass::UnknownGa;
    // With a GA of 0 or below both curves come out at 1.0 or more, so such an RI ends Normal.
    if (ri >= polyval<T>(gaDecimalWeeks, kRiPercentile95))
        return RiskClass::AtOrAbove95th;
    if (ri >= polyval<T>(gaDecimalWeeks, kRiPercentile75))
        return RiskClass::Between75thAnd95th;
    return RiskClass::Normal;
}

template RiskClass classifyRi<float>(float, float);
template RiskClass classifyRi<double>(double, double);
