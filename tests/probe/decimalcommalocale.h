#pragma once
// The C library's number conventions of a user whose decimal separator is a comma (de_DE), as
// Qt's application object sets them from the user's locale. A machine without the locale gets it
// built by localedef (numbers only) into a temporary folder named by LOCPATH.
// A test adds the rows in initTestCase_data() and calls use() with the row in init().

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstring>
#include <memory>

namespace DecimalCommaLocale {

constexpr const char* kName = "de_DE.UTF-8";

inline bool numbersUseComma()
{
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

/// Switches LC_NUMERIC to the decimal-comma locale; false with the reason when it cannot be had.
inline bool activate(QString* why)
{
    if (std::setlocale(LC_NUMERIC, kName) && numbersUseComma())
        return true;
    static std::unique_ptr<QTemporaryDir> built;
    if (!built) {
        built = std::make_unique<QTemporaryDir>();
        QFile source(built->filePath(QStringLiteral("numbers")));
        if (!source.open(QIODevice::WriteOnly)
            || source.write("LC_NUMERIC\ncopy \"de_DE\"\nEND LC_NUMERIC\n") < 0) {
            *why = QStringLiteral("cannot write a locale source into a temporary folder");
            return false;
        }
        source.close();
        QProcess localedef;
        // -c: the other categories are left undefined on purpose; only numbers matter here.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-c"), QStringLiteral("-i"), source.fileName(), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), built->filePath(QString::fromLatin1(kName))});
        if (!localedef.waitForFinished(120000)) {
            *why = QStringLiteral("localedef could not run: ") + localedef.errorString();
            return false;
        }
        qputenv("LOCPATH", QFile::encodeName(built->path()));
    }
    if (std::setlocale(LC_NUMERIC, kName) && numbersUseComma())
        return true;
    *why = QStringLiteral("no %1 locale here, and localedef could not build one (package locales missing?)")
               .arg(QString::fromLatin1(kName));
    return false;
}

/// For initTestCase_data(): every test runs once per row.
inline void addRows()
{
    QTest::addColumn<bool>("decimalComma");
    QTest::newRow("c_locale") << false;
    QTest::newRow("decimal_comma") << true;
}

/// For init(): switches to the row's locale; empty, or why the decimal-comma row has to be skipped.
inline QString use(bool decimalComma)
{
    std::setlocale(LC_NUMERIC, "C");
    QString why;
    if (decimalComma && !activate(&why))
        return QStringLiteral("decimal-comma locale unavailable: ") + why;
    return QString();
}

}  // namespace DecimalCommaLocale
