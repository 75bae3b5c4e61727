/*
 * Checks a typed password against a PBKDF2-HMAC-SHA256 hash fixed at build time. configured()
 * splits the build setting into iteration count, salt and hash. matches() derives as many bytes as
 * the stored hash holds and compares them byte by byte.
 */
#include "app/accesspassword.h"

#include <QMessageAuthenticationCode>
#include <QString>
#include <QStringList>

AccessPassword AccessPassword::configured()
{
    const QStringList parts = QStringLiteral(PELORIAN_ACCESS_PASSWORD).split(QLatin1Char(':'));
    // Any other number of colon-separated parts gives an empty hash, which matches() always
    // refuses.
    if (parts.size() != 3)
        return AccessPassword({}, {}, 0);
    return AccessPassword(QByteArray::fromHex(parts[1].toLatin1()), QByteArray::fromHex(parts[2].toLatin1()),
                          parts[0].toInt());
}

AccessPassword::AccessPassword(QByteArray salt, QByteArray hash, int iterations)
    : m_salt(std::move(salt))
    , m_hash(std::move(hash))
    , m_iterations(iterations)
{
}

bool AccessPassword::matches(const QString& typed) const
{
    // A count below 1 also refuses; toInt() gives 0 for an iteration part that is not a number.
    if (m_hash.isEmpty() || m_iterations < 1)
        return false;
    const QByteArray candidate = pbkdf2Sha256(typed.toUtf8(), m_salt, m_iterations, m_hash.size());
    // Every byte is compared whatever the earlier ones gave, so the time taken does not
    // tell how much of a guess was right.
    unsigned char difference = 0;
    for (int i = 0; i < m_hash.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ m_hash[i]);
    return difference == 0;
}

QByteArray AccessPassword::pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                                        int length)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray derived;
    for (quint32 block = 1; derived.size() < length; ++block) {
        // The block index is appended to the salt as four big-endian bytes. For example, a 40-byte
        // length takes blocks 1 and 2, 64 bytes in all, and the result is cut to 40.
        const char counter[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(counter, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        // Each round hashes the previous round's output and folds it into t by XOR.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        derived += t;
    }
    return derived.left(length);
}
