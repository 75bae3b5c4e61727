/*
 * Gives the batch-file interpreter's absolute path and its arguments, chosen per platform at
 * compile time.
 */
#include "platform/shell/commandinterpreter.h"

#include <QDir>

namespace CommandInterpreter {

QString program()
{
#ifdef Q_OS_WIN
    QString root = qEnvironmentVariable("SystemRoot");
    // An unset or empty SystemRoot falls back to the usual Windows folder.
    if (root.isEmpty())
        root = QStringLiteral("C:\\Windows");
    return QDir::toNativeSeparators(root + QStringLiteral("/System32/cmd.exe"));
#else
    return QStringLiteral("/bin/sh");
#endif
}

QStringList argumentsFor(const QString& batchFile)
{
#ifdef Q_OS_WIN
    return {QStringLiteral("/C"), QDir::toNativeSeparators(batchFile)};
#else
    return {batchFile};
#endif
}

}  // namespace CommandInterpreter
