#pragma once
// Read-only access to HKEY_LOCAL_MACHINE. Here the tree comes from a text file in the layout of
// a Windows .reg export: "[HKEY_LOCAL_MACHINE\Key\Path]" headers followed by "Name"="value"
// lines. Its path is $PELORIAN_REGISTRY_INI, else registry.ini in the stand-in platform folder;
// either is read only from a folder of the user's own, and only up to 4 MiB. The file is parsed
// once per change, so a query costs a look-up. Subkeys enumerate in the order they first appear.
// Any thread.

#include <QString>

#include <optional>

namespace Registry {

/// The file read in place of the registry.
QString filePath();

/// True when the key exists (a key exists when it or any key below it has a header).
bool keyExists(const QString& keyPath);

/// Enumerates the subkeys of keyPath: 1 the name at index was stored in *name; -1 there is no
/// subkey at index; 0 the key cannot be opened; -2 any other failure (the file is unreadable).
int enumSubKey(const QString& keyPath, int index, QString* name);

/// The string value of keyPath; nullopt when the key or the value is missing.
std::optional<QString> readString(const QString& keyPath, const QString& valueName);

/// The device path of a serial port given by its Windows name ("COM7"): the value name under
/// HARDWARE\DEVICEMAP\SERIALCOMM whose data is that name. Empty when none is mapped.
QString devicePathForPort(const QString& comName);

/// The text in quotes with backslash escapes, as a value line of the file needs it.
QString quoted(const QString& text);

}  // namespace Registry
