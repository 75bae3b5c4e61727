#pragma once

#include <QString>

struct MeasurementResult;

/// The ten lines " label\tvalue" of a stored result that the information button shows.
/// Widget-free; any thread.
QString additionalInfoText(const MeasurementResult& stored);
/// Plain text for a rich-text box: markup characters escaped (the values come from the
/// database and from imported files), blanks as "&nbsp;", line breaks as "<br>".
QString richTextOf(const QString& plain);
