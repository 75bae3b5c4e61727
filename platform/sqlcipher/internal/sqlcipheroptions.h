#pragma once

#include <QString>
#include <QStringList>

/// The connect options of an "SQLITECIPHER" connection, parsed from Qt's option text
/// ("NAME=value; NAME; ..."). Unknown names are kept so the driver can warn about them.
struct SqlCipherOptions
{
    /// "QSQLITE_USE_CIPHER=sqlcipher": the file is encrypted with the connection's password.
    bool useCipher = false;
    /// "SQLCIPHER_LEGACY=1": SQLCipher's version-3 settings, which stored files need.
    bool legacy = false;
    /// "SQLCIPHER_LEGACY_PAGE_SIZE=n", bytes; 0 when not given.
    int legacyPageSize = 0;
    /// "QSQLITE_CREATE_KEY": a missing or empty file may be created and keyed.
    bool createKey = false;
    /// "QSQLITE_BUSY_TIMEOUT=ms": how long a statement waits for a lock held elsewhere.
    int busyTimeoutMs = 5000;
    QStringList unknown;

    static SqlCipherOptions parse(const QString& text);
};
