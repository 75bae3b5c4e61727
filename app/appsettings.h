#pragma once

#include <QString>

/// The folder of the log file, the database and the recordings for the setting
/// LoggingDirectory: that directory, or the writable application data location when it is
/// empty or blank (a value of the wrong type reads as empty). A relative directory lies in the
/// application data location; one that would lead out of it gives the location itself.
QString dataFolderFor(const QString& loggingDirectory);

/// The program's persistent settings: one JSON object in a file of the application data
/// location. The owner reads and assigns the fields directly and calls save(); the
/// destructor saves once more.
/// GUI thread only.
class AppSettings
{
public:
    explicit AppSettings(QString fileName);
    ~AppSettings();

    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    /// Reads the file into the fields (creating it with the current values when it is
    /// missing); an enumerated key out of its range (PlotType, BasicPlotStyle, Palette, a
    /// Colormap that names no map) takes its default. False when the file could not be opened. A file that cannot be opened or
    /// does not hold a JSON object is set aside as "<fileName>.bad" with a warning that is
    /// repeated in the log file once it opens; the fields keep their values. When it cannot
    /// be set aside, save() leaves it alone until a later load() reads it.
    bool load();

    /// Writes all keys, replacing the file only once the whole text is on disk.
    /// False (with a critical message) when it could not be written or holds settings
    /// that could not be read.
    bool save();

    int plotType = 0;
    int basicPlotStyle = 0;
    int volume = 33;
    bool mute = false;
    QString openDirectory;
    QString loggingDirectory;
    QString printDirectory;
    QString printer;
    QString institution;
    QString serialNumber;
    QString operatorName;
    double colorRange = 25.0;
    bool wallThump = false;
    int palette = 0;
    bool resultHistoryVisible = false;
    bool advancedUIVisible = false;
    QString colormap = QStringLiteral("grey");
    bool firstRun = true;
    bool cloudEnabled = true;

    const QString fileName;
    const QString filePath;

private:
    void setAsideUnreadFile();

    // An existing file whose settings were never read: writing over it would lose them.
    bool m_unreadFileInPlace = false;
};
