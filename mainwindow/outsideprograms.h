#pragma once

#include <QString>

/// The file name of an outside program the main window starts: the base name, with ".exe"
/// on Windows.
QString outsideProgramFileName(const QString& baseName);

/// The absolute path of that program in `folder` (the program's own folder). Never a bare
/// name, so the process launcher cannot look it up on the search path or in the working
/// directory. Empty when `folder` is not absolute.
QString outsideProgramPath(const QString& folder, const QString& baseName);
