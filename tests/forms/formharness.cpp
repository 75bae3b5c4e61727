/*
 * Builds the designer form into a bare window and collects any warnings Qt prints during setupUi,
 * so tests can see whether every by-name slot connection was made. totalHits() sums the per-slot
 * counts that hit() records.
 */
#include "tests/forms/formharness.h"

#include "resources/pelorianresources.h"

namespace {

QStringList* capturedWarnings = nullptr;
QtMessageHandler previousHandler = nullptr;

void captureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && capturedWarnings)
        capturedWarnings->append(message);
    previousHandler(type, context, message);
}

} // namespace

FormHarness::FormHarness(const QString& presetObjectName)
{
    // Icons are read when the form adds them, so the images must be registered first.
    initPelorianResources();
    if (!presetObjectName.isEmpty())
        setObjectName(presetObjectName);
    capturedWarnings = &setupWarnings;
    // Installed only around setupUi and replaced by the previous handler right after, so later
    // warnings are not collected.
    previousHandler = qInstallMessageHandler(captureWarnings);
    ui.setupUi(this);
    qInstallMessageHandler(previousHandler);
    capturedWarnings = nullptr;
}

int FormHarness::totalHits() const
{
    int total = 0;
    for (const int count : hits)
        total += count;
    return total;
}
