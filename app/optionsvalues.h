#pragma once

#include <QString>

/// The settings that the options dialog edits, handed to it and read back by value.
struct OptionsValues
{
    QString institution;
    QString serialNumber;
    QString operatorName;
    QString loggingDirectory;
    QString printDirectory;
    QString printer; ///< empty: reports are written to file
    double colorRange = 25.0;
    bool wallThump = false;
    int palette = 0;
    QString colormap;
    bool cloudEnabled = true;
};
