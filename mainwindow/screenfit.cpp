/*
 * Scales the main window's widget and font sizes to a screen against a 1920 x 1000 reference, and
 * gives the window's first geometry. Each size is a reference number times fx or fy, both capped
 * at 1, so larger screens keep the reference sizes; several font sizes add a term that grows with
 * the uncapped width.
 */
#include "mainwindow/screenfit.h"

#include <algorithm>

ScreenFit screenFit(int width, int height)
{
    ScreenFit s;
    // At 960 x 500 both factors are 0.5, so tableViewMinWidth is 150; at 3840 x 2160 both stay 1.
    const float fx = std::min(1.0f, float(width) / 1920.0f);
    const float fy = std::min(1.0f, float(height) / 1000.0f);
    s.fx = fx;
    s.fy = fy;
    const double w = width;
    auto x = [fx](float n) { return int(n * fx); };
    auto y = [fy](float n) { return int(n * fy); };
    auto xy = [fx, fy](float n) { return QSize(int(n * fx), int(n * fy)); };

    s.tableViewMinWidth = x(300);
    s.nomogramMinWidth = x(200);
    s.nomogramMaxWidth = x(250);
    s.carotidgramMinWidth = x(100);
    s.carotidgramMaxWidth = x(400);
    s.resultsMinHeight = y(50);
    s.audioWidgetMin = xy(100);
    s.probeControlMin = QSize(x(390), y(580));
    s.wavePlotFrameMin = QSize(x(400), y(100));
    s.spectroMinWidth = x(100);
    s.batteryIconMinWidth = x(40);
    s.temperatureIconMinWidth = x(31);
    s.smallButton = xy(30);
    s.mainButtonPointSize = int(2 * fx + 16 * fy);
    s.mainButtonIcon = QSize(y(70), y(70));
    s.mainButtonMinHeight = y(70);
    // The width term has no cap: at 960 x 500 this is int(9.6 + 2.5) = 12, and it keeps growing
    // past 1920 pixels.
    s.connectionPixelSize = int(w / 100 + 5 * fy);
    s.connectionWizardIcon = xy(30);
    s.connectionStatusIcon = xy(40);
    s.historyButtonPixelSize = int(w / 140 + 5 * fy);
    s.qualityBarMinHeight = y(30);
    s.resultTabIcon = xy(20);
    s.hintPointSize = int(6 * fx + 6 * fy);
    s.batteryPointSize = int(5 * fx + 6 * fy);
    s.patientPixelSize = int(9 * fy + w / 80);
    s.noPatientPixelSize = int(w / 75 + 10 * fy);
    s.patientDetailsPixelSize = int(w / 120 + 8 * fy);
    s.resultValuesPointSize = int(10 * fx + 10 * fy);
    s.sitePixelSize = int(w / 160 + 8 * fy);
    s.sideIcon = xy(50);
    s.resultTablePixelSize = int(w / 120 + 5 * fy);
    s.notesPixelSize = int(w / 94 + 5 * fy);
    // width / 150 is integer division; at 1920 x 1080 it gives 12 + 5 = 17, so the cap of 10
    // applies.
    s.axisTitleSize = std::min(10, int(width / 150 + 5 * fy));
    return s;
}

QRect initialWindowGeometry(int width, int height)
{
    return QRect(int(width * 0.1), int(height * 0.08), int(width * 0.8), int(height * 0.8));
}
