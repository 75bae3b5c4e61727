/*
 * Builds the style sheet's tinted images in a QTemporaryDir made from a name pattern. addImage
 * recolours a resource with colorizeIcon, renders it at 48 by 48 and saves it there. It records
 * under its placeholder the saved path, or the resource path when the folder is invalid or the
 * save fails, so images() holds an entry for every placeholder added.
 */
#include "app/styleimagecache.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>

namespace {

QString defaultPattern()
{
    // QTemporaryDir replaces the trailing XXXXXX with random characters, in the system's temporary
    // folder.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("pelorian-style-XXXXXX"));
}

} // namespace

StyleImageCache::StyleImageCache(const QString& pattern)
    : folder_(pattern.isEmpty() ? defaultPattern() : pattern)
{
}

QString StyleImageCache::dir() const
{
    return folder_.isValid() ? folder_.path() : QString();
}

QString StyleImageCache::filePath(const QString& fileName) const
{
    // With dir "/tmp/pelorian-style-a1B2c3", "uparrow.png" gives
    // "/tmp/pelorian-style-a1B2c3/uparrow.png"; with an invalid folder dir() is empty and the
    // result is "/uparrow.png", which addImage never writes to because it returns before saving.
    return QStringLiteral("%1/%2").arg(dir(), fileName);
}

void StyleImageCache::addImage(const QString& placeholder, const QString& resource, const QString& fileName,
                               const QColor& colour)
{
    // Stored before the validity check so the placeholder is always replaced by something, even
    // when nothing can be saved.
    images_[placeholder] = resource;
    if (!folder_.isValid())
        return;
    const QPixmap pixmap = colorizeIcon(resource, colour).pixmap(QSize(48, 48), QIcon::Normal, QIcon::Off);
    const QString path = filePath(fileName);
    if (!pixmap.isNull() && pixmap.save(path))
        images_[placeholder] = path;
}

QIcon colorizeIcon(const QString& resource, const QColor& colour)
{
    QPixmap pixmap(resource);
    if (pixmap.isNull())
        return QIcon();
    QPainter painter(&pixmap);
    // SourceIn keeps each destination pixel's alpha and takes the colour from the fill, so
    // transparent pixels stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    return QIcon(pixmap);
}
