/*
 * Splits an institution text at underscores; with fewer than three parts, the whole text becomes
 * the site.
 */
#include "mainwindow/institution.h"

QStringList splitInstitution(const QString& institution)
{
    const QStringList parts = institution.split(QLatin1Char('_'));
    if (parts.size() >= 3)
        return parts;
    return {QString(), QString(), institution};
}
