#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>

#include <memory>

/// The printers the program may print to. Normally the system's installed printers
/// (QPrinterInfo); a test can offer printers of its own instead, and take them away again,
/// so that a stored printer name can vanish between two calls.
/// GUI thread only.
class Printers
{
public:
    /// Names of the printers available now, in the platform's order.
    static QStringList availablePrinterNames();

    /// True when a printer of exactly this name (case-sensitive) is available now.
    static bool isAvailable(const QString& name);

    /// A printer for the named available printer, or null when there is none of that name.
    /// An offered test printer is a PDF file "<name>.pdf" in the test's directory; Qt keeps
    /// printer names only for installed printers, so its printerName() is empty.
    static std::unique_ptr<QPrinter> createPrinter(const QString& name,
                                                   QPrinter::PrinterMode mode = QPrinter::ScreenResolution);

    /// From now on only these printers are available (an empty list: none at all); their
    /// output goes to PDF files in outputDirectory.
    static void offerForTesting(const QStringList& names, const QString& outputDirectory = QString());

    /// Back to the system's installed printers.
    static void useSystemPrinters();
};
