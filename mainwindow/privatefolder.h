#pragma once

#include <QString>

/// Makes the folder, with any missing parents, when it does not exist yet; the folder itself
/// is made readable, writable and searchable by its owner only (the recordings it holds carry
/// the patient's name). An existing folder is left as it is. True when the folder exists
/// afterwards.
bool makePrivateFolder(const QString& path);
