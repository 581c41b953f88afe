#pragma once
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QStyle;

// Pictures of one kind, looked up by key, as the window's controls use them.
class ImageList {
public:
    void add(const QString& key, const QPixmap& picture);
    bool contains(const QString& key) const { return m_pictures.contains(key); }
    QPixmap picture(const QString& key) const { return m_pictures.value(key); }
    QIcon icon(const QString& key) const { return QIcon(picture(key)); }
    QStringList keys() const { return m_keys; }

private:
    QHash<QString, QPixmap> m_pictures;
    QStringList m_keys;
};

// "ArrowUp", "ArrowDown": the sort marker of the file list's header.
ImageList makeArrowImages();
// "Play", "PlayGreen", "PlayGreenDown", "PlayR", "PlayRGreen", "PlayRGreenDown".
ImageList makePlayButtonImages();
// The toolbar buttons by key: "scan", "cancel", "print", "plist", "konvert", "top", "date".
ImageList makeToolbarImages(const QStyle* style);
// The category tree: "close", "open", "parent", "file", "drag".
ImageList makeTreeImages(const QStyle* style);
