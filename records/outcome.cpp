/*
 * Converts between outcome codes and their texts. The code of each text is its index in the array.
 */
#include "records/outcome.h"

namespace {

const char* const kOutcomeTexts[] = {
    "Continue routine antenatal care",
    "Refer to next level of care within 2-3 days",
    "Immediate referral",
};
constexpr int kOutcomeCount = int(sizeof(kOutcomeTexts) / sizeof(kOutcomeTexts[0]));

} // namespace

QString outcomeText(int code)
{
    // Codes outside the array, -1 among them, give a null QString.
    if (code < 0 || code >= kOutcomeCount)
        return QString();
    return QString::fromLatin1(kOutcomeTexts[code]);
}

int outcomeFromText(const QString& text)
{
    // The first code whose text appears anywhere in the given text wins. For example, "IMMEDIATE
    // REFERRAL" gives 2.
    for (int code = 0; code < kOutcomeCount; ++code) {
        if (text.contains(QLatin1String(kOutcomeTexts[code]), Qt::CaseInsensitive))
            return code;
    }
    return int(Outcome::None);
}
