#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

/// The management advice for one result: shown by ManagementDialog and printed in the report.
struct ManagementRecommendation {
    QString heading;   ///< the classification, shown large
    QStringList steps; ///< advice lines in order; empty for a normal result
    QColor colour;     ///< colour of the heading
};

/// The colours of the advice, taken by the caller from its current colour style.
struct AdviceColours {
    QColor text;
    QColor normal{50, 200, 50};
    QColor intermediate{250, 150, 50};
    QColor high{200, 50, 50};
};

/// Classifies an RI into management advice. `ri` <= 0 means no result; `gestationalAge` is in
/// weeks.days form (32.4 = 32 weeks 4 days), <= 0 when unknown. Pure; any thread.
ManagementRecommendation classifyResult(float ri, float gestationalAge, const AdviceColours& colours);
