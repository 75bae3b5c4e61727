#pragma once

#include <QString>

/// The key that encrypts every database file: the environment variable
/// PELORIAN_DATABASE_KEY when set and not empty, otherwise the build's configured key.
/// Hand it only to the SQL driver; never log, show or splice it into SQL text.
QString databaseKey();
