#pragma once

#include <QColor>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

/// The style sheet's recoloured images, written for this run into a private temporary
/// folder (owner-only, unpredictable name) that the cache creates and, when destroyed,
/// removes with its contents. Nothing outside that folder is ever written or deleted.
/// GUI thread only.
class StyleImageCache
{
public:
    /// `pattern` is the folder's path template, ending in "XXXXXX"; the default puts it in
    /// the system's temporary location.
    explicit StyleImageCache(const QString& pattern = QString());

    /// The folder, or an empty string when it could not be created.
    QString dir() const;
    QString filePath(const QString& fileName) const;

    /// Tints `resource` with `colour`, saves it as `fileName` in the folder and stores that
    /// path under `placeholder`; when saving fails the resource path stays stored instead.
    void addImage(const QString& placeholder, const QString& resource, const QString& fileName,
                  const QColor& colour);

    QMap<QString, QString> images() const { return images_; }
    QString& operator[](const QString& placeholder) { return images_[placeholder]; }

private:
    QTemporaryDir folder_;
    QMap<QString, QString> images_;
};

/// The resource image with every pixel painted `colour`, its alpha kept; an empty icon
/// when the resource cannot be loaded. Nothing is saved.
QIcon colorizeIcon(const QString& resource, const QColor& colour);
