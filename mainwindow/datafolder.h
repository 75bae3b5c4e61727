#pragma once

#include <QString>

/// The database file in the data folder `folder`.
QString databasePath(const QString& folder);
/// The folder of the recordings in the data folder `folder`.
QString audioFilesPath(const QString& folder);
