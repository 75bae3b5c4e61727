/*
 * Splits the connect-option text on ';' into NAME or NAME=value items and fills a SqlCipherOptions
 * from them, starting from the struct's defaults. Names and values are trimmed, names match
 * case-sensitively, a repeated name overwrites the earlier value, and any unrecognised name is
 * collected in unknown.
 */
#include "platform/sqlcipher/internal/sqlcipheroptions.h"

SqlCipherOptions SqlCipherOptions::parse(const QString& text)
{
    SqlCipherOptions options;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString item = part.trimmed();
        if (item.isEmpty())
            continue;
        const int equals = item.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? item : item.left(equals)).trimmed();
        const QString value = equals < 0 ? QString() : item.mid(equals + 1).trimmed();
        bool numberOk = false;
        if (name == QLatin1String("QSQLITE_USE_CIPHER")) {
            options.useCipher = value.compare(QLatin1String("sqlcipher"), Qt::CaseInsensitive) == 0;
        } else if (name == QLatin1String("SQLCIPHER_LEGACY")) {
            // Both the number and its success must hold: "1" or "2" turns legacy on, while "0",
            // "yes" or an empty value leave it off.
            options.legacy = value.toInt(&numberOk) != 0 && numberOk;
        } else if (name == QLatin1String("SQLCIPHER_LEGACY_PAGE_SIZE")) {
            const int size = value.toInt(&numberOk);
            options.legacyPageSize = numberOk && size > 0 ? size : 0;
        } else if (name == QLatin1String("QSQLITE_CREATE_KEY") && equals < 0) {
            options.createKey = true;
        } else if (name == QLatin1String("QSQLITE_BUSY_TIMEOUT")) {
            const int timeout = value.toInt(&numberOk);
            // A negative or non-numeric timeout keeps the current value, 5000 ms unless an earlier
            // item changed it.
            if (numberOk && timeout >= 0)
                options.busyTimeoutMs = timeout;
        } else {
            options.unknown.append(name);
        }
    }
    return options;
}
