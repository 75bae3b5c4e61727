#pragma once
// The printed report read back: its text as pdftotext lays it out on the page.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace printedreport {

/// The report's text, laid out as on the page.
inline QString pdfText(const QString& path)
{
    QProcess process;
    process.start("pdftotext", {"-layout", path, "-"});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// The part of the page's line from `label` on: the patient table stands left of the results.
inline QString lineWith(const QString& text, const QString& label)
{
    for (const QString& line : text.split('\n'))
        if (line.contains(label))
            return line.mid(line.indexOf(label));
    return {};
}

} // namespace printedreport
