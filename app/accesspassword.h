#pragma once

#include <QByteArray>
#include <QString>

/// The access password that guards the cloud setting and the advanced controls. Only a
/// salt and a PBKDF2-HMAC-SHA256 hash of it are configured (the CMake setting
/// PELORIAN_ACCESS_PASSWORD, "<iterations>:<salt hex>:<hash hex>"); the clear text is kept
/// nowhere. A typed text is hashed the same way and compared in constant time.
/// Any thread; the typed text is never logged.
class AccessPassword
{
public:
    /// The password configured at build time.
    static AccessPassword configured();

    /// A password known by its salt and hash; an empty hash matches nothing.
    AccessPassword(QByteArray salt, QByteArray hash, int iterations);

    bool matches(const QString& typed) const;

    /// PBKDF2 (RFC 8018) with HMAC-SHA256, `length` bytes.
    static QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);

private:
    QByteArray m_salt;
    QByteArray m_hash;
    int m_iterations = 0;
};
