/*
 * Formats a stored measurement as ten tab-separated label and value lines for the information box,
 * and turns such plain text into escaped rich text.
 */
#include "mainwindow/additionalinfo.h"

#include "probe/measurementresult.h"

#include <QStringList>

QString additionalInfoText(const MeasurementResult& stored)
{
    // Each line starts with a blank and splits label from value with a tab; a heartRate of 72.4
    // gives " Heart Rate:\t72".
    const auto line = [](const char* label, const QString& value) {
        return QStringLiteral(" %1\t%2").arg(QLatin1String(label), value);
    };
    const QStringList lines = {
        line("Examiner:", stored.examiner),
        line("Institution:", stored.institution),
        line("Probe Ser No:", stored.probeSn),
        line("Software Ver:", stored.swVersion),
        line("Frequency:", QString::number(stored.frequency, 'g', 6) + QStringLiteral(" MHz")),
        line("Acoustic Power:", QString::number(stored.power, 'g', 6)),
        line("Resistive Idx:", QString::number(double(stored.ri), 'f', 2)),
        line("Pulsatility Idx:", QString::number(double(stored.pi), 'f', 2)),
        line("SD Ratio:", QString::number(double(stored.sdRatio), 'f', 2)),
        line("Heart Rate:", QString::number(double(stored.heartRate), 'f', 0)),
    };
    return lines.join(QLatin1Char('\n'));
}

QString richTextOf(const QString& plain)
{
    // Escaping comes first, so the "&nbsp;" and "<br>" added afterwards are not escaped
    // themselves.
    QString text = plain.toHtmlEscaped();
    text.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return text;
}
