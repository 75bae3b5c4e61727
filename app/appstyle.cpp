/*
 * Builds the three colour presets by filling an AppStyle's chrome colours and some entries of its
 * plot palette. makeStyleForPalette picks one of them from the settings value Palette.
 */
#include "app/appstyle.h"

AppStyle makeBlueStyle()
{
    // Starts from the default record, so the result-class colours keep their built-in values. A
    // plot-palette entry not set here keeps whatever PlotPalette gives by default.
    AppStyle s;
    s.name = QStringLiteral("Facebook");
    s.window = QColor(226, 234, 241);
    // Only this preset sets spare; the other two leave it an invalid colour.
    s.spare = QColor(99, 123, 148);
    s.background = QColor(255, 255, 255);
    s.text = QColor(0, 0, 0);
    s.alternate = QColor(245, 254, 252);
    s.hover = QColor(213, 241, 255);
    s.selected = QColor(72, 99, 119);
    s.icon = QColor(137, 200, 245);
    s.iconDisabled = QColor(200, 200, 200);
    s.invalid = QColor(255, 198, 226);
    s.backgroundDark = QColor(15, 31, 47);
    s.textDark = QColor(255, 255, 255);
    s.alternateDark = QColor(53, 80, 137);
    s.hoverDark = QColor(0, 162, 232);
    s.selectedDark = QColor(40, 60, 103);
    s.iconDark = QColor(255, 255, 255);
    s.iconDarkDisabled = QColor(24, 36, 61);
    s.invalidDark = QColor(250, 62, 62);
    s.extraBackground = QColor(238, 247, 255);
    // Only entries 0 and 1, the cursor and the rubber band are set here. The dark preset also sets
    // entries 2 to 5.
    s.plotPalette[0] = QColor(255, 234, 255);
    s.plotPalette[1] = QColor(165, 199, 241);
    s.plotPalette[PlotPalette::kCursor] = QColor(137, 200, 245);
    s.plotPalette[PlotPalette::kRubberBand] = QColor(11, 168, 168);
    return s;
}

AppStyle makeGreenStyle()
{
    AppStyle s;
    s.name = QStringLiteral("Whatsapp");
    // Unlike the blue preset, spare is not set, so 18 of the 19 chrome colours are filled.
    s.window = QColor(236, 229, 221);
    s.background = QColor(255, 255, 255);
    s.text = QColor(0, 0, 0);
    s.alternate = QColor(250, 250, 250);
    s.hover = QColor(220, 248, 198);
    s.selected = QColor(18, 140, 126);
    s.icon = QColor(37, 222, 102);
    s.iconDisabled = QColor(200, 200, 200);
    s.invalid = QColor(240, 61, 37);
    s.backgroundDark = QColor(7, 94, 84);
    s.textDark = QColor(255, 255, 255);
    s.alternateDark = QColor(0, 84, 74);
    s.hoverDark = QColor(15, 110, 100);
    s.selectedDark = QColor(0, 80, 70);
    s.iconDark = QColor(255, 255, 255);
    s.iconDarkDisabled = QColor(236, 229, 221);
    s.invalidDark = QColor(250, 62, 62);
    s.extraBackground = QColor(238, 255, 250);
    s.plotPalette[0] = QColor(0, 80, 70);
    s.plotPalette[1] = QColor(112, 144, 128);
    s.plotPalette[PlotPalette::kCursor] = QColor(37, 222, 102);
    s.plotPalette[PlotPalette::kRubberBand] = QColor(7, 94, 84);
    return s;
}

AppStyle makeDarkStyle()
{
    AppStyle s;
    s.name = QStringLiteral("Dark");
    s.window = QColor(42, 42, 42);
    s.background = QColor(50, 50, 50);
    s.text = QColor(224, 224, 224);
    s.alternate = QColor(60, 60, 60);
    s.hover = QColor(40, 60, 40);
    s.selected = QColor(40, 60, 40);
    s.icon = QColor(50, 200, 50);
    s.iconDisabled = QColor(180, 180, 180);
    s.invalid = QColor(200, 50, 50);
    s.backgroundDark = QColor(50, 70, 50);
    s.textDark = QColor(255, 255, 255);
    s.alternateDark = QColor(60, 80, 60);
    s.hoverDark = QColor(40, 60, 40);
    s.selectedDark = QColor(60, 90, 60);
    s.iconDark = QColor(50, 200, 50);
    s.iconDarkDisabled = QColor(180, 180, 180);
    s.invalidDark = QColor(200, 50, 50);
    s.extraBackground = QColor(50, 50, 50);
    // Entries 4 and 5 are set only by this preset, both to black.
    s.plotPalette[0] = QColor(60, 90, 60);
    s.plotPalette[1] = QColor(50, 70, 50);
    s.plotPalette[2] = QColor(50, 200, 50);
    s.plotPalette[3] = QColor(60, 90, 60);
    s.plotPalette[4] = QColor(0, 0, 0);
    s.plotPalette[5] = QColor(0, 0, 0);
    s.plotPalette[PlotPalette::kCursor] = QColor(255, 255, 255);
    s.plotPalette[PlotPalette::kRubberBand] = QColor(180, 180, 180);
    return s;
}

AppStyle makeStyleForPalette(int palette)
{
    // load() limits Palette to 0..2, and the options dialog's radio buttons store 0, 1 or 2. Any
    // other number still lands on the default branch: for example, 5 or -1 gives the blue preset.
    switch (palette) {
    case 1:
        return makeGreenStyle();
    case 2:
        return makeDarkStyle();
    default:
        return makeBlueStyle();
    }
}
