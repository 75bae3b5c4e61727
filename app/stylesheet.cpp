/*
 * Turns the resource style sheet into the text that is applied. prepareStyleSheet first has the
 * cache write the five tinted arrow and checkmark images. It then reads main.css and passes the
 * text, with a copy of the cache's placeholder map, to fillStyleSheet, which replaces the
 * seventeen colour placeholders and then the image placeholders. The images must be added before
 * images() is read, or the sheet would keep their placeholders or resource paths.
 */
#include "app/stylesheet.h"

#include <QFile>

#include <utility>

QString styleSheetColorName(const QColor& colour)
{
    return colour.isValid() ? colour.name(QColor::HexRgb) : QColor(Qt::black).name(QColor::HexRgb);
}

QString fillStyleSheet(QString sheet, const AppStyle& style, const QMap<QString, QString>& images)
{
    // Each entry points at the style's member. No name here occurs inside another, for example
    // "@IconColor" is not part of "@IconDarkColor", so the order of replacement does not change
    // the result.
    const std::pair<const char*, const QColor*> colours[] = {
        {"@WindowColor", &style.window},
        {"@BackgroundColor", &style.background},
        {"@TextColor", &style.text},
        {"@AlternateColor", &style.alternate},
        {"@HoverColor", &style.hover},
        {"@SelectedColor", &style.selected},
        {"@IconColor", &style.icon},
        {"@IconDisabledColor", &style.iconDisabled},
        {"@InvalidColor", &style.invalid},
        {"@BackgroundDarkColor", &style.backgroundDark},
        {"@TextDarkColor", &style.textDark},
        {"@AlternateDarkColor", &style.alternateDark},
        {"@HoverDarkColor", &style.hoverDark},
        {"@SelectedDarkColor", &style.selectedDark},
        {"@IconDarkColor", &style.iconDark},
        {"@IconDarkDisabledColor", &style.iconDarkDisabled},
        {"@InvalidDarkColor", &style.invalidDark},
    };
    for (const auto& [placeholder, colour] : colours)
        sheet.replace(QLatin1String(placeholder), styleSheetColorName(*colour), Qt::CaseSensitive);
    // Runs after the colours, so a path inserted here is not scanned again for colour
    // placeholders.
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        sheet.replace(it.key(), it.value(), Qt::CaseSensitive);
    return sheet;
}

QString prepareStyleSheet(const AppStyle& style, StyleImageCache& cache)
{
    // The same resource is tinted twice, with textDark for the plain arrow and icon for the "On"
    // one. Each tint needs its own file name, or the second save would overwrite the first and
    // both placeholders would show the same colour.
    cache.addImage(QStringLiteral("@DownArrowImage"), QStringLiteral(":/images/downarrow.png"),
                   QStringLiteral("downarrow.png"), style.textDark);
    cache.addImage(QStringLiteral("@DownArrowOnImage"), QStringLiteral(":/images/downarrow.png"),
                   QStringLiteral("downarrowon.png"), style.icon);
    cache.addImage(QStringLiteral("@UpArrowImage"), QStringLiteral(":/images/uparrow.png"),
                   QStringLiteral("uparrow.png"), style.textDark);
    cache.addImage(QStringLiteral("@UpArrowOnImage"), QStringLiteral(":/images/uparrow.png"),
                   QStringLiteral("uparrowon.png"), style.icon);
    cache.addImage(QStringLiteral("@CheckBoxCheckedImage"), QStringLiteral(":/images/checkmark.png"),
                   QStringLiteral("checkmark.png"), style.textDark);

    QFile file(QStringLiteral(":/stylesheets/main.css"));
    // The images are already written into the cache even when the sheet cannot be opened.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return fillStyleSheet(QString::fromUtf8(file.readAll()), style, cache.images());
}
