#pragma once

#include "plots/plotpalette.h"

#include <QColor>
#include <QString>

/// The program's colour style: window chrome colours (they fill the style sheet's
/// placeholders and tint icons), the live plots' palette and the result-class colours.
/// A value record, copied whole. The default has a null name and 19 invalid chrome
/// colours; the three presets below fill them and never change the result colours.
struct AppStyle
{
    QString name;
    QColor window;
    QColor spare;      ///< set by the Blue preset only; nothing reads it
    QColor background; ///< also the button colour of the application palette
    QColor text;
    QColor alternate;
    QColor hover;
    QColor selected;
    QColor icon;         ///< also the tint of recoloured icons and the "on" arrows
    QColor iconDisabled; ///< also the tint of the muted-speaker icon
    QColor invalid;
    QColor backgroundDark;
    QColor textDark; ///< also the tint of the plain arrows and the check mark
    QColor alternateDark;
    QColor hoverDark;
    QColor selectedDark;
    QColor iconDark;
    QColor iconDarkDisabled;
    QColor invalidDark;
    QColor extraBackground;
    PlotPalette plotPalette;
    QColor resultNormal{50, 200, 50};
    QColor resultIntermediate{250, 150, 50};
    QColor resultHigh{200, 50, 50};
    QColor resultNeutral{233, 235, 238};
};

AppStyle makeBlueStyle();  ///< "Facebook"
AppStyle makeGreenStyle(); ///< "Whatsapp"
AppStyle makeDarkStyle();  ///< "Dark"

/// The preset of the settings value Palette: 1 Green, 2 Dark, any other value Blue.
AppStyle makeStyleForPalette(int palette);
