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
    // A picture drawn at whatever size and scale it is shown (16 by 16 at 100%).
    void add(const QString& key, const QIcon& icon);
    bool contains(const QString& key) const { return m_pictures.contains(key) || m_icons.contains(key); }
    QPixmap picture(const QString& key) const;
    QIcon icon(const QString& key) const;
    QStringList keys() const { return m_keys; }

private:
    QHash<QString, QPixmap> m_pictures;
    QHash<QString, QIcon> m_icons;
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
