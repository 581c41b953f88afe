/*
 * Keeps pictures under text keys, either as a fixed pixmap or as an icon rendered on request, and
 * builds the sets for the sort arrows, play buttons, toolbar and tree. A key lives in one of the
 * two hashes at a time, and both getters look among the icons first and then among the pixmaps.
 * The make functions return their lists by value, so the caller owns the result.
 */
#include "ui/ImageLists.h"
#include "ui/ButtonPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

void ImageList::add(const QString& key, const QPixmap& picture)
{
    // Asked before either hash changes, so replacing a key keeps its old place in keys() and adds
    // no duplicate.
    if (!contains(key))
        m_keys << key;
    // A leftover icon would hide the new pixmap, because the getters search the icons first.
    m_icons.remove(key);
    m_pictures.insert(key, picture);
}

void ImageList::add(const QString& key, const QIcon& icon)
{
    if (!contains(key))
        m_keys << key;
    m_pictures.remove(key);
    m_icons.insert(key, icon);
}

QPixmap ImageList::picture(const QString& key) const
{
    const auto it = m_icons.constFind(key);
    if (it != m_icons.constEnd())
        return it->pixmap(16, 16);
    // A fixed pixmap comes back at its own size; an unknown key gives a null pixmap.
    return m_pictures.value(key);
}

QIcon ImageList::icon(const QString& key) const
{
    const auto it = m_icons.constFind(key);
    if (it != m_icons.constEnd())
        return *it;
    return QIcon(m_pictures.value(key));
}

namespace {
QPixmap blank(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

QPixmap arrow(bool up)
{
    QPixmap p = blank(9, 9);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(64, 64, 64));
    QPainterPath path;
    // Both triangles are centred on x = 4.5 of the 9 by 9 picture; the upward one has its tip at y
    // = 1.5 and its base at y = 7.
    if (up) {
        path.moveTo(4.5, 1.5);
        path.lineTo(8, 7);
        path.lineTo(1, 7);
    } else {
        path.moveTo(1, 2);
        path.lineTo(8, 2);
        path.lineTo(4.5, 7.5);
    }
    path.closeSubpath();
    g.drawPath(path);
    return p;
}

QPixmap fromStyle(const QStyle* style, QStyle::StandardPixmap which, int size)
{
    return style->standardIcon(which).pixmap(size, size);
}
} // namespace

ImageList makeArrowImages()
{
    ImageList l;
    l.add(QStringLiteral("ArrowUp"), arrow(true));
    l.add(QStringLiteral("ArrowDown"), arrow(false));
    return l;
}

ImageList makePlayButtonImages()
{
    return ButtonPictures::mainWindowPlayImages();
}

ImageList makeToolbarImages(const QStyle* style)
{
    ImageList l;
    l.add(QStringLiteral("scan"), fromStyle(style, QStyle::SP_DriveHDIcon, 16));
    l.add(QStringLiteral("cancel"), fromStyle(style, QStyle::SP_BrowserStop, 16));
    l.add(QStringLiteral("print"), fromStyle(style, QStyle::SP_FileDialogContentsView, 16));
    l.add(QStringLiteral("plist"), fromStyle(style, QStyle::SP_FileDialogDetailedView, 16));
    l.add(QStringLiteral("konvert"), fromStyle(style, QStyle::SP_BrowserReload, 16));
    l.add(QStringLiteral("top"), fromStyle(style, QStyle::SP_ArrowUp, 16));
    l.add(QStringLiteral("date"), fromStyle(style, QStyle::SP_FileDialogInfoView, 16));
    return l;
}

ImageList makeTreeImages(const QStyle* style)
{
    ImageList l;
    l.add(QStringLiteral("close"), fromStyle(style, QStyle::SP_DirClosedIcon, 16));
    l.add(QStringLiteral("open"), fromStyle(style, QStyle::SP_DirOpenIcon, 16));
    l.add(QStringLiteral("parent"), fromStyle(style, QStyle::SP_DriveCDIcon, 16));
    l.add(QStringLiteral("file"), fromStyle(style, QStyle::SP_MediaVolume, 16));
    l.add(QStringLiteral("drag"), fromStyle(style, QStyle::SP_FileLinkIcon, 16));
    return l;
}
