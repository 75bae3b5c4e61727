#pragma once

#include "app/appstyle.h"
#include "app/styleimagecache.h"

#include <QMap>
#include <QString>

/// "#rrggbb" in lower case, alpha dropped; an invalid colour gives "#000000".
QString styleSheetColorName(const QColor& colour);

/// Replaces, case-sensitively, every colour placeholder ("@WindowColor" ... "@InvalidDarkColor")
/// by the style's colour, then every image placeholder by its stored path in key order.
QString fillStyleSheet(QString sheet, const AppStyle& style, const QMap<QString, QString>& images);

/// Adds the five recoloured style-sheet images to `cache`, reads ":/stylesheets/main.css"
/// and returns it filled; a null string when the sheet cannot be opened.
QString prepareStyleSheet(const AppStyle& style, StyleImageCache& cache);
