#pragma once

#include <QtGlobal>

// The library is loaded by the main program and bound by its exported names.
#if defined(PELORIANDATABASE_LIBRARY)
#define PELORIANDATABASE_EXPORT Q_DECL_EXPORT
#else
#define PELORIANDATABASE_EXPORT Q_DECL_IMPORT
#endif
