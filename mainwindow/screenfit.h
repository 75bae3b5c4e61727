#pragma once

#include <QRect>
#include <QSize>

/// The main window's sizes for a screen, against the reference 1920 x 1000 pixels: the factors
/// fx = min(1, width / 1920) and fy = min(1, height / 1000) in single precision, each size the
/// product truncated to an integer. Sums mix a width term in double precision from the integer
/// width with fx/fy terms in single precision, as the names say. No widgets.
struct ScreenFit
{
    float fx = 1.0f;
    float fy = 1.0f;

    int tableViewMinWidth = 0;           ///< 300 fx
    int nomogramMinWidth = 0;            ///< 200 fx
    int nomogramMaxWidth = 0;            ///< 250 fx
    int carotidgramMinWidth = 0;         ///< 100 fx
    int carotidgramMaxWidth = 0;         ///< 400 fx
    int resultsMinHeight = 0;            ///< 50 fy
    QSize audioWidgetMin;                ///< 100 fx x 100 fy
    QSize probeControlMin;               ///< 390 fx x 580 fy
    QSize wavePlotFrameMin;              ///< 400 fx x 100 fy
    int spectroMinWidth = 0;             ///< 100 fx
    int batteryIconMinWidth = 0;         ///< 40 fx
    int temperatureIconMinWidth = 0;     ///< 31 fx
    QSize smallButton;                   ///< 30 fx x 30 fy: minimum, maximum and icon size
    int mainButtonPointSize = 0;         ///< 2 fx + 16 fy
    QSize mainButtonIcon;                ///< 70 fy x 70 fy
    int mainButtonMinHeight = 0;         ///< 70 fy
    int connectionPixelSize = 0;         ///< width / 100 + 5 fy
    QSize connectionWizardIcon;          ///< 30 fx x 30 fy
    QSize connectionStatusIcon;          ///< 40 fx x 40 fy
    int historyButtonPixelSize = 0;      ///< width / 140 + 5 fy
    int qualityBarMinHeight = 0;         ///< 30 fy
    QSize resultTabIcon;                 ///< 20 fx x 20 fy
    int hintPointSize = 0;               ///< 6 fx + 6 fy
    int batteryPointSize = 0;            ///< 5 fx + 6 fy
    int patientPixelSize = 0;            ///< 9 fy + width / 80
    int noPatientPixelSize = 0;          ///< width / 75 + 10 fy
    int patientDetailsPixelSize = 0;     ///< width / 120 + 8 fy
    int resultValuesPointSize = 0;       ///< 10 fx + 10 fy
    int sitePixelSize = 0;               ///< width / 160 + 8 fy
    QSize sideIcon;                      ///< 50 fx x 50 fy
    int resultTablePixelSize = 0;        ///< width / 120 + 5 fy
    int notesPixelSize = 0;              ///< width / 94 + 5 fy
    int axisTitleSize = 0;               ///< min(10, width / 150 in integer division + 5 fy)
};

ScreenFit screenFit(int width, int height);

/// Where initialise puts the window on a screen of that size: x 0.1 W, y 0.08 H, 0.8 W x 0.8 H.
QRect initialWindowGeometry(int width, int height);
