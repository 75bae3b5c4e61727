/*
 * Turns an RI and a gestational age into advice. A result that is not a measured RI gets the "No
 * Results" advice. Otherwise classifyRi picks a risk class, and each class maps to a heading, at
 * most one advice line and one of the caller's AdviceColours.
 */
#include "records/managementrecommendation.h"

#include "signal/gestationalage.h"
#include "signal/ricurves.h"

namespace {

ManagementRecommendation advice(const QString& heading, const QString& step, const QColor& colour)
{
    ManagementRecommendation recommendation;
    recommendation.heading = heading;
    // An empty step adds no line, so only the normal result ends with an empty step list.
    if (!step.isEmpty())
        recommendation.steps << step;
    recommendation.colour = colour;
    return recommendation;
}

} // namespace

ManagementRecommendation classifyResult(float ri, float gestationalAge, const AdviceColours& colours)
{
    if (!isMeasuredRi(ri))
        return advice(QStringLiteral("No Results"),
                      QStringLiteral("There are no results to make a mangement decision with."),
                      colours.text);

    // The reference curves are polynomials of decimal weeks, not of the weeks.days form; the
    // advice is evaluated in float, as the result it classifies is held.
    const float ga = float(toDecimalWeeks(gestationalAge));
    // Both percentile classes share this same advice line and differ only in heading and colour.
    const QString referObstetric = QStringLiteral("Refer for specialist obstetric opinion!");
    switch (classifyRi<float>(ri, ga)) {
    case RiskClass::RiAtLeastOne:
        return advice(QStringLiteral("RI >= 1"),
                      QStringLiteral("Refer for specialist opinion and hospitalise!"), colours.high);
    case RiskClass::UnknownGa:
        // The threshold is shown with two decimals, width 0 and fixed notation, in the heading of
        // the unknown-GA case.
        return advice(QStringLiteral("RI >= %1 (Unknown GA)").arg(kUnknownGaRiThreshold, 0, 'f', 2),
                      QStringLiteral("Refer for specialist opinion!"), colours.high);
    case RiskClass::AtOrAbove95th:
        return advice(QStringLiteral("Above 95th Percentile"), referObstetric, colours.high);
    case RiskClass::Between75thAnd95th:
        return advice(QStringLiteral("Between 75th and 95th Percentile"), referObstetric,
                      colours.intermediate);
    // Normal leaves the switch, so the function returns on every path, including a class value the
    // switch does not list.
    case RiskClass::Normal:
        break;
    }
    return advice(QStringLiteral("Normal Result"), QString(), colours.normal);
}
