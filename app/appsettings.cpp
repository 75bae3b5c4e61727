#include "app/appsettings.h"

#include "app/messagelog.h"
#include "platform/privatefiles/privatefiles.h"
#include "plots/pointsplot.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

QString appDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString firstDesktopLocation()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    return locations.isEmpty() ? QString() : locations.first();
}

// A value of the wrong JSON type sets the field to 0, false or empty, not to its default.
int toInt(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Out of int range counts as a wrong type: converting it would be undefined.
    if (number != std::floor(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

bool toBool(const QJsonValue& value)
{
    return value.isBool() && value.toBool();
}

double toDouble(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}

QString toText(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

// An enumerated value outside 0..last: every enumerated int key has 0 for its default.
int withinOrDefault(int value, int last)
{
    return value >= 0 && value <= last ? value : 0;
}

} // namespace

QString dataFolderFor(const QString& loggingDirectory)
{
    const QString appData = QDir::cleanPath(appDataLocation());
    if (loggingDirectory.trimmed().isEmpty())
        return appData;
    if (!QDir::isRelativePath(loggingDirectory))
        return loggingDirectory;
    // Relative to the application data folder, not to wherever the program was started from
    // (where the stored patients would vanish from view); one that climbs out of it gives the
    // folder itself.
    const QString inside = QDir::cleanPath(appData + QLatin1Char('/') + loggingDirectory);
    return inside.startsWith(appData + QLatin1Char('/')) ? inside : appData;
}

AppSettings::AppSettings(QString name)
    : openDirectory(firstDesktopLocation())
    , loggingDirectory(appDataLocation())
    , printDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/")
                     + QStringLiteral("Pelorian") + QStringLiteral("PrintedDocuments"))
    , fileName(std::move(name))
    , filePath(QDir(appDataLocation()).filePath(fileName))
{
    // Names the clinic and the operator: owner-only also where an earlier version or a change
    // by hand left the folder or the file open to others.
    makeOwnFolderPrivate(appDataLocation());
    restrictOwnFile(filePath);
    load();
}

AppSettings::~AppSettings()
{
    save();
}

bool AppSettings::load()
{
    if (!QFile::exists(filePath))
        save();

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "Failed to open the settings file for reading:" << filePath;
        setAsideUnreadFile();
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        setAsideUnreadFile();
        return true;
    }
    m_unreadFileInPlace = false;

    const QJsonObject object = document.object();
    auto read = [&object](const char* key, auto& field, auto convert) {
        const auto found = object.constFind(QLatin1String(key));
        if (found != object.constEnd())
            field = convert(found.value());
    };
    read("PlotType", plotType, toInt);
    read("BasicPlotStyle", basicPlotStyle, toInt);
    read("Volume", volume, toInt);
    read("Mute", mute, toBool);
    read("OpenDirectory", openDirectory, toText);
    read("PrintDirectory", printDirectory, toText);
    read("Printer", printer, toText);
    read("LoggingDirectory", loggingDirectory, toText);
    read("Institution", institution, toText);
    read("SerialNumber", serialNumber, toText);
    read("OperatorName", operatorName, toText);
    read("ColorRange", colorRange, toDouble);
    read("WallThump", wallThump, toBool);
    read("Palette", palette, toInt);
    read("ResultHistoryVisible", resultHistoryVisible, toBool);
    read("AdvancedUIVisible", advancedUIVisible, toBool);
    read("Colormap", colormap, toText);
    read("FirstRun", firstRun, toBool);
    read("CloudEnabled", cloudEnabled, toBool);
    // A value that names no view, style, preset or colour map leaves the live display blank
    // or drawn by chance: it takes the key's default.
    plotType = withinOrDefault(plotType, 1);
    basicPlotStyle = withinOrDefault(basicPlotStyle, 1);
    palette = withinOrDefault(palette, 2);
    if (!PointsPlot::namesColormap(colormap))
        colormap = QStringLiteral("grey");
    return true;
}

bool AppSettings::save()
{
    if (m_unreadFileInPlace) {
        qCritical().noquote() << "The settings file could not be read and is not written over:" << filePath;
        return false;
    }
    QJsonObject object;
    object.insert(QStringLiteral("PlotType"), plotType);
    object.insert(QStringLiteral("BasicPlotStyle"), basicPlotStyle);
    object.insert(QStringLiteral("Volume"), volume);
    object.insert(QStringLiteral("Mute"), mute);
    object.insert(QStringLiteral("OpenDirectory"), openDirectory);
    object.insert(QStringLiteral("LoggingDirectory"), loggingDirectory);
    object.insert(QStringLiteral("PrintDirectory"), printDirectory);
    object.insert(QStringLiteral("Printer"), printer);
    object.insert(QStringLiteral("Institution"), institution);
    object.insert(QStringLiteral("SerialNumber"), serialNumber);
    object.insert(QStringLiteral("OperatorName"), operatorName);
    object.insert(QStringLiteral("ColorRange"), colorRange);
    object.insert(QStringLiteral("WallThump"), wallThump);
    object.insert(QStringLiteral("Palette"), palette);
    object.insert(QStringLiteral("ResultHistoryVisible"), resultHistoryVisible);
    object.insert(QStringLiteral("AdvancedUIVisible"), advancedUIVisible);
    object.insert(QStringLiteral("Colormap"), colormap);
    object.insert(QStringLiteral("FirstRun"), firstRun);
    object.insert(QStringLiteral("CloudEnabled"), cloudEnabled);

    // Replaced only when complete, so a crash or a full disk leaves the previous settings in
    // place instead of a truncated file; owner-only, as it names the clinic and the operator.
    QString error;
    if (!writePrivateFile(filePath, QJsonDocument(object).toJson(QJsonDocument::Indented),
                          &error)) {
        qCritical().noquote() << "Failed to open the settings file for writing:" << filePath;
        qDebug().noquote() << "The settings file could not be written:" << error;
        return false;
    }
    qDebug().noquote() << "Updated settings file:" << filePath;
    return true;
}

void AppSettings::setAsideUnreadFile()
{
    const QString badPath = filePath + QStringLiteral(".bad");
    QFile::remove(badPath);
    m_unreadFileInPlace = !QFile::rename(filePath, badPath);
    if (m_unreadFileInPlace)
        warnAndRepeatInLog(QStringLiteral("The settings file %1 could not be read and is left as it is; "
                                          "the default settings are used and not saved.").arg(filePath));
    else
        warnAndRepeatInLog(QStringLiteral("The settings file could not be read and was kept as %1; "
                                          "the default settings are used.").arg(badPath));
}
