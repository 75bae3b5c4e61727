#pragma once

#include <QString>

#include <functional>

/// The first of `name`, then `name` with "_2", "_3", ... before its extension, that `taken`
/// refuses. The window's `taken` asks both the result rows and the recordings folder, so a
/// save never overwrites a file of another result. Pure; GUI thread.
QString uniqueRecordingName(const QString& name, const std::function<bool(const QString&)>& taken);
