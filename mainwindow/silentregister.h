#pragma once

#include "records/registerwriter.h"

#include <QString>

#include <functional>

class DopplerDatabase;

/// The request of the register written silently at shut-down: the last 20 years up to today,
/// all results, the facility's site, names anonymised.
RegisterRequest silentRegisterRequest(const QString& site);

/// Writes the silent register into a private folder made under `parentFolder`, hands the
/// workbook's path to `upload`, then deletes the workbook and its folder. The folder lives
/// until the upload has returned. Nothing is handed over (and nothing deleted) when the
/// register could not be written. Returns the path handed over, or empty. No widgets.
QString handOverSilentRegister(DopplerDatabase& db, const QString& site, const QString& parentFolder,
                               const std::function<void(const QString&)>& upload);
