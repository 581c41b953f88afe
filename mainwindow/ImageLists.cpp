/*
 * Builds the named sets of small pictures for the sort arrows, play buttons, toolbar and tree.
 * Arrows and play buttons are painted here, while toolbar and tree icons come from the Qt style
 * passed in. Each make function returns a filled list by value, and a picture is found by its key,
 * so the keys must match those the callers use. Pixmaps need a running QGuiApplication.
 */
#include "mainwindow/ImageLists.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

void ImageList::add(const QString& key, const QPixmap& picture)
{
    // Adding a key again replaces its picture but keeps its place in the key order, without a
    // second entry.
    if (!m_pictures.contains(key))
        m_keys << key;
    m_pictures.insert(key, picture);
}

namespace {
QPixmap blank(int w, int h)
{
    QPixmap p(w, h);
    // A new pixmap has undefined content, so it must be filled before anything is painted on it.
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
    if (up) {
        // The tip sits at 4.5, the middle of the 9-pixel width, with the base running from 1 to 8.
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

// A play triangle; `shuffled` adds the two crossing arrows of random play.
QPixmap playPicture(const QColor& fill, bool shuffled, bool pressed)
{
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The pressed look moves everything one pixel right and down; the tip goes from (13, 8) to
    // (14, 9), still inside the 16-pixel square.
    const double off = pressed ? 1.0 : 0.0;
    // A factor of 150 divides the brightness by 1.5, so the grey 96 gets an outline of 64.
    g.setPen(QPen(fill.darker(150), 1));
    g.setBrush(fill);
    QPainterPath tri;
    tri.moveTo(3 + off, 2 + off);
    tri.lineTo(13 + off, 8 + off);
    tri.lineTo(3 + off, 14 + off);
    tri.closeSubpath();
    g.drawPath(tri);
    if (shuffled) {
        // Drawn after the triangle so that the white lines lie on top of it.
        g.setPen(QPen(Qt::white, 1.4));
        g.drawLine(QPointF(4 + off, 6 + off), QPointF(9 + off, 10 + off));
        g.drawLine(QPointF(4 + off, 10 + off), QPointF(9 + off, 6 + off));
    }
    return p;
}

QPixmap fromStyle(const QStyle* style, QStyle::StandardPixmap which, int size)
{
    // The style must not be null. The picture can be smaller than asked if the icon has no larger
    // one.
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
    // Colour tells the state: grey at rest, green when lit, and a darker green together with the
    // shift when pressed.
    const QColor resting(96, 96, 96), green(40, 160, 60), down(20, 110, 40);
    ImageList l;
    l.add(QStringLiteral("Play"), playPicture(resting, false, false));
    l.add(QStringLiteral("PlayGreen"), playPicture(green, false, false));
    l.add(QStringLiteral("PlayGreenDown"), playPicture(down, false, true));
    l.add(QStringLiteral("PlayR"), playPicture(resting, true, false));
    l.add(QStringLiteral("PlayRGreen"), playPicture(green, true, false));
    l.add(QStringLiteral("PlayRGreenDown"), playPicture(down, true, true));
    return l;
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
