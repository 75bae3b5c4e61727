/*
 * Keeps one process-wide optional set of offered printer names with an output folder. While it is
 * set, the available names come only from that set and each printer writes a PDF file. While it is
 * empty, the installed printers from QPrinterInfo are used.
 */
#include "platform/printers/printers.h"

#include <QDir>
#include <QPrinterInfo>

#include <optional>

namespace {

struct OfferedPrinters
{
    QStringList names;
    QString outputDirectory;
};

std::optional<OfferedPrinters>& offered()
{
    // A function-local static, created on first use. An empty optional means the system printers
    // are in use.
    static std::optional<OfferedPrinters> printers;
    return printers;
}

} // namespace

QStringList Printers::availablePrinterNames()
{
    if (offered())
        return offered()->names;
    return QPrinterInfo::availablePrinterNames();
}

bool Printers::isAvailable(const QString& name)
{
    return availablePrinterNames().contains(name, Qt::CaseSensitive);
}

std::unique_ptr<QPrinter> Printers::createPrinter(const QString& name, QPrinter::PrinterMode mode)
{
    if (!isAvailable(name))
        return nullptr;
    // With no offered set, the printer is built from the installed printer's info.
    if (!offered())
        return std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), mode);

    auto printer = std::make_unique<QPrinter>(mode);
    printer->setOutputFormat(QPrinter::PdfFormat);
    // For example, name "Lab" with folder "out" writes "out/Lab.pdf". An empty folder gives a QDir
    // for the current directory.
    printer->setOutputFileName(QDir(offered()->outputDirectory).filePath(name + QStringLiteral(".pdf")));
    return printer;
}

void Printers::offerForTesting(const QStringList& names, const QString& outputDirectory)
{
    offered() = OfferedPrinters{names, outputDirectory};
}

void Printers::useSystemPrinters()
{
    offered().reset();
}
